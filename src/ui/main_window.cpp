#include "ui/main_window.h"

#include "files/local_path.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "codeplug/control_names.h"
#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"
#include "codeplug/help_text.h"
#include "editor/set_editor.h"
#include "files/local_path.h"
#include "ui/binding.h"
#include "ui/control_widgets.h"
#include "ui/file_chooser.h"
#include "ui/help_window.h"
#include "ui/message_io.h"
#include "ui/page_layout.h"
#include "ui/scaling.h"
#include "ui/transaction_runner.h"

namespace halvernp::ui {

// What a menu item, tool button or shortcut does.
enum class WindowCommand {
    None,
    Load,
    Save,
    Read,
    Program,
    Exit,
    About,
    AddressPage,
    StandardPage,
    PageUp,
    PageDown,
    Help,
    Version,
    OpenBackups,
    OpenProgrammingLog,
};

namespace {

constexpr int kClientWidth = 791;
constexpr int kClientHeight = 581;
constexpr int kFontPoints = 8;
constexpr int kHelpTickMs = 200;
constexpr int kHelpTicksThatEndHelp = 2;
constexpr int kVersionFlashMs = 2000;

// A menu item: its name, caption (nullptr: the control table's), shortcut
// and command. A "-" caption is a separator.
struct ItemRow {
    const char* name;
    const char* caption;
    QKeySequence key;
    WindowCommand command = WindowCommand::None;
    bool visible = true;
};

}  // namespace

// A menu of the main menu. A menu that is not shown keeps its items'
// shortcuts active.
struct MenuRow {
    const char* name;
    const char* caption;
    bool shown;
    std::vector<ItemRow> items;
};

namespace {

using C = WindowCommand;
const QKeySequence kNoKey;

const std::vector<MenuRow>& menuTable() {
    static const std::vector<MenuRow> table = {
        {"File1",
         "&File",
         true,
         {{"Open1", "&Load Codeplug ", QKeySequence(Qt::Key_F8), C::Load},
          {"Save1", nullptr, QKeySequence(Qt::Key_F7), C::Save},
          {"OpenBackups1", "Open &Backups Folder", kNoKey, C::OpenBackups},
          {"OpenProgrammingLog1", "Open Programming &Log", kNoKey, C::OpenProgrammingLog},
          {"N1", "-", kNoKey},
          {"Options", "&Setup", kNoKey},
          {"N5", "-", kNoKey},
          {"About1", "&About", kNoKey, C::About},
          {"N3", "-", kNoKey},
          {"Exit1", "E&xit", QKeySequence(Qt::Key_F10), C::Exit},
          {"N4", "-", kNoKey, C::None, false},
          {"LoadPatchFileHex", "Load Patch File Hex", kNoKey, C::None, false},
          {"N8", "-", kNoKey, C::None, false},
          {"LoadPatchFileHex1", "Load Patch File Hex", kNoKey, C::None, false}}},
        {"Options1",
         "Options",
         true,
         {{"FLEXAddressOption", "POCSAG &Address", QKeySequence(Qt::CTRL | Qt::Key_A),
           C::AddressPage},
          {"StandardOption", "&Standard", QKeySequence(Qt::CTRL | Qt::Key_S), C::StandardPage},
          {"FLEXTerminalOption", "-", kNoKey, C::None, false},
          {"FLEXtmTerminal1", "FLEX(tm) &Terminal", QKeySequence(Qt::CTRL | Qt::Key_T), C::None,
           false}}},
        {"Pager1",
         "&Read/Program",
         true,
         {{"Read1", "&Read Pager", QKeySequence(Qt::Key_F3), C::Read},
          {"Write1", nullptr, QKeySequence(Qt::Key_F4), C::Program},
          {"N2", "-", kNoKey, C::None, false},
          {"Read_Patch", "Read Patch", kNoKey, C::None, false},
          {"Program_Patch", "Program Patch", kNoKey, C::None, false},
          {"N6", "-", kNoKey, C::None, false},
          {"Read_Codeplug", "Read Codeplug", kNoKey, C::None, false},
          {"Program_Codeplug", "Program Codeplug", kNoKey, C::None, false},
          {"N7", "-", kNoKey, C::None, false}}},
        {"ShortCuts1",
         "ShortCuts",
         false,
         {{"Channel1", "Channel", QKeySequence(Qt::KeypadModifier | Qt::Key_Slash)}}},
        {"Help1", "&Help", false, {{"Help2", "&Help", QKeySequence(Qt::Key_F1), C::Help}}},
        {"Superkey", "Super", false, {}},
        {"LoadDefault",
         "Load Default",
         false,
         {{"LoadDefault1", "Load Default", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L)}}},
        {"CodePlugVersion1",
         "CodePlug Version",
         false,
         {{"Version1", "Version", QKeySequence(Qt::ALT | Qt::Key_V), C::Version}}},
        {"PgUpPgDn1",
         "PgUp-PgDn",
         false,
         {{"PageUp1", "Page Up", QKeySequence(Qt::Key_PageUp), C::PageUp},
          {"PageDown1", "Page Down", QKeySequence(Qt::Key_PageDown), C::PageDown}}},
        {"password1",
         "password",
         false,
         {{"password2", "password", QKeySequence(Qt::ALT | Qt::Key_Y)}}},
    };
    return table;
}

// The five tool bar buttons: the menu item whose command each shares, its
// caption and hint (nullptr caption: the control table's) and its icon.
struct ToolRow {
    const char* button;
    const char* item;
    const char* caption;
    const char* hint;
    const char* themeIcon;
    QStyle::StandardPixmap fallbackIcon;
};

const ToolRow kToolRows[] = {
    {"ToolButton1", "Open1", "Load Codeplug", "Load Codeplug(F8)", "document-open",
     QStyle::SP_DialogOpenButton},
    {"ToolButton2", "Save1", nullptr, "Save Codeplug(F7)", "document-save",
     QStyle::SP_DialogSaveButton},
    {"ToolButton3", "Read1", "Read Pager", "Read Pager (F3)", "go-down", QStyle::SP_ArrowDown},
    {"ToolButton4", "Write1", nullptr, "Program Pager (F4)", "go-up", QStyle::SP_ArrowUp},
    {"ToolButton5", "Exit1", "Exit", "Exit (F10)", "application-exit",
     QStyle::SP_DialogCloseButton},
};

// The F-key buttons from left to right (nullptr caption: the control
// table's) and what a click on each does.
struct FKeyRow {
    const char* name;
    const char* caption;
    WindowCommand command;
};
const FKeyRow kFKeyRows[] = {
    {"btnF1Help", "F1 Help", C::Help},     {"btnF3Read", "F3 Read", C::Read},
    {"btnF4Program", nullptr, C::Program}, {"btnF7SaveAs", nullptr, C::Save},
    {"btnF8Load", "F8 Load", C::Load},     {"btnF10Exit", "F10 Exit", C::Exit},
};

// The controls a transaction locks: the tool bar, the F-key buttons and four
// menus. Save1 and Write1 follow their menu.
const char* const kLockedMenus[] = {"File1", "Options1", "Pager1", "Superkey"};

const char* const kTabCaptions[] = {"POCSAG Address Option", "Standard Option"};
const char* const kPageNames[] = {"TSFLEXAddressOption", "TSStandardOption"};

QString captionOf(const char* caption, const char* name) {
    if (caption)
        return QString::fromUtf8(caption);
    const ControlSpec* spec = controlSpec(name);
    return spec ? toQString(spec->caption) : QString();
}

}  // namespace

