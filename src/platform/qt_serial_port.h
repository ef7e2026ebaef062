#pragma once
#include "platform/serial_port.h"
#include <QSerialPort>
#include <functional>

namespace kestra {

// Maps a port number to the device to open (see com_port_map.h).
using device_resolver = std::function<QString(int port_number)>;

// The serial port on QSerialPort: readyRead is "data received", bytesWritten with nothing left
// is "transmit empty" (RTS goes off then), errors become unknown_error events. A device that
// goes away while open (adapter pulled, simulator ended) is closed on the first error, since
// Qt would otherwise repeat the error in a tight loop.
class qt_serial_port final : public serial_port {
    Q_OBJECT
public:
    explicit qt_serial_port(device_resolver resolver, QObject* parent = nullptr);

    void configure(int port_number, const QString& settings) override;
    int open(int port_number, const QString& settings) override;
    void close() override;
    bool is_open() const override;
    void write_text(const QByteArray& bytes) override;
    QByteArray read_all() override;
    void set_rts(bool on) override;
    QString error_text() const override { return error_text_; }
    int port_number() const override { return port_number_; }

private:
    bool open_configured();
    void on_error(QSerialPort::SerialPortError error);
    void on_bytes_written();
    QString describe() const;

    device_resolver resolver_;
    QSerialPort port_;
    int port_number_ = 0;
    QString settings_;
    QString device_;
    QString error_text_;
};

// Applies a settings text "baud,parity,data,stop" to a port; false when it cannot be read.
bool apply_serial_settings(QSerialPort& port, const QString& settings);

} // namespace kestra
