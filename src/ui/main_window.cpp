#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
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
#include <QVBoxLayout>

#include "codeplug/control_names.h"
#include "codeplug/dataprocess.h"
#include "codeplug/fieldmap.h"
#include "codeplug/help_text.h"
#include "files/local_path.h"
#include "ui/binding.h"
#include "ui/control_widgets.h"
#include "ui/desktop_open.h"
#include "ui/file_chooser.h"
#include "ui/help_command.h"
#include "ui/help_window.h"
#include "ui/message_io.h"
#include "ui/page_layout.h"
#include "ui/port_menu.h"
#include "ui/scaling.h"
#include "ui/set_editor.h"
#include "ui/transaction_runner.h"
#include "ui/window_commands.h"

namespace halvernp::ui {

namespace {

constexpr int kClientWidth = 791;
constexpr int kClientHeight = 581;
constexpr int kVersionFlashMs = 2000;

const char* const kTabCaptions[] = {"POCSAG Address Option", "Standard Option"};
const char* const kPageNames[] = {"TSFLEXAddressOption", "TSStandardOption"};

}  // namespace

using C = WindowCommand;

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

    setFont(windowFont());
    setWindowTitle(caption());

    binding_ =
        new ControlBinding(session_->data(), session_->editing(), ModelObserver::TheWindow, this);
    help_ = new HelpWindow(this);
    helpCommand_ = new HelpCommand(session_->editing(), *binding_, *help_, this);
    buildMenus();
    buildToolBar();
    setCentralWidget(buildCentralArea());
    // The Set editor, opened by the Set buttons; it goes with the central
    // area, before the session.
    auto* setEditor = new TFormEditor(session_->data(), *help_, centralWidget());
    connect(this, &MainWindow::setEditorRequested, setEditor, &TFormEditor::openSet);
    binding_->setOtherControlHandler([this](const std::string& name) { refreshCommand(name); });
    binding_->syncAll();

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
    windowKeys << portMenu_->shortcuts();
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
            portMenu_ = new PortMenu(
                *setup, *this, *runner_,
                {setup_.settingsDirectory, setup_.simulatedPager, setup_.simulatedLink});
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
            // A tool bar button shares its menu item's action: both commit
            // the pending edit alike.
            connect(action, &QAction::triggered, this,
                    [this, command] { run(command, CommandSource::Menu); });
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
    for (const ToolRow& row : toolRows()) {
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
    for (const FKeyRow& row : fKeyRows()) {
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
    for (const FKeyRow& key : fKeyRows()) {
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
            helpCommand_->buttonFocus(true);
    });
    connect(binding_, &ControlBinding::focusLeft, this, [this](const QString& name) {
        if (name == QStringLiteral("btnF1Help"))
            helpCommand_->buttonFocus(false);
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
    portMenu_->openStartupPort(setup_.simulate);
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
            // Save commits the pending edit wherever it comes from.
            return saveCommand(CommandSource::Menu);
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

void MainWindow::run(WindowCommand command, CommandSource source) {
    switch (command) {
        case C::None:
            break;
        case C::Load:
            loadCommand(source);
            break;
        case C::Save:
            saveCommand(source);
            break;
        case C::Read:
            startTransaction(Transaction::Read, source);
            break;
        case C::Program:
            startTransaction(Transaction::Program, source);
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
            if (source == CommandSource::FKeyButton)
                helpCommand_->buttonClicked();
            else
                helpCommand_->key();
            break;
        case C::Version:
            flashVersion();
            break;
        case C::OpenBackups:
            openBackupsFolder(*session_, *io_);
            break;
        case C::OpenProgrammingLog:
            openProgrammingLog(*session_, *io_);
            break;
    }
}

void MainWindow::fKeyClicked(const QString& name) {
    // A rule that sends the focus back to its field keeps the button from
    // taking it: the click is lost.
    if (binding_->refocusPending())
        return;
    for (const FKeyRow& row : fKeyRows())
        if (name == QLatin1String(row.name))
            run(row.command, CommandSource::FKeyButton);
}

void MainWindow::showPage(OptionPage page) {
    {
        const QSignalBlocker blocker(pages_);
        pages_->setCurrentIndex(static_cast<int>(page));
    }
    session_->editing().showPage(page);
    binding_->afterEvent();
}

void MainWindow::loadCommand(CommandSource source) {
    // The session commits the pending edit before the dialog opens.
    if (!session_->beginLoad(source).ok()) {
        binding_->afterEvent();
        return;
    }
    const QString path = files_->askOpen(this, dialogFolder());
    if (!path.isEmpty())
        session_->finishLoad(localPath(path));
    binding_->afterEvent();
}

bool MainWindow::saveCommand(CommandSource source) {
    if (!session_->beginSave(source).ok()) {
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
    if (source == CommandSource::FKeyButton)
        session_->editing().commandButtonClicked(ctl::btnF7SaveAs);
    binding_->afterEvent();
    return written;
}

void MainWindow::startTransaction(Transaction kind, CommandSource source) {
    // The session commits the pending edit here, on the window's thread and
    // before the window locks; the worker only runs the transaction.
    if (!session_->beginTransaction(kind, source).ok()) {
        binding_->afterEvent();
        return;
    }
    binding_->afterEvent();
    programFromButton_ = kind == Transaction::Program && source == CommandSource::FKeyButton;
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
    runner_->start(kind);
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
    for (const ToolRow& row : toolRows()) {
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
    for (const ToolRow& row : toolRows())
        refreshCommand(row.item);
    for (const FKeyRow& row : fKeyRows())
        refreshCommand(row.name);
    for (const char* menu : lockedMenus())
        menus_.at(menu)->menuAction()->setEnabled(!locked);
}

void MainWindow::lockCommands() {
    setLocked(true);
}

void MainWindow::unlockCommands() {
    setLocked(false);
}

// --- version ----------------------------------------------------------------

void MainWindow::flashVersion() {
    const CodeplugImage& image = session_->data().working;
    versionFlash_->setText(
        QStringLiteral("R") +
        QString::fromStdString(image.text(fieldmap::kVersionText, fieldmap::kVersionTextLength)));
    versionTimer_.start(kVersionFlashMs);
}

}  // namespace halvernp::ui
