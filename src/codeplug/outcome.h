#pragma once

namespace halvernp::inline codeplug {

// What became of a command, whatever its messages said.
enum class Outcome {
    Succeeded,
    Refused,    // a gate or a rule stopped it: the pager, the file or a field value
    Failed,     // the port, the link, the pager's answers or the file system let it down
    Cancelled,  // the technician answered Cancel or No
};

// An outcome with the operation's own reason. Reason is an enum class whose
// value-initialised member (0) is None.
template <typename Reason>
struct Result {
    Outcome outcome = Outcome::Succeeded;
    Reason reason{};

    bool ok() const { return outcome == Outcome::Succeeded; }
    explicit operator bool() const { return ok(); }
    static Result success() { return {}; }
    static Result refused(Reason r) { return {Outcome::Refused, r}; }
    static Result failed(Reason r) { return {Outcome::Failed, r}; }
    static Result cancelled(Reason r) { return {Outcome::Cancelled, r}; }
};

}  // namespace halvernp::inline codeplug
