/*
 * Tables of the main window's commands: the menus with their items, shortcuts and commands, the
 * five tool bar buttons, the function-key buttons, and the names of the menus that lockedMenus
 * lists. Rows refer to menu items and controls by object name, and the tool and function-key rows
 * point at commands or items given in menuTable. A caption left null is resolved by captionOf from
 * the control table. Each table is static, so every caller sees the same rows for the program's
 * lifetime.
 */
#include "ui/window_commands.h"

#include "codeplug/controls.h"
#include "ui/control_widgets.h"

namespace halvernp::ui {

namespace {
using C = WindowCommand;
// This empty key sequence is shared by the items that have no shortcut.
const QKeySequence kNoKey;
}  // namespace

const std::vector<MenuRow>& menuTable() {
    // The table is built once, on the first call, and every later call returns the same vector.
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
    // The reference stays valid for the rest of the program, since the table is a function-local
    // static.
    return table;
}

// The five tool bar buttons.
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

// The span views the static array, so it never dangles.
std::span<const ToolRow> toolRows() {
    return kToolRows;
}

// btnF4Program and btnF7SaveAs carry no caption here; a null caption is left for captionOf to find
// by the button's name.
const FKeyRow kFKeyRows[] = {
    {"btnF1Help", "F1 Help", C::Help},     {"btnF3Read", "F3 Read", C::Read},
    {"btnF4Program", nullptr, C::Program}, {"btnF7SaveAs", nullptr, C::Save},
    {"btnF8Load", "F8 Load", C::Load},     {"btnF10Exit", "F10 Exit", C::Exit},
};

std::span<const FKeyRow> fKeyRows() {
    return kFKeyRows;
}

std::span<const char* const> lockedMenus() {
    // These names match the object names given in the first field of menuTable's rows.
    static const char* const kLockedMenus[] = {"File1", "Options1", "Pager1", "Superkey"};
    return kLockedMenus;
}

// A caption given here wins. Otherwise the control table's caption for name is used, and an empty
// string when no control has that name. For example, captionOf(nullptr, "Write1") answers with the
// control Write1's caption, or nothing.
QString captionOf(const char* caption, const char* name) {
    if (caption)
        return QString::fromUtf8(caption);
    const ControlSpec* spec = controlSpec(name);
    return spec ? toQString(spec->caption) : QString();
}

}  // namespace halvernp::ui