QString MainWindow::caption() {
    return QStringLiteral("Quillon-Halvern-") + QStringLiteral("POCSAG-") + QStringLiteral("R") +
           QString::fromLatin1(kProgramVersionText) + QStringLiteral("-2016/04/22 ") +
           QStringLiteral("(Customer Version)");
}

MainWindow::MainWindow(WindowSetup setup, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      setup_(std::move(setup)) {
    setObjectName(QStringLiteral("TFormUI"));
    if (!setup_.io)
        ownIo_ = std::make_unique<WindowIO>(this);
    io_ = setup_.io ? setup_.io : ownIo_.get();
    if (!setup_.files)
        ownFiles_ = std::make_unique<DialogFileChooser>();
    files_ = setup_.files ? setup_.files : ownFiles_.get();
    session_ = std::make_unique<Session>(*io_);
    // Plain messages carry the window's caption from now on.
    if (auto* windowIo = dynamic_cast<WindowIO*>(ownIo_.get()))
        windowIo->setApplicationTitle(caption());
    runner_ = new TransactionRunner(*session_, this);

    // An 8-point sans-serif face; the narrow ones first, so that the thirteen
    // columns of a code row fit the window.
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("MS Sans Serif"),
                      QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Sans Serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(kFontPoints);
    setFont(font);
    setWindowTitle(caption());

    binding_ = new ControlBinding(session_->data(), session_->editing(), this);
    help_ = new HelpWindow(this);
    buildMenus();
    buildToolBar();
    setCentralWidget(buildCentralArea());
    // The Set editor, opened by the Set buttons; it goes with the central
    // area, before the session.
    auto* setEditor = new editor::TFormEditor(session_->data(), *help_, centralWidget());
    connect(this, &MainWindow::setEditorRequested, setEditor, &editor::TFormEditor::openSet);
    binding_->setOtherControlHandler([this](const std::string& name) { refreshCommand(name); });
    binding_->syncAll();

    helpTimer_.setObjectName(QStringLiteral("tmrTime"));
    helpTimer_.setInterval(kHelpTickMs);
    connect(&helpTimer_, &QTimer::timeout, this, [this] { ++helpTicks_; });
    versionTimer_.setObjectName(QStringLiteral("tmrTime1"));
    versionTimer_.setSingleShot(true);
    connect(&versionTimer_, &QTimer::timeout, this, [this] {
        versionFlash_->clear();
        versionTimer_.stop();
    });

    connect(runner_, &TransactionRunner::controlChanged, this,
            [this](const QString& name, const ControlState& state) {
                binding_->apply(name.toStdString(), state);
            });
    connect(runner_, &TransactionRunner::finished, this, &MainWindow::finishTransaction);
    connect(runner_, &TransactionRunner::portSelected, this, &MainWindow::closeIfAsked);
    placeWindow();
}

MainWindow::~MainWindow() {
    // The worker closes the port on its thread; the binding and the widgets
    // that reach the session go before it.
    delete runner_;
    runner_ = nullptr;
    delete binding_;
    binding_ = nullptr;
    delete takeCentralWidget();
}

void MainWindow::placeWindow() {
    // The client area is fixed; the menu bar sits above it. A face wider
    // than the one it was drawn for widens it as far as the fields need to
    // show their values whole, never less.
    const QSize needed = neededSize(*centralWidget());
    const int clientWidth = std::max(scaled(kClientWidth), needed.width());
    setFixedSize(clientWidth,
                 std::max(scaled(kClientHeight), needed.height() + toolBar_->sizeHint().height()) +
                     menuBarHeight(*menuBar(), clientWidth));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move((area.width() - width()) / 2, (area.height() - height()) / 2);
    }
}

