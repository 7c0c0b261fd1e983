#include "ui/set_editor.h"

#include <QAction>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>

#include "codeplug/control_names.h"
#include "codeplug/controls.h"
#include "codeplug/dataprocess.h"
#include "codeplug/help_text.h"
#include "ui/binding.h"
#include "ui/control_widgets.h"
#include "ui/help_window.h"
#include "ui/page_layout.h"
#include "ui/scaling.h"

namespace halvernp::ui {

namespace {

constexpr int kClientWidth = 560;
constexpr int kClientHeight = 494;

enum class EditorCommand { None, Return, Help };

// The hidden menus MainMenuEditor: their items' shortcuts stay active.
struct MenuItemRow {
    const char* menu;
    const char* menuCaption;
    const char* name;
    const char* caption;
    QKeySequence key;
    EditorCommand command;
};

const MenuItemRow kMenuItems[] = {
    {"File1", "&File", "Replacetomemory1", "Replace to &Memory", QKeySequence(),
     EditorCommand::None},
    {"File1", "&File", "Return1", "&Return", QKeySequence(Qt::Key_F10), EditorCommand::Return},
    {"Help1", "Help", "Help2", "Help", QKeySequence(Qt::Key_F1), EditorCommand::Help},
};

}  // namespace

TFormEditor::TFormEditor(DataProcess& dp, HelpWindow& help, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint),
      dp_(dp),
      help_(help),
      editing_(dp) {
    setObjectName(QStringLiteral("TFormEditor"));
    setWindowTitle(QStringLiteral("Set"));
    setModal(true);
    // The main window's face.
    if (parent)
        setFont(parent->font());
    binding_ = new ControlBinding(dp_, editing_, ModelObserver::BesideTheWindow, this);
    buildControls();
    buildMenus();
    // As wide and high as drawn, or as its fields need at a wider face.
    const QSize needed = neededSize(*this);
    setFixedSize(std::max(scaled(kClientWidth), needed.width()),
                 std::max(scaled(kClientHeight), needed.height()));
}

TFormEditor::~TFormEditor() {
    // The binding reaches the editing; it goes first, so that widgets going
    // later report to nothing.
    delete binding_;
    binding_ = nullptr;
}

void TFormEditor::buildControls() {
    const std::map<std::string, QWidget*> widgets = ui::buildControls(kSetEditorPage, this);
    // The rows span the editor's whole width, so that the status line shows
    // its longest texts whole.
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        for (int column = 0; column < grid->columnCount(); ++column)
            grid->setColumnStretch(column, 0);
        grid->setColumnStretch(1, 1);
    }
    // The groups a code hides keep their room: the buttons and the status
    // line stay where they are.
    for (const char* group : {"gpbExtendID", "gpbSetVoiceSegment"}) {
        if (auto it = widgets.find(group); it != widgets.end()) {
            QSizePolicy policy = it->second->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            it->second->setSizePolicy(policy);
        }
    }
    QWidget* previous = nullptr;
    for (const ControlSpec& spec : controlTable()) {
        auto it = widgets.find(spec.name);
        // The labels that share a name with the main window's keep their
        // captions; the model holds the main window's.
        if (spec.page != kSetEditorPage || it == widgets.end() || controlSpec(spec.name) != &spec)
            continue;
        binding_->bindControl(spec.name, it->second);
        if (auto* button = qobject_cast<QPushButton*>(it->second))
            button->setAutoDefault(false);
        // The tab order is the table's.
        if (spec.kind != ControlKind::GroupBox && spec.kind != ControlKind::Label) {
            if (previous)
                setTabOrder(previous, it->second);
            previous = it->second;
        }
    }
    if (auto* status = qobject_cast<QLabel*>(binding_->widget(ctl::lblSetHelp))) {
        status->setFrameShape(QFrame::StyledPanel);
        status->setMinimumHeight(scaled(18));
    }
    binding_->syncAll();
    connect(binding_, &ControlBinding::buttonClicked, this, &TFormEditor::buttonClicked);
}

void TFormEditor::buildMenus() {
    auto* menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("MainMenuEditor"));
    menuBar->hide();
    std::map<std::string, QMenu*> menus;
    for (const MenuItemRow& row : kMenuItems) {
        QMenu*& menu = menus[row.menu];
        if (!menu) {
            menu = menuBar->addMenu(QString::fromUtf8(row.menuCaption));
            menu->setObjectName(QString::fromUtf8(row.menu));
        }
        QAction* action = menu->addAction(QString::fromUtf8(row.caption));
        action->setObjectName(QString::fromUtf8(row.name));
        action->setShortcut(row.key);
        // A held F10 closes the editor once; its repeats go nowhere.
        action->setAutoRepeat(false);
        addAction(action);
        const EditorCommand command = row.command;
        connect(action, &QAction::triggered, this, [this, command] {
            if (command == EditorCommand::Return)
                close();
            else if (command == EditorCommand::Help)
                showHelp();
        });
    }
}

void TFormEditor::openSet(int code) {
    editing_.open(code);
    binding_->syncAll();
    exec();
}

void TFormEditor::showEvent(QShowEvent* event) {
    // Centred on the screen, captioned for its code, the Time field in focus.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        centreFrame(*this, screen->geometry(), parentWidget() ? parentWidget()->window() : nullptr);
    setWindowTitle(QString::fromStdString(editing_.caption()));
    if (QWidget* time = binding_->widget(ctl::edtSetTime))
        time->setFocus(Qt::OtherFocusReason);
    QDialog::showEvent(event);
}

void TFormEditor::keyPressEvent(QKeyEvent* event) {
    // There is no cancel: Esc does not close the editor.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormEditor::reject() {
    editing_.close();
    binding_->afterEvent();
    QDialog::reject();
}

void TFormEditor::buttonClicked(const QString& name) {
    // A rule that sends the focus back to its field keeps the button from
    // taking it: the click is lost.
    if (binding_->refocusPending())
        return;
    if (name == QLatin1String(ctl::btnExit))
        close();
    else if (name == QLatin1String(ctl::btnHelp))
        showHelp();
}

void TFormEditor::showHelp() {
    help_.appendLines(buildEditorHelpText());
    help_.scrollToTop();
    help_.exec();
    help_.deleteFirstLines(kHelpLinesDeletedAfterClose);
    activateWindow();
}

}  // namespace halvernp::ui
