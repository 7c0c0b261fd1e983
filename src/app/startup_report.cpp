#include "app/startup_report.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>

namespace halvernp::app {

namespace {

// Waits for the window's first paint; once that paint is through (the
// window's whole backing store is drawn in one pass), reports and quits.
class FirstPaint : public QObject {
  public:
    explicit FirstPaint(QWidget& window) : QObject(&window) { window.installEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, this, [] {
                const auto now = std::chrono::steady_clock::now().time_since_epoch();
                std::printf("shown %lld\n",
                            static_cast<long long>(
                                std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    bool seen_ = false;
};

}  // namespace

void reportShownIfAsked(QWidget& window) {
    if (qEnvironmentVariableIsSet("HALVERNP_REPORT_SHOWN"))
        new FirstPaint(window);
}

}  // namespace halvernp::app
