#pragma once
#include "platform/line_read_pacer.h"
#include "platform/serial_port.h"
#include <QPointer>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTimer>
#include <functional>
#include <memory>

namespace kestra {

// Maps a port number to the device to open (see com_port_map.h).
using device_resolver = std::function<QString(int port_number)>;

// The serial port on QSerialPort: readyRead is "data received", bytesWritten with nothing left
// is "transmit empty" (RTS goes off then), errors become unknown_error events. A device that
// goes away while open (adapter pulled, simulator ended) is closed on the first error, since
// Qt would otherwise repeat the error in a tight loop.
//
// Closing keeps the line's settings: restoring the ones found at open (9600 baud on a fresh
// tty), as QSerialPort does, would change the speed under bytes still on their way out. A write on a closed port
// opens it, and the port counts as closed again at once but really closes only after the wire
// time of what was written.
//
// Received bytes are gathered and read on the pacer's tick (line_read_pacer): the first bytes
// after a silence wake the port, after that a busy line is read once per tick and "data
// received" comes once per tick with everything gathered. Lines of one station share a pacer so
// they are read on the same wake-up; without one the port has its own.
class qt_serial_port final : public serial_port, private paced_reader {
    Q_OBJECT
public:
    explicit qt_serial_port(device_resolver resolver, line_read_pacer* pacer = nullptr, QObject* parent = nullptr);
    ~qt_serial_port() override;

    void configure(int port_number, const QString& settings) override;
    int open(int port_number, const QString& settings) override;
    void close() override;
    bool is_open() const override;
    void write_text(const QByteArray& bytes) override;
    QByteArray read_all() override;
    void set_rts(bool on) override;
    QString error_text() const override { return error_text_; }
    int port_number() const override { return port_number_; }

    // The wait before the device of a write on a closed port is closed, while it runs; else -1.
    int close_after_write_ms() const;
    // The end of that wait (normally from its timer): the device closes now.
    void close_after_write_tick();

private:
    bool open_configured();
    void close_keeping_settings();
    bool switch_rts(bool on);
    void on_ready_read();
    bool read_gathered() override;
    // QSerialPort's own reading, paused while the pacer reads the line.
    void set_woken_by_arrival(bool on);
    void on_error(QSerialPort::SerialPortError error);
    void on_bytes_written();
    QString describe() const;

    device_resolver resolver_;
    std::unique_ptr<line_read_pacer> own_pacer_;
    line_read_pacer* pacer_;
    QSerialPort port_;
    // QSerialPort's read notifier of the open device (Qt deletes it at close).
    QPointer<QSocketNotifier> arrival_;
    QByteArray gathered_;
    QTimer close_timer_;
    int port_number_ = 0;
    QString settings_;
    QString device_;
    QString error_text_;
    // The open reports its own failures, step by step.
    bool opening_ = false;
    // A device without modem lines (a pseudo-terminal) refuses this step, and that is no failure.
    bool in_modem_line_step_ = false;
    // Open only until the bytes of a write on the closed port are on the wire.
    bool write_only_ = false;
    qint64 write_only_bytes_ = 0;
};

// Applies a settings text "baud,parity,data,stop" to a port; false when it cannot be read.
bool apply_serial_settings(QSerialPort& port, const QString& settings);

} // namespace kestra
