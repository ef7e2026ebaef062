#pragma once
#include <QByteArray>
#include <QHostAddress>

namespace kestra::test {

// A client as an attacker writes one: a bare non-blocking socket that sends what it is told and
// reads only when asked, so the station sees exactly the bytes and the silence of the test.
class raw_client {
public:
    // receive_buffer: SO_RCVBUF in bytes (0: the system's), small for a client that reads slowly.
    explicit raw_client(quint16 port, const QHostAddress& address = QHostAddress::LocalHost, int receive_buffer = 0);
    ~raw_client();
    raw_client(const raw_client&) = delete;
    raw_client& operator=(const raw_client&) = delete;

    bool connected() const { return fd_ >= 0; }
    // Sends what the socket takes now; the bytes taken, -1 once the station closed or reset.
    qint64 send_some(const QByteArray& bytes);
    // What arrived so far (kept), and whether the station closed the connection.
    const QByteArray& received();
    bool closed();
    // Closed, found without reading what waits: a client that never reads stays one.
    bool closed_unread();

private:
    void pull();

    int fd_ = -1;
    QByteArray received_;
    bool closed_ = false;
};

// The status code of the first answer in bytes, 0 when none.
int first_status(const QByteArray& bytes);

// Resident memory of this process in bytes.
qint64 resident_bytes();

} // namespace kestra::test
