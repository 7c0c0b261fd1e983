#include "ui/desktop_open.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "codeplug/userio.h"
#include "session/session.h"

namespace halvernp::ui {

void openBackupsFolder(const Session& session, UserIO& io) {
    // The folder comes with the first read; before it, an empty one is shown.
    const QString folder = QString::fromStdString(session.backupsDirectory());
    if (!folder.isEmpty() && QDir().mkpath(folder) &&
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        return;
    io.message("The backups folder \"" + folder.toStdString() + "\" cannot be opened.");
}

void openProgrammingLog(const Session& session, UserIO& io) {
    // The log comes with the first Program Pager.
    const QString log = QString::fromStdString(session.programmingLogPath());
    if (log.isEmpty() || !QFileInfo::exists(log)) {
        io.message("No pager has been programmed yet: the programming log \"" + log.toStdString() +
                   "\" does not exist.");
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(log)))
        io.message("The programming log \"" + log.toStdString() + "\" cannot be opened.");
}

}  // namespace halvernp::ui
