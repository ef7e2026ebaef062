#include "platform/qt_serial_port.h"
#include "platform/trace.h"
#include "platform/wire_time.h"
#include <QScopedValueRollback>
#include <QStringList>
#include <utility>
#ifdef Q_OS_UNIX
#include <termios.h>
#include <unistd.h>
#endif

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

qt_serial_port::qt_serial_port(device_resolver resolver, line_read_pacer* pacer, QObject* parent)
    : serial_port(parent),
      resolver_(std::move(resolver)),
      own_pacer_(pacer ? nullptr : std::make_unique<line_read_pacer>()),
      pacer_(pacer ? pacer : own_pacer_.get())
{
    close_timer_.setSingleShot(true);
    connect(&close_timer_, &QTimer::timeout, this, &qt_serial_port::close_after_write_tick);
    connect(&port_, &QSerialPort::readyRead, this, &qt_serial_port::on_ready_read);
    connect(&port_, &QSerialPort::bytesWritten, this, &qt_serial_port::on_bytes_written);
    connect(&port_, &QSerialPort::errorOccurred, this, &qt_serial_port::on_error);
}

qt_serial_port::~qt_serial_port() { pacer_->withdraw(this); }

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
    const QScopedValueRollback<bool> opening(opening_, true);
    if (!port_.open(QIODevice::ReadWrite)) {
        trace_line(QStringLiteral("serial port ") + describe() + QStringLiteral(": cannot open: ") + port_.errorString());
        port_.clearError();
        return false;
    }
    const auto failed = [this](const QString& step) {
        trace_line(QStringLiteral("serial port ") + describe() + QStringLiteral(": ") + step);
        port_.clearError();
        port_.close();
        return false;
    };
    if (!apply_serial_settings(port_, settings_))
        return failed(QStringLiteral("cannot apply settings ") + settings_);
    // Pending input belongs to an earlier session of the line.
    if (!port_.clear(QSerialPort::Input))
        return failed(QStringLiteral("cannot discard pending input: ") + port_.errorString());
    if (!switch_rts(false))
        return failed(QStringLiteral("cannot switch RTS off: ") + port_.errorString());
    port_.clearError();
    // The notifier QSerialPort reads by; the pacer takes over once bytes come.
    arrival_ = nullptr;
    for (QSocketNotifier* n : port_.findChildren<QSocketNotifier*>())
        if (n->type() == QSocketNotifier::Read && n->socket() == port_.handle() && n->isEnabled())
            arrival_ = n;
    return true;
}

void qt_serial_port::close()
{
    close_timer_.stop();
    pacer_->withdraw(this);
    gathered_.clear();
    arrival_ = nullptr;
    write_only_ = false;
    write_only_bytes_ = 0;
    if (port_.isOpen())
        close_keeping_settings();
    port_.clearError();
}

void qt_serial_port::close_keeping_settings()
{
#ifdef Q_OS_UNIX
    // QSerialPort puts back the settings the device had before it was opened, and Qt 6 offers no
    // switch for that: a second descriptor outlives its close and sets the line's own settings
    // again at once, so the device keeps them (a serial driver remembers them for the next open).
    const int fd = ::dup(static_cast<int>(port_.handle()));
    termios line{};
    const bool known = fd >= 0 && ::tcgetattr(fd, &line) == 0;
    port_.close();
    if (known)
        ::tcsetattr(fd, TCSANOW, &line);
    if (fd >= 0)
        ::close(fd);
#else
    port_.close();
#endif
}

bool qt_serial_port::is_open() const { return port_.isOpen() && !write_only_; }

void qt_serial_port::write_text(const QByteArray& bytes)
{
    if (!port_.isOpen()) {
        if (!open_configured())
            return;
        write_only_ = true;
        write_only_bytes_ = 0;
    }
    port_.write(bytes);
    if (!write_only_)
        return;
    // The bytes go to the driver now; the device closes once they are on the wire.
    port_.flush();
    write_only_bytes_ += bytes.size();
    close_timer_.start(close_delay_ms(write_only_bytes_, settings_));
}

int qt_serial_port::close_after_write_ms() const { return close_timer_.isActive() ? close_timer_.interval() : -1; }

void qt_serial_port::close_after_write_tick()
{
    if (write_only_)
        close();
}

QByteArray qt_serial_port::read_all() { return is_open() ? std::exchange(gathered_, {}) : QByteArray(); }

void qt_serial_port::set_rts(bool on)
{
    if (port_.isOpen())
        switch_rts(on);
}

bool qt_serial_port::switch_rts(bool on)
{
    const QScopedValueRollback<bool> modem_step(in_modem_line_step_, true);
    if (port_.setRequestToSend(on))
        return true;
    if (port_.error() != QSerialPort::UnsupportedOperationError)
        return false;
    port_.clearError();
    return true;
}

void qt_serial_port::on_ready_read()
{
    // A port open for a write alone is not listened to.
    if (write_only_) {
        port_.readAll();
        return;
    }
    // Taken first: reading from QSerialPort switches its notifier on again.
    gathered_ += port_.readAll();
    set_woken_by_arrival(false);
    pacer_->request(this);
}

bool qt_serial_port::read_gathered()
{
    if (!port_.isOpen() || write_only_)
        return false;
    bool more = false;
#ifdef Q_OS_UNIX
    // One read per tick: what a tick gathers at 38400 baud (about 77 bytes) fits many times over.
    char bytes[4096];
    const ssize_t n = ::read(static_cast<int>(port_.handle()), bytes, sizeof bytes);
    if (n > 0)
        gathered_.append(bytes, n);
    // Nothing there, or an error: QSerialPort listens again and reports an error itself.
    more = n > 0;
#endif
    if (!more)
        set_woken_by_arrival(true);
    if (!gathered_.isEmpty())
        emit comm_event(serial_event::data_received);
    return more && is_open();
}

void qt_serial_port::set_woken_by_arrival(bool on)
{
    if (arrival_)
        arrival_->setEnabled(on);
}

void qt_serial_port::on_bytes_written()
{
    if (write_only_ || port_.bytesToWrite() != 0)
        return;
    set_rts(false);
    emit comm_event(serial_event::transmit_empty);
}

void qt_serial_port::on_error(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::NoError:
    case QSerialPort::TimeoutError:
    // Open failures are reported by open_configured.
    case QSerialPort::DeviceNotFoundError:
    case QSerialPort::PermissionError:
    case QSerialPort::OpenError:
    case QSerialPort::NotOpenError:
        return;
    case QSerialPort::UnsupportedOperationError:
        if (in_modem_line_step_)
            return;
        break;
    default:
        break;
    }
    if (!port_.isOpen() || opening_)
        return;
    error_text_ = port_.errorString();
    if (write_only_) {
        // Nobody listens to a port that counts as closed: the write is lost with the device.
        trace_line(QStringLiteral("serial port ") + describe() + QStringLiteral(": ") + error_text_
                   + QStringLiteral(" while sending, port closed"));
        close();
        return;
    }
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
