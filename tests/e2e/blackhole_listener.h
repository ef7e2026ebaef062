#pragma once
#include <vector>

namespace kestra::test {

// A listener on 127.0.0.1 that never accepts. With drop_attempts its accept queue is filled
// first, so the kernel drops every further connection attempt unanswered; without, the kernel
// completes the handshake and nobody ever reads what the client sends.
class blackhole_listener {
public:
    explicit blackhole_listener(bool drop_attempts);
    ~blackhole_listener();
    blackhole_listener(const blackhole_listener&) = delete;
    blackhole_listener& operator=(const blackhole_listener&) = delete;
    // 0 when the listener could not be set up.
    int port() const { return port_; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> fillers_;
};

} // namespace kestra::test
