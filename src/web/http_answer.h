#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>

class QTcpSocket;

namespace kestra {

using header_list = QList<QPair<QByteArray, QByteArray>>;

// The headers every answer of the browser view carries: its page runs only the station's own
// scripts, is never framed, sends no referrer, is not sniffed for another type nor kept in a
// cache; under TLS the browser is told to come back over TLS only.
QByteArray security_headers(bool tls);

// The status line and headers of an answer (without the blank line that ends them).
QByteArray answer_head(QTcpSocket* socket, int code, const QByteArray& type, const header_list& extra);

// A HEAD request is answered by its GET route with the same headers and no body; the socket
// carries the mark, since an answer may be written later (the log list, a download).
void mark_head_only(QTcpSocket* socket, bool head);
bool head_only(const QTcpSocket* socket);

// A whole answer with a body of known length (the body left out for a HEAD request).
void write_answer(QTcpSocket* socket, int code, const QByteArray& type, const QByteArray& body, const header_list& extra = {});

} // namespace kestra
