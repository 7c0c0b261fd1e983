#pragma once

#include <QStringList>
#include <functional>
#include <string>

#include "codeplug/userio.h"

namespace halvernp::cli {

// The command line's way to the technician: every message the window would
// show in a box goes to standard error, its text exactly and a line break.
// Questions are answered from the command's options.
class CliIO : public UserIO {
  public:
    Answer show(const Message& message) override;

    int retriesLeft = 0;     // Retry answers left for a Retry/Cancel box
    bool answerYes = false;  // the answer to a Yes/No question
    int messagesShown = 0;
    // Called with each message before it is printed.
    std::function<void(const Message&)> beforeShow;
};

// Prints a line on standard error.
void printError(const std::string& text);

// Exit statuses of every verb.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitReplaced = 3;

// A usage error: the message and the verb's usage on standard error.
int usageError(const QString& message, const QString& usage);

}  // namespace halvernp::cli
