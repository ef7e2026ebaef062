#pragma once

namespace kestra {

// The ports and timers that starting and stopping a channel switches. The station implements
// it with its serial ports and QTimers; tests record the calls.
class channel_hardware {
public:
    virtual ~channel_hardware() = default;
    // 0 when every step of opening succeeded, 1 otherwise.
    virtual int open_port(int i) = 0;
    virtual void close_port(int i) = 0;
    virtual void arm_watchdog(int i) = 0;
    virtual void disarm_watchdog(int i) = 0;
    virtual void prepare_poll_timer(int i) = 0;
    virtual void stop_poll_timer(int i) = 0;
    virtual void start_chart_timer() = 0;
    virtual void stop_chart_timer() = 0;
};

} // namespace kestra
