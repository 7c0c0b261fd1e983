#pragma once

#include <QObject>
#include <QTimer>

namespace halvernp::inline codeplug {
class FieldEditing;
}  // namespace halvernp::inline codeplug

namespace halvernp::ui {

class ControlBinding;
class HelpWindow;

// F1 help: the F1 key and the F1 Help button show the help of the field that
// had the focus last in the help window. While the button holds the focus a
// timer (tmrTime) ticks every 200 ms; after two ticks the help is for
// nothing in particular.
class HelpCommand : public QObject {
    Q_OBJECT

  public:
    HelpCommand(FieldEditing& editing, ControlBinding& binding, HelpWindow& window,
                QObject* parent);

    // The F1 key, or Help > Help.
    void key();
    // A click on the F1 Help button.
    void buttonClicked();
    // The F1 Help button took the focus (entered) or lost it.
    void buttonFocus(bool entered);

  private:
    void showHelpIfAny();
    void stopTicks();

    FieldEditing& editing_;
    ControlBinding& binding_;
    HelpWindow& window_;
    QTimer timer_{this};
    int ticks_ = 0;
};

}  // namespace halvernp::ui
