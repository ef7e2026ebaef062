#include "platform/qt_serial_port.h"
#include "platform/trace.h"
#include <QStringList>

namespace kestra {

bool apply_serial_settings(QSerialPort& port, const QString& settings)
{
    const QStringList parts = settings.split(QLatin1Char(','));
    if (parts.size() != 4)
        return false;
    bool ok = false;
    const int baud = parts[0].trimmed().toInt(&ok);
    if (!ok || baud <= 0)
        return false;
    const QString parity = parts[1].trimmed().toLower();
    const int data = parts[2].trimmed().toInt(&ok);
    if (!ok || data < 5 || data > 8)
        return false;
    const QString stop = parts[3].trimmed();

    QSerialPort::Parity p = QSerialPort::NoParity;
    if (parity == QLatin1String("e"))
        p = QSerialPort::EvenParity;
    else if (parity == QLatin1String("o"))
        p = QSerialPort::OddParity;
    else if (parity == QLatin1String("m"))
        p = QSerialPort::MarkParity;
    else if (parity == QLatin1String("s"))
        p = QSerialPort::SpaceParity;
    else if (parity != QLatin1String("n"))
        return false;

    QSerialPort::StopBits s = QSerialPort::OneStop;
    if (stop == QLatin1String("2"))
        s = QSerialPort::TwoStop;
    else if (stop == QLatin1String("1.5"))
        s = QSerialPort::OneAndHalfStop;
    else if (stop != QLatin1String("1"))
        return false;

    bool all = port.setBaudRate(baud);
    all = port.setParity(p) && all;
    all = port.setDataBits(static_cast<QSerialPort::DataBits>(data)) && all;
    all = port.setStopBits(s) && all;
    all = port.setFlowControl(QSerialPort::NoFlowControl) && all;
    return all;
}

qt_serial_port::qt_serial_port(device_resolver resolver, QObject* parent)
    : serial_port(parent), resolver_(std::move(resolver))
{
    connect(&port_, &QSerialPort::readyRead, this, [this] { emit comm_event(serial_event::data_received); });
    connect(&port_, &QSerialPort::bytesWritten, this, &qt_serial_port::on_bytes_written);
    connect(&port_, &QSerialPort::errorOccurred, this, &qt_serial_port::on_error);
}

void qt_serial_port::configure(int port_number, const QString& settings)
{
    port_number_ = port_number;
    settings_ = settings;
}

QString qt_serial_port::describe() const
{
    return QStringLiteral("COM") + QString::number(port_number_) + QStringLiteral(" (") + device_ + QLatin1Char(')');
}

int qt_serial_port::open(int port_number, const QString& settings)
{
    close();
    configure(port_number, settings);
    return open_configured() ? 0 : 1;
}

bool qt_serial_port::open_configured()
{
    if (port_number_ <= 0) {
        trace_line(QStringLiteral("serial port: no port number configured (COM") + QString::number(port_number_) + QLatin1Char(')'));
        return false;
    }
    device_ = resolver_(port_number_);
    port_.setPortName(device_);
    if (!port_.open(QIODevice::ReadWrite)) {
        trace_line(QStringLiteral("serial port ") + describe() + QStringLiteral(": cannot open: ") + port_.errorString());
        port_.clearError();
        return false;
    }
    bool ok = apply_serial_settings(port_, settings_);
    if (!ok)
        trace_line(QStringLiteral("serial port ") + describe() + QStringLiteral(": cannot apply settings ") + settings_);
    // Pending input belongs to an earlier session of the line.
    port_.clear(QSerialPort::Input);
    set_rts(false);
    port_.clearError();
    if (!ok) {
        port_.close();
        return false;
    }
    return true;
}

void qt_serial_port::close()
{
    if (port_.isOpen())
        port_.close();
    port_.clearError();
}

bool qt_serial_port::is_open() const { return port_.isOpen(); }

void qt_serial_port::write_text(const QByteArray& bytes)
{
    const bool was_open = port_.isOpen();
    if (!was_open && !open_configured())
        return;
    port_.write(bytes);
    if (!was_open) {
        // Hand the bytes to the driver before closing; close() would drop what Qt still holds.
        port_.flush();
        close();
    }
}

QByteArray qt_serial_port::read_all() { return port_.isOpen() ? port_.readAll() : QByteArray(); }

void qt_serial_port::set_rts(bool on)
{
    if (!port_.isOpen())
        return;
    // A pseudo-terminal has no modem lines: failing here is no failure of the port.
    if (!port_.setRequestToSend(on))
        port_.clearError();
}

void qt_serial_port::on_bytes_written()
{
    if (port_.bytesToWrite() == 0) {
        set_rts(false);
        emit comm_event(serial_event::transmit_empty);
    }
}

void qt_serial_port::on_error(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::NoError:
    case QSerialPort::TimeoutError:
    // Open failures are reported by open_configured; modem-line calls on a line without modem
    // lines (a pseudo-terminal) are no failure of the port.
    case QSerialPort::DeviceNotFoundError:
    case QSerialPort::PermissionError:
    case QSerialPort::OpenError:
    case QSerialPort::UnsupportedOperationError:
    case QSerialPort::NotOpenError:
        return;
    default:
        break;
    }
    if (!port_.isOpen())
        return;
    error_text_ = port_.errorString();
    if (error == QSerialPort::ReadError || error == QSerialPort::ResourceError) {
        // The device is gone (EIO): Qt would repeat the error in a tight loop until closed.
        trace_line(QStringLiteral("serial port ") + describe() + QStringLiteral(": device lost (") + error_text_
                   + QStringLiteral("), port closed"));
        close();
        emit comm_event(serial_event::unknown_error);
        emit device_lost();
        return;
    }
    port_.clearError();
    emit comm_event(serial_event::unknown_error);
}

} // namespace kestra
