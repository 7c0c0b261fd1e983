#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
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
inline CliRun runCli(const QStringList& args, const QString& workDir, int timeoutMs = 60000,
                     const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.setProcessEnvironment(env);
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
#ifdef _WIN32
    // A Windows console program ends its lines with CR LF; the tests compare
    // the lines.
    for (std::string* text : {&r.out, &r.err})
        for (std::size_t at = text->find("\r\n"); at != std::string::npos;
             at = text->find("\r\n", at))
            text->erase(at, 1);
#endif
    return r;
}

// The environment with the user's data folder (where the backups of every
// read go) inside a test's folder.
inline QProcessEnvironment dataHomeIn(const QString& folder) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", folder);
    return env;
}

// A whole file's bytes, empty when it cannot be read.
inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeAll(const QString& path, const std::string& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), static_cast<qint64>(text.size()));
}

}  // namespace halvernp::test
