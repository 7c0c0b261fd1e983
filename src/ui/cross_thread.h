#pragma once

#include <QObject>
#include <functional>

namespace halvernp::ui {

// Runs calls on the thread this object lives on, in the order they were
// posted, through that thread's event loop. The hand-over between the threads
// is told to ThreadSanitizer, which cannot see the locks inside the Qt
// libraries, so that a sanitized build reports the races of our own data and
// not the event queue's.
class CallQueue : public QObject {
  public:
    using QObject::QObject;

    // Queues the call and returns at once.
    void post(std::function<void()> call);
    // Runs the call on this object's thread and returns once it has run; at
    // once when called on that thread. The calling thread waits without
    // handling events, so the other thread must not wait for it meanwhile.
    void runAndWait(const std::function<void()>& call);

  protected:
    bool event(QEvent* event) override;
};

}  // namespace halvernp::ui
