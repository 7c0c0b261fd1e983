#pragma once

#include <QString>

class QWidget;

namespace halvernp::ui {

// The open and save dialogs of Load Codeplug and Save Codeplug. Each answers
// the chosen file's path, or an empty text when the technician cancelled.
class FileChooser {
  public:
    virtual ~FileChooser() = default;
    virtual QString askOpen(QWidget* owner, const QString& folder) = 0;
    virtual QString askSave(QWidget* owner, const QString& folder) = 0;
};

// The desktop's file dialogs, with the codeplug filter. The save dialog asks
// nothing about an existing file: the save command does.
class DialogFileChooser : public FileChooser {
  public:
    QString askOpen(QWidget* owner, const QString& folder) override;
    QString askSave(QWidget* owner, const QString& folder) override;
};

// The folder the dialogs start in: the program's folder when it can be
// written, else the user's documents folder.
QString dialogFolder();

}  // namespace halvernp::ui
