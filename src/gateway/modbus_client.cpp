/*
 * Drives one Modbus TCP connection through connect, request and answer. start_connect opens the
 * socket and starts the connect limit; socket signals or the limit end the attempt in
 * finish_connect, which locks after repeated failures and, for an automatic connect, arms the
 * reconnection timer. A read or write is framed with the next transaction number, sent and watched
 * by the 1 ms time-out timer. Incoming bytes pass through the assembler to on_answer, which
 * matches the transaction before a read fills the viewer or a write is confirmed. end_request is
 * the shared exit that clears the request and stops the time-out.
 */
#include "gateway/modbus_client.h"
#include "gateway/gateway_status.h"
#include "gateway/register_viewer.h"
#include "platform/trace.h"
#include <algorithm>

namespace kestra {

namespace {

// Fixed texts for the status box; the gateway's trace mirror writes a line only when the text
// changes, so repeated outcomes reuse these same strings.
const QString text_connected = QStringLiteral("Connected");
const QString text_disconnected = QStringLiteral("Disconnected");
const QString text_locked = QStringLiteral("Connection locked");
const QString text_write_refused = QStringLiteral("Error writting registers");
const QString text_time_out = QStringLiteral("Modbus Time Out");
const QString text_request_refused = QStringLiteral("Request refused: another request is waiting");

} // namespace

modbus_client::modbus_client(gateway_status& status, register_viewer& viewer, target_source target,
                             tick_timer::mode timers, QObject* parent)
    : QObject(parent),
      status_(status),
      viewer_(viewer),
      target_(std::move(target)),
      socket_(this),
      timeout_timer_(this, timeout_tick_ms, [this] { modbus_timeout_tick(); }, timers),
      reconnect_timer_(this, reconnect_interval_ms, [this] { reconnect_tick(); }, timers),
      connect_limit_(this, connect_limit_ms, [this] { connect_limit_tick(); }, timers, true)
{
    // Bounds how much unread data the socket holds, so each readAll handed to the assembler stays
    // within 64 KiB.
    socket_.setReadBufferSize(socket_read_buffer_bytes);
    connect(&socket_, &QTcpSocket::connected, this, [this] {
        // Only a connect this client still waits for counts: once drop_connection or a failure has
        // left connecting, a late connected signal changes nothing.
        if (connect_pending())
            finish_connect(true);
    });
    connect(&socket_, &QTcpSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        // A refused or unresolvable connect ends here at once; waiting out the limit would
        // only delay the same result.
        if (connect_pending() && state == QAbstractSocket::UnconnectedState)
            finish_connect(false);
    });
    connect(&socket_, &QTcpSocket::bytesWritten, this, [this](qint64) {
        // The request is marked sent once the socket has nothing left to write; on_answer drops
        // answers that come before this, since they cannot belong to it.
        if (request_ && socket_.bytesToWrite() == 0)
            request_->send_complete = true;
    });
    connect(&socket_, &QTcpSocket::readyRead, this, &modbus_client::on_ready_read);
}

modbus_client::~modbus_client()
{
    // The socket aborts an open connection as it goes and reports it; by then the timers it
    // would touch are gone.
    QObject::disconnect(&socket_, nullptr, this, nullptr);
}

int modbus_client::socket_state() const
{
    // Maps Qt's socket states to the numeric codes the status text and callers compare with, 7
    // meaning connected and 0 closed; an unlisted state reads as 0.
    switch (socket_.state()) {
    case QAbstractSocket::UnconnectedState: return 0;
    case QAbstractSocket::BoundState: return 1;
    case QAbstractSocket::ListeningState: return 2;
    case QAbstractSocket::HostLookupState: return 4;
    case QAbstractSocket::ConnectingState: return 6;
    case QAbstractSocket::ConnectedState: return 7;
    case QAbstractSocket::ClosingState: return 8;
    }
    return 0;
}

void modbus_client::TCP_connect(uint8_t mode)
{
    start_connect(mode, false);
}

void modbus_client::auto_connect()
{
    // Mode 1 as the Connect button uses it, but marked automatic so that a failure arms the
    // reconnection timer.
    start_connect(1, true);
}

