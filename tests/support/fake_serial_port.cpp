/*
 * Implements the test serial port. open and close keep call counts and an open flag. Writes are
 * recorded unless the port is closed and could not be opened. receive and unplug pass bytes and
 * events in only while the port is open.
 */
#include "support/fake_serial_port.h"

namespace kestra::test {

void fake_serial_port::configure(int port_number, const QString& s)
{
    number_ = port_number;
    settings = s;
}

int fake_serial_port::open(int port_number, const QString& s)
{
    close();
    configure(port_number, s);
    ++open_calls;
    // A port number of zero or less fails like fail_open, returning 1; 0 means opened.
    if (fail_open || port_number <= 0)
        return 1;
    open_ = true;
    input_.clear();
    return 0;
}

void fake_serial_port::close()
{
    if (open_)
        ++close_calls;
    open_ = false;
}

void fake_serial_port::write_text(const QByteArray& bytes)
{
    // A closed port with a usable number still records the write, with false in open_at_write, so
    // tests see writes made while closed.
    if (!open_ && (fail_open || number_ <= 0))
        return;
    open_at_write.append(open_);
    written += bytes;
    writes.append(bytes);
}

QByteArray fake_serial_port::read_all()
{
    if (!open_)
        return {};
    QByteArray out;
    // Swapping hands over all buffered input and leaves the buffer empty for the next chunk.
    out.swap(input_);
    return out;
}

void fake_serial_port::receive(const QByteArray& bytes)
{
    if (!open_)
        return;
    input_ += bytes;
    emit comm_event(serial_event::data_received);
}

void fake_serial_port::unplug()
{
    if (!open_)
        return;
    open_ = false;
    emit comm_event(serial_event::unknown_error);
    emit device_lost();
}

} // namespace kestra::test
