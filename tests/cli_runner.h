#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>

namespace halvernp::test {

struct CliRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs halvernp-cli with the arguments in a working directory and waits for it.
inline CliRun runCli(const QStringList& args, const QString& workDir, int timeoutMs = 60000) {
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.start(QStringLiteral(HALVERNP_CLI_PATH), args);
    CliRun r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.err = "halvernp-cli did not finish";
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

}  // namespace halvernp::test
