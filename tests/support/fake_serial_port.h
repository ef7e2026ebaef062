#pragma once
#include "platform/serial_port.h"
#include <QByteArrayList>

namespace kestra::test {

// A serial port without a device: the test puts bytes in, reads what was written, makes it fail
// to open, reports events and unplugs it.
class fake_serial_port final : public serial_port {
    Q_OBJECT
public:
    using serial_port::serial_port;

    void configure(int port_number, const QString& settings) override;
    int open(int port_number, const QString& settings) override;
    void close() override;
    bool is_open() const override { return open_; }
    void write_text(const QByteArray& bytes) override;
    QByteArray read_all() override;
    void set_rts(bool on) override { rts = on; ++rts_calls; }
    QString error_text() const override { return error; }
    int port_number() const override { return number_; }

    // Bytes arrive on the line: one data-received event for the whole chunk.
    void receive(const QByteArray& bytes);
    // The transmit buffer ran empty.
    void transmit_done() { emit comm_event(serial_event::transmit_empty); }
    void report(int code) { emit comm_event(code); }
    // The device goes away: the port closes itself and says so.
    void unplug();

    bool fail_open = false;
    QString error = QStringLiteral("Input/output error");
    QString settings;
    QByteArray written;          // everything written, in order
    QByteArrayList writes;       // one entry per write_text
    QList<bool> open_at_write;   // whether the port was open during each write
    int open_calls = 0;
    int close_calls = 0;
    int rts_calls = 0;
    bool rts = true;

private:
    bool open_ = false;
    int number_ = 0;
    QByteArray input_;
};

} // namespace kestra::test