// --- building -------------------------------------------------------------

void MainWindow::buildMenus() {
    QList<QKeySequence> windowKeys;
    for (const MenuRow& row : menuTable()) {
        QMenu* menu = buildMenu(row);
        menus_[row.name] = menu;
        if (row.shown)
            menuBar()->addMenu(menu);
        for (QAction* action : menu->actions())
            if (!action->shortcut().isEmpty())
                windowKeys << action->shortcut();
    }
    for (int n = 1; n <= 9 && n <= static_cast<int>(portItems_.size()); ++n)
        windowKeys << portItems_[static_cast<std::size_t>(n - 1)]->shortcut();
    binding_->setWindowShortcuts(windowKeys);
}

QMenu* MainWindow::buildMenu(const MenuRow& row) {
    auto* menu = new QMenu(QString::fromUtf8(row.caption), this);
    menu->setObjectName(QString::fromUtf8(row.name));
    if (std::string_view(row.name) == "Superkey") {
        // The factory submenu: nothing in it does anything.
        menu->addMenu(QStringLiteral("Factory"))->setObjectName(QStringLiteral("Factory1"));
    }
    for (const ItemRow& item : row.items) {
        if (std::string_view(item.name) == "Options") {
            QMenu* setup = menu->addMenu(QString::fromUtf8(item.caption));
            setup->setObjectName(QStringLiteral("Options"));
            buildPortMenu(setup);
            continue;
        }
        QAction* action = std::string_view(item.caption ? item.caption : "") == "-"
                              ? menu->addSeparator()
                              : menu->addAction(captionOf(item.caption, item.name));
        action->setObjectName(QString::fromUtf8(item.name));
        action->setShortcut(item.key);
        // A held key runs its command once: its repeats never read,
        // program, load, save or exit again.
        action->setAutoRepeat(false);
        action->setVisible(item.visible);
        // Hidden menus are not in the menu bar; their items' shortcuts work
        // because the window holds them too.
        addAction(action);
        const WindowCommand command = item.command;
        if (command != WindowCommand::None)
            connect(action, &QAction::triggered, this, [this, command] { run(command, false); });
        actions_[item.name] = action;
    }
    return menu;
}

