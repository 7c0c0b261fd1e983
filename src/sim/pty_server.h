#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "sim/virtual_pager.h"

namespace halvernp::sim {

// Serves a virtual pager on a pseudo-terminal in real time, so that the
// program (or any other tool) can open the slave side like a serial port
// with a pager behind it. The pager's answers leave at their line times.
//
//     VirtualPager pager(setup);            // timing PagerTiming::realTime()
//     PtyServer server(pager);
//     if (!server.start()) fail(server.error());
//     print(server.slavePath());
//     server.run(stopFlag);                 // until stopFlag turns true
//
// The pager is used only by the thread that runs run(); read its EEPROM and
// logs once run() has returned.
class PtyServer {
  public:
    explicit PtyServer(VirtualPager& pager);
    ~PtyServer();
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    // Whether the system has pseudo-terminals: Windows has none, and there
    // start() always fails.
    static constexpr bool available() {
#ifdef _WIN32
        return false;
#else
        return true;
#endif
    }

    // Opens the pseudo-terminal in raw mode. False with error() set.
    bool start();
    // The device path the host opens, for example /dev/pts/3.
    const std::string& slavePath() const {
        return slavePath_;
    }
    const std::string& error() const {
        return error_;
    }

    // Reads the host's bytes and answers them until stop is true; notices the
    // flag within 20 ms. Returns false when the pseudo-terminal failed.
    bool run(const std::atomic<bool>& stop);

    VirtualPager& pager() {
        return pager_;
    }

    // Pulls the cable: once the pager has heard `hostBytes` bytes from the
    // host, and then `delayMs` more have passed (still answering meanwhile),
    // the pseudo-terminal is closed, so the host's side of it hangs up and
    // its device goes away, and run() returns. Set before run().
    void hangUpAfter(std::size_t hostBytes, int delayMs = 0) {
        hangUpAfterBytes_ = hostBytes;
        hangUpDelayMs_ = delayMs;
    }
    // Runs action once on the server's thread, as soon as the host has sent
    // `hostBytes` bytes (heard by the pager or not). Set before run().
    void onHostBytes(std::size_t hostBytes, std::function<void()> action) {
        actionAfterBytes_ = hostBytes;
        action_ = std::move(action);
    }
    // When the cable was pulled; read it once run() has returned.
    std::optional<std::chrono::steady_clock::time_point> hungUpAt() const {
        return hungUpAt_;
    }

  private:
    void hangUp();

    VirtualPager& pager_;
    int master_ = -1;
    int slave_ = -1;  // held open so the master never sees a hang-up
    std::string slavePath_;
    std::string error_;
    std::optional<std::size_t> hangUpAfterBytes_;
    int hangUpDelayMs_ = 0;
    std::size_t actionAfterBytes_ = 0;
    std::function<void()> action_;
    std::optional<std::chrono::steady_clock::time_point> hungUpAt_;
};

}  // namespace halvernp::sim
