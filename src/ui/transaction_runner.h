#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QThread>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "codeplug/controls.h"
#include "link/byteport.h"
#include "link/clock.h"
#include "link/port_names.h"
#include "link/transactions.h"
#include "sim/virtual_pager.h"
#include "ui/cross_thread.h"

namespace halvernp::inline session {
class Session;
}  // namespace halvernp::inline session

namespace halvernp::ui {

// What one link runs on: a byte port and the clock that paces it. Created,
// used and destroyed on the runner's thread only.
class LinkDevice {
  public:
    virtual ~LinkDevice() = default;
    virtual BytePort& port() = 0;
    virtual Clock& clock() = 0;
};
using LinkFactory = std::function<std::unique_ptr<LinkDevice>()>;

// A serial device through QSerialPort, on the system clock.
std::unique_ptr<LinkDevice> serialLink(std::uint32_t byteWaitMs = kByteWaitMs);
// A virtual pager in this process at the other end of the cable, on the
// system clock: its answers arrive when the setup's timing puts them on the
// line, and a byte that never comes costs byteWaitMs of real time. The faults
// spoil the pager's exchanges from the start.
std::unique_ptr<LinkDevice> simulatedLink(sim::PagerSetup setup,
                                          std::uint32_t byteWaitMs = kByteWaitMs,
                                          std::vector<sim::FaultRule> faults = {});

// The name the simulated pager's port goes by.
inline constexpr const char* kSimulatedPortName = "Virtual pager";

// Runs the pager link off the window's thread, so that a pager that keeps
// silent for 5.2 s a byte does not freeze the window. One worker thread lives
// as long as the runner; every port is created, used and destroyed on it.
//
// While busy() the worker owns the session: the window reads and writes
// neither the model nor the image until finished() has come. Meanwhile the
// changed controls arrive as copies through controlChanged(), and questions
// reach the technician through the session's UserIO (WindowIO), which shows
// them on the window's thread while the worker waits for the answer.
//
// The session, and the UserIO it was created with, must outlive the runner.
class TransactionRunner : public QObject {
    Q_OBJECT

  public:
    explicit TransactionRunner(Session& session, QObject* parent = nullptr);
    // Waits for the work already started (its questions are still answered
    // meanwhile), detaches the port on the worker and stops the thread.
    // Emits nothing more.
    ~TransactionRunner() override;
    TransactionRunner(const TransactionRunner&) = delete;
    TransactionRunner& operator=(const TransactionRunner&) = delete;

    // A port change: on the worker the old link is closed and dropped, the
    // port's device is attached to the session and opened at 1200 8N1 (the
    // port-busy message when it cannot be). portSelected() follows.
    void selectPort(const PortChoice& port);
    // The virtual pager in this process, paced as a pager on the cable at
    // 1200 baud whatever the setup's timing says.
    void selectSimulated(sim::PagerSetup setup = {});
    // Any other link device, made on the worker by make().
    void selectLink(const PortChoice& port, LinkFactory make);

    // Read Pager or Program Pager, begun by the session on the window's
    // thread (Session::beginTransaction, which committed the pending edit
    // where the command commits it), on the worker. finished() follows.
    void start(Transaction kind);

    // True from a start() or a port change until its signal has been
    // delivered on the window's thread.
    bool busy() const { return jobs_ > 0; }

  signals:
    // A control the worker changed, as it was just after the change.
    void controlChanged(const QString& name, const halvernp::ControlState& state);
    // The link is attached; opened is false when the port could not be
    // opened, hint then says what the technician can do about it.
    void portSelected(bool opened, const QString& hint);
    // The transaction has returned; the worker no longer uses the session.
    void finished(const halvernp::TransactionResult& result);

  private:
    // Runs work on the worker; done runs afterwards back on this thread.
    void post(std::function<void()> work);
    void backHere(std::function<void()> done);
    void dropLink();
    void attachLink(const PortChoice& port, const LinkFactory& make);
    TransactionResult run(Transaction kind);
    void forwardControl(const std::string& name);

    Session& session_;
    CallQueue home_;  // this object's thread
    QThread thread_;
    CallQueue* worker_;                 // lives on thread_
    std::unique_ptr<LinkDevice> link_;  // used on thread_ only
    int jobs_ = 0;                      // this object's thread only
};

}  // namespace halvernp::ui

Q_DECLARE_METATYPE(halvernp::codeplug::ControlState)
Q_DECLARE_METATYPE(halvernp::link::TransactionResult)
