#pragma once
#include <QTcpServer>

namespace kestra::test {

// A port on 127.0.0.1 that nothing listens on at the moment of asking.
inline int free_port()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace kestra::test