void MainWindow::buildToolBar() {
    toolBar_ = addToolBar(QStringLiteral("ToolBar1"));
    toolBar_->setObjectName(QStringLiteral("ToolBar1"));
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolBar_->setContextMenuPolicy(Qt::PreventContextMenu);
    bool first = true;
    for (const ToolRow& row : kToolRows) {
        if (!first)
            toolBar_->addSeparator();
        first = false;
        QAction* action = actions_.at(row.item);
        action->setIconText(captionOf(row.caption, row.button));
        action->setToolTip(QString::fromUtf8(row.hint));
        action->setIcon(QIcon::fromTheme(QString::fromUtf8(row.themeIcon),
                                         style()->standardIcon(row.fallbackIcon)));
        toolBar_->addAction(action);
        QWidget* button = toolBar_->widgetForAction(action);
        button->setObjectName(QString::fromUtf8(row.button));
        button->setFocusPolicy(Qt::NoFocus);
    }
}

QWidget* MainWindow::buildCentralArea() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(scaled(4), scaled(2), scaled(4), scaled(4));
    layout->setSpacing(scaled(2));

    pages_ = new QTabWidget(central);
    pages_->setObjectName(QStringLiteral("PCAll"));
    std::map<std::string, QWidget*> widgets;
    for (int page = 0; page < 2; ++page) {
        auto* pageWidget = new QWidget(pages_);
        pageWidget->setObjectName(QString::fromUtf8(kPageNames[page]));
        widgets.merge(buildControls(page, pageWidget));
        pages_->addTab(pageWidget, QString::fromUtf8(kTabCaptions[page]));
    }
    layout->addWidget(pages_, 1);
    binding_->bindPageTabs(pages_->tabBar());
    connect(pages_, &QTabWidget::currentChanged, this, [this](int index) {
        // PCAllChange: the page shown is refreshed from the image.
        session_->editing().showPage(static_cast<OptionPage>(index));
        binding_->afterEvent();
    });

    statusLine_ = new QLabel(central);
    statusLine_->setObjectName(QStringLiteral("lblHelp1"));
    statusLine_->setFrameShape(QFrame::StyledPanel);
    statusLine_->setMinimumHeight(scaled(18));
    layout->addWidget(statusLine_);
    binding_->setStatusLabel(statusLine_);

    auto* statusRow = new QWidget(central);
    statusRow->setObjectName(QStringLiteral("pnlStatusRow"));
    widgets.merge(buildControls(-1, statusRow));
    versionFlash_ = new QLabel(statusRow);
    versionFlash_->setObjectName(QStringLiteral("lblVersion"));
    versionFlash_->hide();
    layout->addWidget(statusRow);
    layout->addWidget(buildFKeyRow());
    bindControls(widgets);

    // Tab order: the page control, the hidden synthesizer displays, then the
    // F-key buttons from left to right.
    QWidget* previous = pages_;
    for (const char* name : {"chkSpur", "edtR", "edtN"}) {
        if (QWidget* w = binding_->widget(name)) {
            setTabOrder(previous, w);
            previous = w;
        }
    }
    for (const FKeyRow& row : kFKeyRows) {
        setTabOrder(previous, fKeys_.at(row.name));
        previous = fKeys_.at(row.name);
    }
    return central;
}

