#pragma once
#include "support/await_io.h"
#include <QTcpServer>
#include <QTcpSocket>
#include <QVector>

namespace kestra::test {

// A bare TCP peer on 127.0.0.1 that accepts and says nothing unless told: the server that
// never answers, answers in pieces or hangs up.
class raw_peer {
public:
    raw_peer() { server_.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return server_.serverPort(); }

    // Waits for the client's connection and that many bytes from it.
    bool await_request(qsizetype bytes)
    {
        return await_io([&] {
            while (server_.hasPendingConnections())
                peers_ << server_.nextPendingConnection();
            return !peers_.isEmpty() && peers_.last()->bytesAvailable() >= bytes;
        });
    }
    bool await_connection() { return await_request(0); }
    QByteArray take_request() { return peers_.last()->readAll(); }
    void send(const QByteArray& bytes)
    {
        peers_.last()->write(bytes);
        peers_.last()->flush();
    }
    void hang_up() { peers_.last()->abort(); }

private:
    QTcpServer server_;
    QVector<QTcpSocket*> peers_; // children of the server
};

} // namespace kestra::test
