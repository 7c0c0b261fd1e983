/*
 * Shows field help in the modal help window for the F1 key and the F1 Help button. While the
 * button holds the focus, a timer counts ticks: buttonFocus starts and stops it, and key and
 * buttonClicked read the count to choose between the last field's help and help for nothing in
 * particular. showHelpIfAny opens the window and then trims its text.
 */
#include "ui/help_command.h"

#include "codeplug/field_editing.h"
#include "codeplug/help_text.h"
#include "ui/binding.h"
#include "ui/help_window.h"

namespace halvernp::ui {

namespace {

constexpr int kHelpTickMs = 200;
// With 200 ms ticks, the button must keep the focus for about 400 ms before the count reaches 2.
constexpr int kHelpTicksThatEndHelp = 2;

}  // namespace

HelpCommand::HelpCommand(FieldEditing& editing, ControlBinding& binding, HelpWindow& window,
                         QObject* parent)
    : QObject(parent), editing_(editing), binding_(binding), window_(window) {
    setObjectName(QStringLiteral("HelpCommand"));
    timer_.setObjectName(QStringLiteral("tmrTime"));
    timer_.setInterval(kHelpTickMs);
    connect(&timer_, &QTimer::timeout, this, [this] { ++ticks_; });
}

void HelpCommand::stopTicks() {
    timer_.stop();
    ticks_ = 0;
}

void HelpCommand::buttonFocus(bool entered) {
    if (entered) {
        editing_.setStatusLine({});
        binding_.afterEvent();
        timer_.start();
    } else {
        stopTicks();
    }
}

void HelpCommand::showHelpIfAny() {
    if (helpAvailable(editing_)) {
        window_.appendLines(buildHelpText(editing_));
        window_.scrollToTop();
        window_.exec();
    }
    // Runs even when no help was available, so the text is trimmed either way.
    window_.deleteFirstLines(kHelpLinesDeletedAfterClose);
}

void HelpCommand::key() {
    // Once the F1 Help button has held the focus for two ticks, help is for
    // nothing in particular.
    if (ticks_ >= kHelpTicksThatEndHelp) {
        stopTicks();
        editing_.clearFocusIds();
    }
    showHelpIfAny();
}

void HelpCommand::buttonClicked() {
    if (ticks_ >= kHelpTicksThatEndHelp)
        editing_.clearFocusIds();
    // Unlike key, every click stops the ticks before the window opens, so counting starts from
    // zero next time.
    stopTicks();
    showHelpIfAny();
    // After a click, the focus ids are cleared whatever the count was.
    editing_.clearFocusIds();
}

}  // namespace halvernp::ui
