#pragma once

namespace halvernp::inline codeplug {
class UserIO;
}  // namespace halvernp::inline codeplug

namespace halvernp::inline session {
class Session;
}  // namespace halvernp::inline session

namespace halvernp::ui {

// File > Open Backups Folder: the folder of the read backups in the desktop's
// file manager, made first if need be; a message when it cannot be opened.
void openBackupsFolder(const Session& session, UserIO& io);

// File > Open Programming Log: the log in the desktop's viewer for its kind;
// a message when no pager has been programmed yet or it cannot be opened.
void openProgrammingLog(const Session& session, UserIO& io);

}  // namespace halvernp::ui
