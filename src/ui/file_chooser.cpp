/*
 * Opens and saves codeplug files through a modal, non-native Qt file dialog that answers the first
 * selected path, or an empty string on cancel. Both DialogFileChooser methods go through one
 * helper that differs only in accept mode. dialogFolder picks the folder the dialog starts in.
 */
#include "ui/file_chooser.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace halvernp::ui {

namespace {

const QString kFilter = QStringLiteral("Orvex datafile (*.Dat);;All files (*.*)");

QString runDialog(QWidget* owner, const QString& folder, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(
        owner, mode == QFileDialog::AcceptOpen ? QStringLiteral("Open") : QStringLiteral("Save As"),
        folder, kFilter);
    dialog.setAcceptMode(mode);
    // Open accepts only a file that already exists; save accepts any name, a new one included.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    // The filter matches ".dat" in any letter case; no default extension.
    dialog.setOptions(QFileDialog::DontConfirmOverwrite | QFileDialog::DontUseNativeDialog);
    // A rejected dialog and an accepted one with nothing selected both answer empty, the same as a
    // cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

}  // namespace

QString DialogFileChooser::askOpen(QWidget* owner, const QString& folder) {
    return runDialog(owner, folder, QFileDialog::AcceptOpen);
}

QString DialogFileChooser::askSave(QWidget* owner, const QString& folder) {
    return runDialog(owner, folder, QFileDialog::AcceptSave);
}

QString dialogFolder() {
    const QString programFolder = QCoreApplication::applicationDirPath();
    if (QFileInfo(programFolder).isWritable())
        return programFolder;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

}  // namespace halvernp::ui