void modbus_client::start_connect(uint8_t mode, bool automatic)
{
    if (mode != 1)
        return;
    // Already connected is a silent no-op: no status text and no new attempt.
    if (socket_state() == 7)
        return;
    // While locked after failures_before_lock failures nothing is tried; an automatic connect
    // still arms the reconnection timer, whose tick lifts the lock and tries again.
    if (locked_) {
        status_.show(text_locked, status_yellow);
        if (automatic)
            reconnect_timer_.switch_on();
        return;
    }
    // A connect still under way is replaced by this one without a result of its own.
    drop_connection();
    // A new connection starts a new byte stream and a transaction count at 0, so a leftover
    // partial answer cannot be joined to the new stream's bytes.
    assembler_.reset();
    next_transaction_ = 0;

    // Address and port are read from the fields only now, so a change typed since the last connect
    // is the one used.
    const modbus_target target = target_();
    connect_address_ = target.address;
    // The state is connecting before connectToHost, so an Unconnected state the socket reports for
    // this attempt, whenever it comes, is taken as its failure.
    state_ = link_state::connecting;
    connect_automatic_ = automatic;
    // The 500 ms limit starts with the attempt; connect_limit_tick fails it if the socket has
    // neither connected nor given up by then.
    connect_limit_.restart();
    socket_.connectToHost(target.address, target.port);
}

void modbus_client::finish_connect(bool success)
{
    connect_limit_.switch_off();
    // Success clears a latched time-out, which lets writes through again, and stops the
    // reconnection timer; the failure count is left as it is.
    if (success) {
        state_ = link_state::connected;
        status_.show(text_connected, status_green);
        timeout_latched_ = false;
        reconnect_timer_.switch_off();
        return;
    }
    // The state is read for the text first; then the attempt is aborted so that a connection
    // completing later cannot leave an open socket the client believes closed.
    const int state = socket_state();
    state_ = link_state::disconnected;
    socket_.abort();
    status_.show(QStringLiteral("Can't connect to ") + connect_address_ + QStringLiteral("  State: ") + QString::number(state),
                 status_red);
    // Example: the third counted failure takes failcount_ from 2 to 3, locks the client and
    // restarts the count at 0, so start_connect then only shows Connection locked.
    if (++failcount_ >= failures_before_lock) {
        locked_ = true;
        failcount_ = 0;
    }
    // Only a connect nobody watches retries on its own; a failed button connect just shows the
    // text.
    if (connect_automatic_)
        reconnect_timer_.switch_on();
}

void modbus_client::connect_limit_tick()
{
    if (connect_pending())
        finish_connect(false);
}

void modbus_client::TCP_disconnect()
{
    // Drops the request and any connect under way before the text, so no later answer or connect
    // result replaces Disconnected.
    drop_connection();
    state_ = link_state::disconnected;
    status_.show(text_disconnected, status_red);
}

void modbus_client::disconnect_command()
{
    TCP_disconnect();
    // The lock is lifted after disconnecting, so the next Connect is tried at once.
    locked_ = false;
}

void modbus_client::reset_connection()
{
    // Unlike TCP_connect alone, this gets past a lock.
    locked_ = false;
    status_.show(QStringLiteral("TCP IP connection reset!"), status_green);
    TCP_connect(1);
}

void modbus_client::reconnect_tick()
{
    // A tick that comes while the timer is off does nothing. The connect below is not automatic,
    // so only a successful connect switches this timer off; a failure leaves it as it is.
    if (!reconnect_timer_.is_on())
        return;
    locked_ = false;
    status_.show(QStringLiteral("TCP IP connection auto reset!"), status_green);
    TCP_connect(1);
}

void modbus_client::close_socket()
{
    // Quiet counterpart of TCP_disconnect: state_ keeps its connected or disconnected value, and
    // only a pending connect is reset.
    drop_connection();
}

void modbus_client::drop_connection()
{
    end_request();
    // A connect under way is abandoned here without finish_connect, so it shows no text and adds
    // no failure.
    if (connect_pending()) {
        connect_limit_.switch_off();
        state_ = link_state::disconnected;
    }
    // Aborted rather than closed gracefully: the state is 0 at once, nothing to wait for.
    if (socket_state() != 0)
        socket_.abort();
}

void modbus_client::end_request()
{
    // Resetting ticks_ and stopping the timer here keeps the time-out count from carrying over
    // into the next request.
    request_.reset();
    ticks_ = 0;
    timeout_timer_.switch_off();
}

bool modbus_client::refuse_while_waiting()
{
    if (!request_)
        return false;
    // Yellow: the earlier request is unharmed and keeps waiting; only the new one is lost.
    status_.show(text_request_refused, status_yellow);
    return true;
}

void modbus_client::send(request_kind kind, const QByteArray& request)
{
    // The frame was built with next_transaction_, and the stored number is that same value before
    // the increment, so the answer's transaction matches; the uint16_t wraps from 65535 to 0.
    request_ = outstanding_request{kind, next_transaction_++};
    socket_.write(request);
    ticks_ = 0;
    timeout_timer_.switch_on();
}

