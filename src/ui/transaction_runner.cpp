/*
 * Runs the pager link and its transactions on a worker thread. Jobs reach the worker's CallQueue
 * through post, which counts them in jobs_. Each job ends by posting back to home_ through
 * backHere, which uncounts it just before its signal is emitted, so busy() holds until the
 * window's thread has been told. Link devices are made, attached and dropped on the worker only.
 * During a transaction the control model's observer is swapped for one that sends copies of the
 * changed controls home.
 */
#include "ui/transaction_runner.h"

#include <QCoreApplication>
#include <utility>

#include "link/ioprocess.h"
#include "link/system_serial_port.h"
#include "session/session.h"
#include "sim/virtual_pager_port.h"

namespace halvernp::ui {

namespace {

class SerialLink : public LinkDevice {
  public:
    explicit SerialLink(std::uint32_t byteWaitMs) : port_(byteWaitMs) {}
    BytePort& port() override { return port_; }
    Clock& clock() override { return clock_; }

  private:
    SystemClock clock_;
    SystemSerialPort port_;
};

class SimulatedLink : public LinkDevice {
  public:
    SimulatedLink(sim::PagerSetup setup, std::uint32_t byteWaitMs,
                  const std::vector<sim::FaultRule>& faults)
        : pager_(std::move(setup)), port_(pager_, clock_, byteWaitMs) {
        for (const sim::FaultRule& rule : faults)
            pager_.addFault(rule);
    }
    BytePort& port() override { return port_; }
    Clock& clock() override { return clock_; }

  private:
    SystemClock clock_;
    sim::VirtualPager pager_;
    sim::VirtualPagerPort port_;
};

}  // namespace

std::unique_ptr<LinkDevice> serialLink(std::uint32_t byteWaitMs) {
    return std::make_unique<SerialLink>(byteWaitMs);
}

std::unique_ptr<LinkDevice> simulatedLink(sim::PagerSetup setup, std::uint32_t byteWaitMs,
                                          std::vector<sim::FaultRule> faults) {
    return std::make_unique<SimulatedLink>(std::move(setup), byteWaitMs, faults);
}

TransactionRunner::TransactionRunner(Session& session, QObject* parent)
    : QObject(parent), session_(session), worker_(new CallQueue) {
    // Registering these types lets them travel through queued signal connections to another
    // thread.
    qRegisterMetaType<halvernp::codeplug::ControlState>();
    qRegisterMetaType<halvernp::link::TransactionResult>();
    thread_.setObjectName(QStringLiteral("pager link"));
    // worker_ has no parent, so it can be moved to thread_; it is deleted by hand once the thread
    // has stopped.
    worker_->moveToThread(&thread_);
    thread_.start();
}

TransactionRunner::~TransactionRunner() {
    // From here on nothing is emitted, although the jobs already posted still run to their end.
    blockSignals(true);
    // A transaction still running may ask a question: the boxes need this
    // thread's events until it has ended.
    while (busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The link is dropped on the worker, where it was made, before the thread is told to quit.
    worker_->runAndWait([this] { dropLink(); });
    thread_.quit();
    thread_.wait();
    delete worker_;
}

void TransactionRunner::post(std::function<void()> work) {
    // The count is raised here, on the owner's thread, before the job can run. Its matching
    // decrement is in the call that backHere posts, so each posted job must end in exactly one
    // backHere.
    ++jobs_;
    worker_->post(std::move(work));
}

void TransactionRunner::backHere(std::function<void()> done) {
    home_.post([this, done = std::move(done)] {
        --jobs_;
        done();
    });
}

void TransactionRunner::dropLink() {
    // The port is detached before the device behind it is destroyed, so the session never keeps a
    // port that is gone.
    if (session_.hasPort())
        session_.detachPort();
    link_.reset();
}

void TransactionRunner::attachLink(const PortChoice& port, const LinkFactory& make) {
    dropLink();
    link_ = make();
    // Opened at once, as at start-up and at every port change; each
    // transaction opens it afresh anyway.
    session_.attachPort(port, link_->port(), link_->clock(), PortOpening::Now);
    // These are read on the worker right after attaching and carried home by value.
    const IOProcess& link = *session_.link();
    const bool opened = link.opened();
    const QString hint = QString::fromStdString(link.lastOpenHint());
    backHere([this, opened, hint] { emit portSelected(opened, hint); });
}

void TransactionRunner::selectLink(const PortChoice& port, LinkFactory make) {
    post([this, port, make = std::move(make)] { attachLink(port, make); });
}

void TransactionRunner::selectPort(const PortChoice& port) {
    selectLink(port, [] { return serialLink(); });
}

void TransactionRunner::selectSimulated(sim::PagerSetup setup) {
    setup.timing = sim::PagerTiming::realTime();
    const PortChoice port{0, kSimulatedPortName, kSimulatedPortName};
    selectLink(port, [setup = std::move(setup)] { return simulatedLink(setup); });
}

void TransactionRunner::forwardControl(const std::string& name) {
    // The state is copied on the worker at the moment of the change, so the window receives a copy
    // and never reads the live model.
    const ControlState state = session_.data().controls.state(name);
    home_.post(
        [this, name = QString::fromStdString(name), state] { emit controlChanged(name, state); });
}

TransactionResult TransactionRunner::run(Transaction kind) {
    ControlModel& controls = session_.data().controls;
    // The window's own observer touches its widgets: it must not run here.
    auto windowObserver = controls.observer();
    controls.setObserver([this](const std::string& name) { forwardControl(name); });
    const TransactionResult result = session_.transact(kind);
    // The window's observer is back before finished is posted, so it is in place again by the time
    // the window learns the transaction has ended.
    controls.setObserver(std::move(windowObserver));
    return result;
}

void TransactionRunner::start(Transaction kind) {
    post([this, kind] {
        const TransactionResult result = run(kind);
        backHere([this, result] { emit finished(result); });
    });
}

}  // namespace halvernp::ui
