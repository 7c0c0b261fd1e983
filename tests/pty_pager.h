#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include <QCoreApplication>

#include "sim/pty_server.h"
#include "sim/virtual_pager.h"

namespace halvernp::test {

// QSerialPort wants an application object for its notifiers.
inline void ensureApplication() {
    if (QCoreApplication::instance() != nullptr)
        return;
    static int argc = 1;
    static char name[] = "halvernp_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// The pager of a real-time line unless told otherwise.
inline sim::PagerSetup realTimePager() {
    sim::PagerSetup s;
    s.timing = sim::PagerTiming::realTime();
    return s;
}

// A virtual pager served on a pseudo-terminal by its own thread; with a
// hang-up set, the cable is pulled at that point.
class PtyPager {
  public:
    explicit PtyPager(sim::PagerSetup setup = realTimePager(),
                      std::optional<std::size_t> hangUpAfterBytes = std::nullopt,
                      int hangUpDelayMs = 0)
        : pager(std::move(setup)), server(pager) {
        if (hangUpAfterBytes)
            server.hangUpAfter(*hangUpAfterBytes, hangUpDelayMs);
        serve();
    }
    // The server set up by configure (a hook on the host's bytes, say)
    // before it starts serving.
    PtyPager(sim::PagerSetup setup, const std::function<void(sim::PtyServer&)>& configure)
        : pager(std::move(setup)), server(pager) {
        configure(server);
        serve();
    }
    ~PtyPager() { finish(); }
    PtyPager(const PtyPager&) = delete;
    PtyPager& operator=(const PtyPager&) = delete;

    // Stops the server; afterwards the pager may be inspected.
    void finish() {
        stop = true;
        if (thread.joinable())
            thread.join();
    }
    const std::string& path() const { return server.slavePath(); }

    sim::VirtualPager pager;
    sim::PtyServer server;
    bool started = false;

  private:
    void serve() {
        started = server.start();
        if (started)
            thread = std::thread([this] { server.run(stop); });
    }

    std::atomic<bool> stop{false};
    std::thread thread;
};

}  // namespace halvernp::test
