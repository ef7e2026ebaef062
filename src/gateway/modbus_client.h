#pragma once
#include "gateway/modbus_frames.h"
#include "gateway/tick_timer.h"
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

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
// here: the connection is disconnected, connecting (until the socket connects, fails or the
// 0.5 s limit passes) or connected; at most one request is outstanding on it, from its sending
// until its answer, its time-out or the closing of the socket. A request made while another
// waits is refused. Every outcome is shown in the status box.
class modbus_client : public QObject {
    Q_OBJECT
public:
    static constexpr int connect_limit_ms = 500;
    static constexpr int timeout_tick_ms = 1;
    static constexpr int timeout_ticks = 100;          // the time-out comes on the tick after these
    static constexpr int reconnect_interval_ms = 40000;
    static constexpr int failures_before_lock = 3;
    static constexpr qint64 socket_read_buffer_bytes = 64 * 1024;

    // "Connected" is the outcome of the last connect: a socket the server or a time-out closed
    // since is found by the next write, which starts the reconnection.
    enum class link_state { disconnected, connecting, connected };
    enum class request_kind { read, write };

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

    // Writes values to the registers from start.
    void FC16MB_write(int32_t start, std::span<const int32_t> values);
    // Reads count registers from start into the register viewer.
    void FC3MB_read(int32_t start, int count);

    // Timer ticks: the response time-out (1 ms), the reconnection (40 s) and the connect limit.
    void modbus_timeout_tick();
    void reconnect_tick();
    void connect_limit_tick();

    // 0 closed, 4 looking up the host, 6 connecting, 7 connected, 8 closing.
    int socket_state() const;
    link_state state() const { return state_; }
    bool connect_pending() const { return state_ == link_state::connecting; }
    bool TCP_connected() const { return state_ == link_state::connected; }
    // A request of either kind waits for its answer; no other may be sent meanwhile.
    bool request_waiting() const { return request_.has_value(); }
    bool write_waiting() const { return request_ && request_->kind == request_kind::write; }

    bool TCP_locked() const { return locked_; }
    int16_t TCP_failcount() const { return failcount_; }
    bool MB_timeout() const { return timeout_latched_; }
    int16_t MB_ticks() const { return ticks_; }
    bool timeout_timer_on() const { return timeout_timer_.is_on(); }
    bool reconnect_timer_on() const { return reconnect_timer_.is_on(); }

private:
    // The request on the wire. Its answer carries its transaction and can only come once the
    // request has left completely.
    struct outstanding_request {
        request_kind kind;
        uint16_t transaction;
        bool send_complete = false;
    };

    void start_connect(uint8_t mode, bool automatic);
    void finish_connect(bool success);
    // Ends a connect under way and the outstanding request, and aborts the socket: a request
    // sent on this connection can never be answered on another.
    void drop_connection();
    // The one way out for a request: answered, timed out or its socket closed.
    void end_request();
    // True (with the text) when a request still waits.
    bool refuse_while_waiting();
    void send(request_kind kind, const QByteArray& request);
    void on_ready_read();
    void on_answer(const modbus_answer& answer);
    void on_read_answer(const modbus_answer& answer);
    void on_write_answer(const modbus_answer& answer);

    gateway_status& status_;
    register_viewer& viewer_;
    target_source target_;
    QTcpSocket socket_;
    answer_assembler assembler_;
    tick_timer timeout_timer_;
    tick_timer reconnect_timer_;
    tick_timer connect_limit_;

    QString connect_address_;
    link_state state_ = link_state::disconnected;
    bool connect_automatic_ = false;
    std::optional<outstanding_request> request_;
    uint16_t next_transaction_ = 0;
    bool locked_ = false;
    int16_t failcount_ = 0;
    bool timeout_latched_ = false;
    int16_t ticks_ = 0;
};

} // namespace kestra
