#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>

namespace kestra {

// Event codes of a serial port notification.
namespace serial_event {
inline constexpr int transmit_empty = 1;
inline constexpr int data_received = 2;
// 3..7 are line changes (CTS, DSR, CD, ring, end of file); 1001..1011 communication errors.
inline constexpr int unknown_error = 1012; // any other error; error_text() says which
} // namespace serial_event

// One serial line to an Evaluator. Carries only bytes; reports what happens as event codes.
class serial_port : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Sets the port number (n of "COM" + n) and the settings text ("38400,n,8,1") without
    // opening; a later write on the closed port uses them.
    virtual void configure(int port_number, const QString& settings) = 0;

    // Closes the port if open, configures it and opens it, discarding pending input. Returns 0
    // when every step succeeded, 1 otherwise (the cause is traced).
    virtual int open(int port_number, const QString& settings) = 0;
    virtual void close() = 0;
    virtual bool is_open() const = 0;

    // Queues the whole text; a closed port is opened for this one write and closed again.
    virtual void write_text(const QByteArray& bytes) = 0;

    // Everything received so far, in order.
    virtual QByteArray read_all() = 0;

    virtual void set_rts(bool on) = 0;

    // Description of the last communication error (for unknown_error events).
    virtual QString error_text() const = 0;

    virtual int port_number() const = 0;

signals:
    void comm_event(int code);
    // The device went away while open; the port has closed itself.
    void device_lost();
};

// The trace text of a serial event code, as the station has always written it.
QString serial_event_text(int code);

} // namespace kestra
