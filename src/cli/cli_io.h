#pragma once

#include <QCommandLineParser>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codeplug/userio.h"
#include "session/assignments.h"
#include "session/session.h"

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
    // Where the messages and answers go when not to standard error.
    std::function<void(const std::string&)> print;

  private:
    void say(const std::string& text) const;
};

// The working codeplug of one command: the session with the command line's
// way to the technician.
struct CliSession {
    CliIO io;
    Session session{io};

    // Takes the codeplug from a file as Load Codeplug does, or keeps the
    // start-up codeplug when there is none. False when the file could not be
    // loaded (its message was printed).
    bool open(const std::optional<std::string>& from);
};

// Splits NAME=VALUE arguments; nothing (with the reason) for an argument
// without "=" or with an empty name.
std::optional<std::vector<Assignment>> parseAssignments(const QStringList& args, QString& error);

// Applies assignments, printing each value that is stored in another form
// than typed. The exit status they come to: kExitOk, kExitReplaced, or
// kExitUsage with the reason in usage.
int applyAssignmentArgs(Session& session, const std::vector<Assignment>& assignments,
                        QString& usage);

// Applies the values of a codeplug's JSON as importAssignments does, with
// the same exit statuses and printing as applyAssignmentArgs.
int applyImport(Session& session, const std::vector<Assignment>& values, QString& usage);

// Prints a line on standard error.
void printError(const std::string& text);
// Writes text, as it stands, on standard output, at once.
void printOutput(std::string_view text);

// Exit statuses of every verb.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitReplaced = 3;

// A usage error: the message and the verb's usage on standard error.
int usageError(const QString& message, const QString& usage);

// Parses a verb's arguments. False with the reason for an unknown option, a
// missing value, or an option that takes a value given twice ("-o given
// twice", unless it is one of repeatable); a file name that begins with "-"
// is told how to be written.
bool parseArguments(QCommandLineParser& parser, const char* verb, const QStringList& args,
                    QString& error, const QStringList& repeatable = {});

// A file name given on the command line, as the system spells it.
std::string pathArgument(const QString& text);

// Whether the command may write the file named on its command line, told
// before anything is touched: a regular file or a new name in a folder
// that exists and can be written; an existing file only when replacing is
// allowed ("t.log already exists. --force replaces it."). Prints why not.
enum class ExistingOutput { Replace, Refuse };
bool outputUsable(const std::string& path, ExistingOutput existing);

// The HalvernP.ports file the ports are mapped by: in the folder of the
// settings file, as the window finds it (beside the program, or the user's
// configuration folder when the program's folder cannot be written).
std::string portOverridesFile();

}  // namespace halvernp::cli
