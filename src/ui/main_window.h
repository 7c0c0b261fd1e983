#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <map>
#include <memory>
#include <string>

#include "codeplug/field_editing.h"
#include "codeplug/userio.h"
#include "link/transactions.h"
#include "session/session.h"
#include "sim/virtual_pager.h"
#include "ui/transaction_runner.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolBar;

namespace halvernp::ui {

// The status line after the window was asked to close during a transaction.
inline constexpr const char* kClosesAfterTransaction =
    "The window will close when this transaction ends.";

class ControlBinding;
class FileChooser;
class HelpCommand;
class HelpWindow;
class PortMenu;
struct MenuRow;
enum class WindowCommand;

// What the window is started with. Tests put their own messages and file
// dialogs in; the program leaves them empty.
struct WindowSetup {
    UserIO* io = nullptr;            // nullptr: message boxes on the window
    FileChooser* files = nullptr;    // nullptr: the desktop's file dialogs
    QString settingsDirectory;       // empty: where the program keeps HalvernP.ini
    bool simulate = false;           // start with the simulated pager chosen
    sim::PagerSetup simulatedPager;  // the pager "Use Simulated Pager" connects
    LinkFactory simulatedLink;       // when set, that pager's cable and clock instead
    QString startFile;               // loaded as Load Codeplug loads it once shown
};

// The main window TFormUI: the tool bar, the menus with their shortcuts (built
// from the command tables; File > Setup is the port menu), the two option
// pages, the status line, the gauge and version labels, and the F-key
// buttons. It holds one session and shows it: the controls mirror the
// session's control model, their events go to its field handlers, and the
// commands run the session's load, save and transactions, with the commands
// locked while a transaction runs.
class MainWindow : public QMainWindow {
    Q_OBJECT

  public:
    explicit MainWindow(WindowSetup setup = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    Session& session() { return *session_; }
    // The window caption, also the application title.
    static QString caption();

    // Makes a page active and refreshes it from the working image.
    void showPage(OptionPage page);
    // True while a pager transaction runs.
    bool busy() const;
    // The command of a menu item by its name ("Read1", "UseCOM3", ...).
    QAction* menuItem(const QString& name) const;
    HelpWindow& helpWindow() { return *help_; }
    TransactionRunner& runner() { return *runner_; }

  signals:
    // A Set button asks for the Set editor of code 1-6.
    void setEditorRequested(int code);
    // A pager transaction has ended and the window is unlocked again.
    void transactionFinished(halvernp::TransactionResult result);

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Closes the window once no transaction runs, when it was asked to close
    // during one.
    void closeIfAsked();

  private:
    void buildMenus();
    QMenu* buildMenu(const MenuRow& row);
    void buildToolBar();
    QWidget* buildCentralArea();
    QWidget* buildFKeyRow();
    void bindControls(const std::map<std::string, QWidget*>& widgets);
    void placeWindow();
    void firstShown();

    void run(WindowCommand command, CommandSource source);
    void loadCommand(CommandSource source);
    // True when the codeplug was written to a file.
    bool saveCommand(CommandSource source);
    // Exit: asks before unsaved changes are lost; false keeps the window.
    bool exitAllowed();
    void startTransaction(Transaction kind, CommandSource source);
    void finishTransaction(const TransactionResult& result);
    void fKeyClicked(const QString& name);

    void setLocked(bool locked);
    void lockCommands();
    void unlockCommands();
    void refreshCommand(const std::string& name);
    bool modelEnables(const std::string& name) const;

    void flashVersion();

    WindowSetup setup_;
    std::unique_ptr<UserIO> ownIo_;
    std::unique_ptr<FileChooser> ownFiles_;
    UserIO* io_;
    FileChooser* files_;
    std::unique_ptr<Session> session_;
    TransactionRunner* runner_ = nullptr;
    ControlBinding* binding_ = nullptr;
    HelpWindow* help_ = nullptr;
    HelpCommand* helpCommand_ = nullptr;

    QTabWidget* pages_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QLabel* statusLine_ = nullptr;
    QLabel* versionFlash_ = nullptr;
    std::map<std::string, QAction*> actions_;
    std::map<std::string, QMenu*> menus_;
    std::map<std::string, QPushButton*> fKeys_;
    PortMenu* portMenu_ = nullptr;
    QPointer<QWidget> focusBefore_;  // the focus when a transaction started

    QTimer versionTimer_{this};  // tmrTime1: clears the version flash after 2 s
    bool locked_ = false;
    bool programFromButton_ = false;
    bool shownOnce_ = false;
    bool closeWhenIdle_ = false;
};

}  // namespace halvernp::ui
