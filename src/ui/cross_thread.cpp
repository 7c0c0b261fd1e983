#include "ui/cross_thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <condition_variable>
#include <mutex>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define HALVERNP_TSAN_ANNOTATE 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define HALVERNP_TSAN_ANNOTATE 1
#endif
#endif

#ifdef HALVERNP_TSAN_ANNOTATE
#include <sanitizer/tsan_interface.h>
#endif

namespace halvernp::ui {

namespace {

// What the posting thread did before posting happens before what the
// receiving thread does after taking the event.
void handOver(void* token) {
#ifdef HALVERNP_TSAN_ANNOTATE
    __tsan_release(token);
#else
    (void)token;
#endif
}

void takeOver(void* token) {
#ifdef HALVERNP_TSAN_ANNOTATE
    __tsan_acquire(token);
#else
    (void)token;
#endif
}

const QEvent::Type kCallEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class CallEvent : public QEvent {
  public:
    explicit CallEvent(std::function<void()> call) : QEvent(kCallEvent), call_(std::move(call)) {}
    // An event still queued when its receiver goes is deleted unrun, on the
    // receiver's thread.
    ~CallEvent() override { takeOver(this); }
    CallEvent(const CallEvent&) = delete;
    CallEvent& operator=(const CallEvent&) = delete;

    void run() { call_(); }

  private:
    std::function<void()> call_;
};

}  // namespace

void CallQueue::post(std::function<void()> call) {
    auto* event = new CallEvent(std::move(call));
    handOver(event);
    QCoreApplication::postEvent(this, event);
}

void CallQueue::runAndWait(const std::function<void()>& call) {
    if (QThread::currentThread() == thread()) {
        call();
        return;
    }
    std::mutex mutex;
    std::condition_variable doneChanged;
    bool done = false;
    post([&] {
        call();
        const std::lock_guard<std::mutex> lock(mutex);
        done = true;
        doneChanged.notify_one();
    });
    std::unique_lock<std::mutex> lock(mutex);
    doneChanged.wait(lock, [&] { return done; });
}

bool CallQueue::event(QEvent* event) {
    // Even its type was written by the posting thread; taking over an event
    // nobody handed over is harmless.
    takeOver(event);
    if (event->type() != kCallEvent)
        return QObject::event(event);
    static_cast<CallEvent*>(event)->run();
    return true;
}

}  // namespace halvernp::ui