void modbus_client::FC16MB_write(int32_t start, std::span<const int32_t> values)
{
    if (refuse_while_waiting())
        return;
    // A latched time-out refuses writes even on a connected socket until a connect succeeds; the
    // reconnection timer is armed so that one will be tried.
    if (timeout_latched_ || socket_state() != 7) {
        status_.show(text_write_refused, status_red);
        reconnect_timer_.switch_on();
        return;
    }
    const QByteArray request = fc16_request(start, values, next_transaction_);
    // Empty means the count is outside 1..123 or the registers pass address 65535; nothing is
    // sent, so no request waits.
    if (request.isEmpty()) {
        trace_line(QStringLiteral("modbus: write of ") + QString::number(values.size()) + QStringLiteral(" registers at ")
                   + QString::number(start) + QStringLiteral(" refused, outside the register space"));
        status_.show(text_write_refused, status_red);
        return;
    }
    send(request_kind::write, request);
}

void modbus_client::FC3MB_read(int32_t start, int count)
{
    if (refuse_while_waiting())
        return;
    // A read checks neither the connection nor the latch here; manual_read in the gateway checks
    // the socket state before it calls.
    const QByteArray request = fc3_request(start, count, next_transaction_);
    if (request.isEmpty()) {
        trace_line(QStringLiteral("modbus: read of ") + QString::number(count) + QStringLiteral(" registers at ")
                   + QString::number(start) + QStringLiteral(" refused, outside the register space"));
        // A refused read leaves the status box as it was; only the trace tells.
        return;
    }
    send(request_kind::read, request);
}

void modbus_client::modbus_timeout_tick()
{
    if (!request_)
        return;
    // With the 1 ms tick and timeout_ticks at 100, the 101st tick after sending ends the request,
    // about 0.1 s.
    if (++ticks_ <= timeout_ticks)
        return;
    end_request();
    status_.show(text_time_out, status_red);
    // The latch makes FC16MB_write refuse until finish_connect succeeds and clears it.
    timeout_latched_ = true;
    reconnect_timer_.switch_on();
    // A server that answered too late is dropped, so the reconnection's next connect finds a
    // closed socket, connects afresh and lifts the latch.
    if (socket_state() != 0)
        socket_.abort();
}

void modbus_client::on_ready_read()
{
    // One arrival is one piece of the stream: junk in it is dropped and traced once.
    assembler_.feed(socket_.readAll(), [this](const modbus_answer& a) { on_answer(a); });
}

void modbus_client::on_answer(const modbus_answer& answer)
{
    const QString dropped = QStringLiteral("modbus: answer to transaction ") + QString::number(answer.transaction)
                            + QStringLiteral(" dropped, ");
    // An answer whose request has already ended, for example by time-out, is dropped here.
    if (!request_) {
        trace_line(dropped + QStringLiteral("no request waits"));
        return;
    }
    // A mismatched or early answer leaves the waiting request and its time-out running.
    if (answer.transaction != request_->transaction || !request_->send_complete) {
        trace_line(dropped + QStringLiteral("transaction ") + QString::number(request_->transaction)
                   + (request_->send_complete ? QStringLiteral(" waits") : QStringLiteral(" is still being sent")));
        return;
    }
    if (request_->kind == request_kind::read)
        on_read_answer(answer);
    else
        on_write_answer(answer);
}

void modbus_client::on_read_answer(const modbus_answer& answer)
{
    // Words are taken before end_request; either way the request ends, so a refused read is not
    // waited on the way a refused write is.
    const auto words = read_answer_words(answer);
    end_request();
    if (!words) {
        // Marking from box 0 empties every viewer box, so no stale values stay next to the error.
        viewer_.mark_rest_empty(0);
        status_.show(QStringLiteral("Error reading registers"), status_red);
        return;
    }
    // Words beyond box_count are left out; boxes from n on are cleared, so a short answer leaves
    // no older values behind.
    const int n = static_cast<int>(std::min<size_t>(words->size(), register_viewer::box_count));
    for (int k = 0; k < n; ++k)
        viewer_.set_text(k, QString::number((*words)[static_cast<size_t>(k)]));
    status_.show(QStringLiteral("Registers read"), status_green);
    viewer_.mark_rest_empty(n);
}

void modbus_client::on_write_answer(const modbus_answer& answer)
{
    if (answer.function != fc_write_multiple_registers) {
        // The wait goes on: only the time-out ends a write the server refused.
        status_.show(QStringLiteral("Error writting registers feedback"), status_red);
        return;
    }
    end_request();
    status_.show(QStringLiteral("Registers written"), status_green);
}

} // namespace kestra
