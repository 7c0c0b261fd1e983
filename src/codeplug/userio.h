#pragma once

#include <string>

namespace halvernp::inline codeplug {

// The application title, the caption of every plain message.
inline constexpr const char* kApplicationTitle = "Quillon-QM417";

enum class Icon { None, Information, Warning, Error, Question };
enum class Buttons { Ok, RetryCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Retry, Cancel, Yes, No };

// One modal message as the window would show it. An empty caption means the
// application title (a plain message).
struct Message {
    std::string text;
    std::string caption;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    Answer defaultAnswer = Answer::Ok;
};

// How the core reaches the technician: the window shows message boxes, the
// command line prints to standard error and answers from its options, the
// tests record every message and answer from a script.
class UserIO {
  public:
    virtual ~UserIO() = default;
    virtual Answer show(const Message& message) = 0;
    // Lets the window repaint during a long transaction; nothing elsewhere.
    virtual void processPendingMessages() {}
    virtual void setMainWindowEnabled(bool /*enabled*/) {}

    // A plain message: the application title as caption and an OK button.
    void message(const std::string& text) {
        show(Message{text, {}, Icon::None, Buttons::Ok, Answer::Ok});
    }
};

}  // namespace halvernp::inline codeplug