QWidget* MainWindow::buildFKeyRow() {
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("pnlFKeys"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const FKeyRow& key : kFKeyRows) {
        auto* button = new QPushButton(captionOf(key.caption, key.name), row);
        button->setObjectName(QString::fromUtf8(key.name));
        button->setAutoDefault(false);
        layout->addWidget(button);
        fKeys_[key.name] = button;
        const QString name = QString::fromUtf8(key.name);
        connect(button, &QPushButton::clicked, this, [this, name] { fKeyClicked(name); });
        binding_->bindCommandButton(key.name, button);
    }
    return row;
}

void MainWindow::bindControls(const std::map<std::string, QWidget*>& widgets) {
    for (const auto& [name, widget] : widgets)
        if (!name.starts_with("pnl"))
            binding_->bindControl(name, widget);
    // The tab order within each page is the table's.
    QWidget* previous = nullptr;
    int previousPage = -2;
    for (const ControlSpec& spec : controlTable()) {
        QWidget* w = binding_->widget(spec.name);
        if (!w || spec.page < 0 || spec.kind == ControlKind::GroupBox ||
            spec.kind == ControlKind::Label)
            continue;
        if (previous && previousPage == spec.page)
            setTabOrder(previous, w);
        previous = w;
        previousPage = spec.page;
    }
    connect(binding_, &ControlBinding::buttonClicked, this, [this](const QString& name) {
        // The Set buttons open the Set editor for their code.
        if (name.startsWith(QLatin1String(ctl::btnSet)))
            emit setEditorRequested(name.mid(6).toInt());
    });
    connect(binding_, &ControlBinding::focusEntered, this, [this](const QString& name) {
        if (name == QStringLiteral("btnF1Help"))
            helpButtonFocus(true);
    });
    connect(binding_, &ControlBinding::focusLeft, this, [this](const QString& name) {
        if (name == QStringLiteral("btnF1Help"))
            helpButtonFocus(false);
    });
}

// --- start-up and closing ---------------------------------------------------

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    QTimer::singleShot(0, this, &MainWindow::firstShown);
}

