#pragma once

#include <QKeySequence>
#include <QString>
#include <QStyle>
#include <span>
#include <vector>

// The window's commands as tables: the main menu with its shortcuts, the
// tool bar and the F-key buttons, each row naming the command it runs.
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

// A menu item: its name, caption (nullptr: the control table's), shortcut
// and command. A "-" caption is a separator.
struct ItemRow {
    const char* name;
    const char* caption;
    QKeySequence key;
    WindowCommand command = WindowCommand::None;
    bool visible = true;
};

// A menu of the main menu. A menu that is not shown keeps its items'
// shortcuts active.
struct MenuRow {
    const char* name;
    const char* caption;
    bool shown;
    std::vector<ItemRow> items;
};

// The main menu, hidden menus included, in the order of the menu bar.
const std::vector<MenuRow>& menuTable();

// The tool bar buttons: the menu item whose command each shares, its
// caption and hint (nullptr caption: the control table's) and its icon.
struct ToolRow {
    const char* button;
    const char* item;
    const char* caption;
    const char* hint;
    const char* themeIcon;
    QStyle::StandardPixmap fallbackIcon;
};
std::span<const ToolRow> toolRows();

// The F-key buttons from left to right (nullptr caption: the control
// table's) and what a click on each does.
struct FKeyRow {
    const char* name;
    const char* caption;
    WindowCommand command;
};
std::span<const FKeyRow> fKeyRows();

// The menus a transaction locks, with the tool bar and the F-key buttons.
// Save1 and Write1 follow their menu.
std::span<const char* const> lockedMenus();

// A row's caption: its own, or with none the control table's caption of
// the control it names.
QString captionOf(const char* caption, const char* name);

}  // namespace halvernp::ui
