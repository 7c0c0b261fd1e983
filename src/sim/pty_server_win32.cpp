#include "sim/pty_server.h"

namespace halvernp::sim {

// Windows has no pseudo-terminals: the server never starts there.

PtyServer::PtyServer(VirtualPager& pager) : pager_(pager) {}

PtyServer::~PtyServer() = default;

bool PtyServer::start() {
    error_ = "this system has no pseudo-terminals";
    return false;
}

bool PtyServer::run(const std::atomic<bool>&) {
    return false;
}

void PtyServer::hangUp() {}

}  // namespace halvernp::sim
