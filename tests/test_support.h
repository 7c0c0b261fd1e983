#pragma once

#include <deque>
#include <string>
#include <vector>

#include "codeplug/userio.h"

namespace halvernp::test {

// A UserIO that records every message it is shown and answers from a script
// (first scripted answer first); with the script used up it answers with the
// message's default button.
class RecordingIO : public UserIO {
  public:
    Answer show(const Message& message) override {
        messages.push_back(message);
        if (script.empty())
            return message.defaultAnswer;
        const Answer answer = script.front();
        script.pop_front();
        return answer;
    }
    void processPendingMessages() override { ++pendingMessageCalls; }
    void setMainWindowEnabled(bool enabled) override { windowEnabled.push_back(enabled); }

    // The texts of the messages shown, in order.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const Message& m : messages)
            out.push_back(m.text);
        return out;
    }
    void clear() { messages.clear(); }

    std::vector<Message> messages;
    std::deque<Answer> script;
    int pendingMessageCalls = 0;
    std::vector<bool> windowEnabled;
};

}  // namespace halvernp::test
