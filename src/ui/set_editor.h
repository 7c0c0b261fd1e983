#pragma once

#include <QDialog>
#include <QString>

#include "codeplug/set_editing.h"

namespace halvernp::inline codeplug {
class DataProcess;
}  // namespace halvernp::inline codeplug

namespace halvernp::ui {

class ControlBinding;
class HelpWindow;

// The Set editor TFormEditor: the modal window that edits one code's
// post-alert LED flash, voice segment and extended IDs straight into the
// working image. Its controls come from the control table and mirror the
// control model; their events go to its SetEditing. It is created with the
// main window and opened by the Set buttons; there is no cancel: every way
// out (F10 Exit, F10, the close box) commits the edit last entered.
class TFormEditor : public QDialog {
    Q_OBJECT

  public:
    TFormEditor(DataProcess& dp, HelpWindow& help, QWidget* parent = nullptr);
    ~TFormEditor() override;

    SetEditing& editing() { return editing_; }

  public slots:
    // A Set button: fills the editor from code 1-6's record and shows it
    // modally; returns when it has been closed.
    void openSet(int code);
    // Every close ends here: the edit last entered is committed (its rule
    // reports a bad value), then the editor closes all the same.
    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void buildControls();
    void buildMenus();
    void buttonClicked(const QString& name);
    void showHelp();

    DataProcess& dp_;
    HelpWindow& help_;
    SetEditing editing_;
    ControlBinding* binding_ = nullptr;
};

}  // namespace halvernp::ui