void MainWindow::firstShown() {
    // The session filled the address page with the focus in the frequency.
    binding_->afterEvent();
    openStartupPort();
    if (!setup_.startFile.isEmpty()) {
        session_->loadFile(localPath(setup_.startFile));
        binding_->afterEvent();
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The port is closed when the window goes, on the thread that uses it.
    // A pager write is never cut short: asked to close (the close box, Alt+F4,
    // a logout) during a transaction, the window says so and closes once the
    // transaction has ended.
    if (busy()) {
        closeWhenIdle_ = true;
        statusLine_->setText(QString::fromUtf8(kClosesAfterTransaction));
        event->ignore();
        return;
    }
    if (!exitAllowed()) {
        event->ignore();
        return;
    }
    event->accept();
}

bool MainWindow::exitAllowed() {
    // Changes neither saved nor programmed are not dropped unasked.
    switch (session_->askBeforeExit()) {
        case ExitStep::Exit:
            return true;
        case ExitStep::SaveFirst:
            return saveCommand(false);
        case ExitStep::Stay:
            break;
    }
    binding_->afterEvent();
    return false;
}

void MainWindow::closeIfAsked() {
    if (!closeWhenIdle_ || busy())
        return;
    closeWhenIdle_ = false;
    // After the signal that ended the work has been handled everywhere.
    QTimer::singleShot(0, this, &QWidget::close);
}

bool MainWindow::busy() const {
    return runner_ && runner_->busy();
}

QAction* MainWindow::menuItem(const QString& name) const {
    auto it = actions_.find(name.toStdString());
    if (it != actions_.end())
        return it->second;
    return findChild<QAction*>(name);
}

// --- commands -------------------------------------------------------------

void MainWindow::run(WindowCommand command, bool fromButton) {
    switch (command) {
        case C::None:
            break;
        case C::Load:
            // The F8 button loads at once: entering it left no field to commit.
            loadCommand(!fromButton);
            break;
        case C::Save:
            saveCommand(fromButton);
            break;
        case C::Read:
            startTransaction(false, fromButton);
            break;
        case C::Program:
            startTransaction(true, fromButton);
            break;
        case C::Exit:
            close();
            break;
        case C::About:
            io_->show(aboutMessage());
            break;
        case C::AddressPage:
            showPage(OptionPage::Address);
            break;
        case C::StandardPage:
            showPage(OptionPage::Standard);
            break;
        case C::PageUp:
        case C::PageDown:
            showPage(session_->editing().activePage() == OptionPage::Address ? OptionPage::Standard
                                                                             : OptionPage::Address);
            break;
        case C::Help:
            if (fromButton)
                helpButtonClicked();
            else
                helpKey();
            break;
        case C::Version:
            flashVersion();
            break;
        case C::OpenBackups:
            openBackupsFolder();
            break;
        case C::OpenProgrammingLog:
            openProgrammingLog();
            break;
    }
}

void MainWindow::openBackupsFolder() {
    // The folder comes with the first read; before it, an empty one is shown.
    const QString folder = QString::fromStdString(session_->backupsDirectory());
    if (!folder.isEmpty() && QDir().mkpath(folder) &&
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        return;
    io_->message("The backups folder \"" + folder.toStdString() + "\" cannot be opened.");
}

void MainWindow::openProgrammingLog() {
    // The log comes with the first Program Pager.
    const QString log = QString::fromStdString(session_->programmingLogPath());
    if (log.isEmpty() || !QFileInfo::exists(log)) {
        io_->message("No pager has been programmed yet: the programming log \"" +
                     log.toStdString() + "\" does not exist.");
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(log)))
        io_->message("The programming log \"" + log.toStdString() + "\" cannot be opened.");
}

void MainWindow::fKeyClicked(const QString& name) {
    // A rule that sends the focus back to its field keeps the button from
    // taking it: the click is lost.
    if (binding_->refocusPending())
        return;
    for (const FKeyRow& row : kFKeyRows)
        if (name == QLatin1String(row.name))
            run(row.command, true);
}

void MainWindow::showPage(OptionPage page) {
    {
        const QSignalBlocker blocker(pages_);
        pages_->setCurrentIndex(static_cast<int>(page));
    }
    session_->editing().showPage(page);
    binding_->afterEvent();
}

void MainWindow::loadCommand(bool commitFirst) {
    if (commitFirst && session_->editing().commitPendingEdit() == CommitResult::Abandon) {
        binding_->afterEvent();
        return;
    }
    const QString path = files_->askOpen(this, dialogFolder());
    if (!path.isEmpty())
        session_->loadFile(localPath(path));
    binding_->afterEvent();
}

bool MainWindow::saveCommand(bool fromButton) {
    if (!session_->beginSave().ok()) {
        binding_->afterEvent();
        return false;
    }
    // An answer No to the overwrite question opens the dialog again, and so
    // does a name that cannot be saved to (a folder, a read-only file).
    bool written = false;
    for (;;) {
        const QString path = files_->askSave(this, dialogFolder());
        if (path.isEmpty())
            break;
        const SaveResult saved =
            session_->writeSave(Session::withDatExtension(localPath(path)), OverwritePolicy::Ask);
        if (saved.reason != SaveReason::Declined && saved.reason != SaveReason::NotAFile) {
            written = !session_->unsavedChanges();
            break;
        }
    }
    if (fromButton)
        session_->editing().commandButtonClicked(ctl::btnF7SaveAs);
    binding_->afterEvent();
    return written;
}

void MainWindow::startTransaction(bool program, bool fromButton) {
    // Read from the F3 button starts without the commit; entering the button
    // has already left no field to commit.
    const bool commit = program || !fromButton;
    if (commit && session_->editing().commitPendingEdit() == CommitResult::Abandon) {
        binding_->afterEvent();
        return;
    }
    binding_->afterEvent();
    runningProgram_ = program;
    programFromButton_ = fromButton && program;
    // Locked and disabled, the window lets go of the focus without leaving
    // the field or button that has it; it gives it back afterwards.
    focusBefore_ = QApplication::focusWidget();
    binding_->setSuspended(true);
    lockCommands();
    setEnabled(false);
    // The locked commands and the disabled window are painted in one go
    // before the transaction starts: two paints would hold the window up
    // twice as long.
    session_->data().status.processPendingMessages();
    binding_->setSuspended(false);
    runner_->start(program ? Transaction::Program : Transaction::Read);
}

void MainWindow::finishTransaction(const TransactionResult& result) {
    setEnabled(true);
    binding_->syncAll();
    unlockCommands();
    binding_->setSuspended(true);
    if (focusBefore_ && focusBefore_->isEnabled() && focusBefore_->isVisible())
        focusBefore_->setFocus(Qt::OtherFocusReason);
    binding_->setSuspended(false);
    if (programFromButton_)
        session_->editing().commandButtonClicked(ctl::btnF4Program);
    programFromButton_ = false;
    binding_->afterEvent();
    emit transactionFinished(result);
    closeIfAsked();
}

// --- enabling ---------------------------------------------------------------

bool MainWindow::modelEnables(const std::string& name) const {
    const ControlModel& model = session_->data().controls;
    return !model.has(name) || model.enabled(name);
}

void MainWindow::refreshCommand(const std::string& name) {
    // The Save and Program commands are available once a codeplug came from
    // a pager or a file, and, like every command, not while a transaction
    // runs.
    for (const ToolRow& row : kToolRows) {
        if (name != row.button && name != row.item)
            continue;
        actions_.at(row.item)->setEnabled(!locked_ && modelEnables(row.item) &&
                                          modelEnables(row.button));
    }
    auto key = fKeys_.find(name);
    if (key != fKeys_.end())
        key->second->setEnabled(!locked_ && modelEnables(name));
}

void MainWindow::setLocked(bool locked) {
    // Unlocked, what the transaction made available stays so, and what was
    // available before stays so: the model holds both.
    locked_ = locked;
    for (const ToolRow& row : kToolRows)
        refreshCommand(row.item);
    for (const FKeyRow& row : kFKeyRows)
        refreshCommand(row.name);
    for (const char* menu : kLockedMenus)
        menus_.at(menu)->menuAction()->setEnabled(!locked);
}

void MainWindow::lockCommands() {
    setLocked(true);
}

void MainWindow::unlockCommands() {
    setLocked(false);
}

// --- help and version -------------------------------------------------------

void MainWindow::helpButtonFocus(bool entered) {
    if (entered) {
        session_->editing().setStatusLine({});
        binding_->afterEvent();
        helpTimer_.start();
    } else {
        helpTimer_.stop();
        helpTicks_ = 0;
    }
}

void MainWindow::showHelpIfAny() {
    if (helpAvailable(session_->editing())) {
        help_->appendLines(buildHelpText(session_->editing()));
        help_->scrollToTop();
        help_->exec();
    }
    help_->deleteFirstLines(kHelpLinesDeletedAfterClose);
}

void MainWindow::helpKey() {
    // Once the F1 Help button has held the focus for two ticks, help is for
    // nothing in particular.
    if (helpTicks_ >= kHelpTicksThatEndHelp) {
        helpTimer_.stop();
        helpTicks_ = 0;
        session_->editing().clearFocusIds();
    }
    showHelpIfAny();
}

void MainWindow::helpButtonClicked() {
    if (helpTicks_ >= kHelpTicksThatEndHelp)
        session_->editing().clearFocusIds();
    helpTimer_.stop();
    helpTicks_ = 0;
    showHelpIfAny();
    session_->editing().clearFocusIds();
}

void MainWindow::flashVersion() {
    const CodeplugImage& image = session_->data().working;
    versionFlash_->setText(
        QStringLiteral("R") +
        QString::fromStdString(image.text(fieldmap::kVersionText, fieldmap::kVersionTextLength)));
    versionTimer_.start(kVersionFlashMs);
}

// --- ports ------------------------------------------------------------------

void MainWindow::buildPortMenu(QMenu* setup) {
    setup->setToolTipsVisible(true);
    for (const PortMenuItem& item : portMenu_.items()) {
        QAction* action = setup->addAction(toQString(item.caption));
        action->setObjectName(toQString(item.name));
        action->setCheckable(true);
        action->setShortcut(QKeySequence(toQString(item.shortcut)));
        action->setAutoRepeat(false);
        addAction(action);
        const int port = item.port;
        connect(action, &QAction::triggered, this, [this, port] { choosePort(port); });
        portItems_.push_back(action);
        if (item.shortcut.empty())
            continue;
        // A hidden item's shortcut still chooses its port: the window holds
        // it for the item while the item is not shown.
        auto* key = new QAction(this);
        key->setObjectName(action->objectName() + QStringLiteral("Key"));
        key->setShortcut(action->shortcut());
        key->setAutoRepeat(false);
        addAction(key);
        connect(key, &QAction::triggered, this, [this, port] { choosePort(port); });
        portKeys_.push_back(key);
    }
    setup->addSeparator();
    simulatedItem_ = setup->addAction(QStringLiteral("Use Simulated Pager"));
    simulatedItem_->setObjectName(QStringLiteral("UseSimulatedPager"));
    simulatedItem_->setCheckable(true);
    simulatedItem_->setStatusTip(QStringLiteral("A virtual pager inside the program"));
    connect(simulatedItem_, &QAction::triggered, this, &MainWindow::chooseSimulatedPager);
    connect(setup, &QMenu::aboutToShow, this, &MainWindow::refreshPortTips);
    showPortMenuState();
}

std::string MainWindow::settingsDir() const {
    if (!setup_.settingsDirectory.isEmpty())
        return setup_.settingsDirectory.toStdString();
    return settingsDirectory(QCoreApplication::applicationDirPath().toStdString());
}

void MainWindow::openStartupPort() {
    // The settings file is read, or made with port 1, whichever pager is
    // used: the port menu shows what it holds.
    StartupPort startup = startupPort(settingsDir());
    portMenu_ = startup.menu;
    portOverrides_ = startup.overrides;
    if (setup_.simulate)
        chooseSimulatedPager();
    else
        runner_->selectPort(startup.port);
    showPortMenuState();
    refreshPortTips();
}

void MainWindow::choosePort(int port) {
    // The port stays while a transaction uses it.
    if (busy())
        return;
    const PortChange change = changePort(portMenu_, settingsDir(), portOverrides_, port);
    if (change.port) {
        simulated_ = false;
        runner_->selectPort(*change.port);
    }
    showPortMenuState();
}

void MainWindow::chooseSimulatedPager() {
    // The settings file keeps the serial port.
    simulated_ = true;
    if (setup_.simulatedLink)
        runner_->selectLink({0, kSimulatedPortName, {}}, setup_.simulatedLink);
    else
        runner_->selectSimulated(setup_.simulatedPager);
    showPortMenuState();
}

void MainWindow::showPortMenuState() {
    for (std::size_t i = 0; i < portItems_.size() && i < portMenu_.items().size(); ++i) {
        const PortMenuItem& item = portMenu_.items()[i];
        portItems_[i]->setVisible(item.visible);
        portItems_[i]->setChecked(item.checked && !simulated_);
        // One of the two holds the shortcut at a time, or neither would run.
        if (i < portKeys_.size())
            portKeys_[i]->setEnabled(!item.visible);
    }
    if (simulatedItem_)
        simulatedItem_->setChecked(simulated_);
}

void MainWindow::refreshPortTips() {
    // Each item names the device behind its port as the system has it now.
    const std::vector<SerialDevice> present = presentSerialDevices();
    for (const PortMenuItem& item : portMenu_.items()) {
        const auto choice = portChoice(item.port, portOverrides_);
        if (!choice)
            continue;
        const QString tip = toQString(portStatusTip(*choice, portDevice(*choice, present)));
        QAction* action = portItems_[static_cast<std::size_t>(item.port - 1)];
        action->setStatusTip(tip);
        action->setToolTip(tip);
    }
}

}  // namespace halvernp::ui
