#pragma once
#include "gateway/modbus_frames.h"
#include "gateway/tick_timer.h"
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <array>
#include <cstdint>
#include <functional>

namespace kestra {

class gateway_status;
class register_viewer;

// Where to connect: the address text and the port as the setup fields show them at the moment
// of connecting.
struct modbus_target {
    QString address;
    uint16_t port = 0;
};

// The Modbus TCP client toward the plant controller: function 16 writes for the register image
// and function 3 reads for the register viewer. The waits of the station's design are states
// here: a connect is pending until the socket connects, fails or the 0.5 s limit passes; a
// write is waiting until the send is complete and acknowledged, or the response time-out
// latches. Every outcome is shown in the status box.
class modbus_client : public QObject {
    Q_OBJECT
public:
    static constexpr int connect_limit_ms = 500;
    static constexpr int timeout_tick_ms = 1;
    static constexpr int timeout_ticks = 100;          // the time-out comes on the tick after these
    static constexpr int reconnect_interval_ms = 40000;
    static constexpr int failures_before_lock = 3;
    static constexpr qint64 socket_read_buffer_bytes = 64 * 1024;
    static constexpr int register_array_size = 256;

    using target_source = std::function<modbus_target()>;

    modbus_client(gateway_status& status, register_viewer& viewer, target_source target,
                  tick_timer::mode timers = tick_timer::mode::qt_timer, QObject* parent = nullptr);
    ~modbus_client() override;

    // The "Connect" button and every other connect; a mode other than 1 does nothing.
    void TCP_connect(uint8_t mode);
    // A connect nobody watches (start-up, "Save parameters"): when it does not connect, the
    // reconnection timer is switched on so a server that comes up later is found.
    void auto_connect();
    void TCP_disconnect();
    // The "Disconnect" button: disconnect and lift the lock.
    void disconnect_command();
    // "Reset connection": lift the lock, say so, connect.
    void reset_connection();
    // Closes the socket without any text ("Save parameters" before it writes the new address).
    void close_socket();

    // Writes MB_regs[0..count-1] from start.
    void FC16MB_write(int32_t start, int16_t count);
    // Reads count registers from start into the register viewer.
    void FC3MB_read(int32_t start, int count);

    // Timer ticks: the response time-out (1 ms), the reconnection (40 s) and the connect limit.
    void modbus_timeout_tick();
    void reconnect_tick();
    void connect_limit_tick();

    // 0 closed, 4 looking up the host, 6 connecting, 7 connected, 8 closing.
    int socket_state() const;
    // A write is still waiting for its send to complete and its acknowledgement.
    bool write_waiting() const { return write_waiting_; }
    bool connect_pending() const { return connect_pending_; }

    std::array<int32_t, register_array_size>& MB_regs() { return regs_; }

    bool TCP_connected() const { return connected_; }
    bool TCP_locked() const { return locked_; }
    int16_t TCP_failcount() const { return failcount_; }
    bool MB_timeout() const { return timeout_latched_; }
    int16_t MB_ticks() const { return ticks_; }
    bool timeout_timer_on() const { return timeout_timer_.is_on(); }
    bool reconnect_timer_on() const { return reconnect_timer_.is_on(); }

private:
    void start_connect(uint8_t mode, bool automatic);
    void finish_connect(bool success);
    // A request sent on an earlier connection can never be answered on a new one.
    void forget_request();
    void end_write_wait_if_done();
    void on_ready_read();
    void on_answer(const modbus_answer& answer);
    void on_read_answer(const modbus_answer& answer);
    void on_write_answer(const modbus_answer& answer);
    void stop_timeout();
    void send(const QByteArray& request);

    gateway_status& status_;
    register_viewer& viewer_;
    target_source target_;
    QTcpSocket socket_;
    answer_assembler assembler_;
    tick_timer timeout_timer_;
    tick_timer reconnect_timer_;
    tick_timer connect_limit_;

    std::array<int32_t, register_array_size> regs_{};
    QString connect_address_;
    bool connected_ = false;
    bool locked_ = false;
    int16_t failcount_ = 0;
    bool timeout_latched_ = false;
    int16_t ticks_ = 0;
    bool read_pending_ = false;
    bool write_pending_ = false;
    bool send_complete_ = false;
    bool awaiting_ = false;
    bool write_waiting_ = false;
    bool connect_pending_ = false;
    bool connect_automatic_ = false;
};

} // namespace kestra
