/*
 * Parses one HTTP/1.x request from the front of a buffer without consuming it. scan_request checks
 * sizes first, then the request line, target, headers, Host and body length. It returns incomplete
 * (a default request_scan) while more bytes may finish the request, refused with a status and
 * reason, or complete with the request and its size.
 */
#include "web/http_request.h"
#include <algorithm>

namespace kestra {

namespace {

request_scan refuse(int status, const char* reason)
{
    request_scan s;
    s.result = request_scan::outcome::refused;
    s.status = status;
    s.reason = reason;
    return s;
}

http_request::Method method_of(const QByteArray& text)
{
    if (text == "GET")
        return http_request::Method::Get;
    if (text == "POST")
        return http_request::Method::Post;
    if (text == "HEAD")
        return http_request::Method::Head;
    return http_request::Method::Other;
}

bool is_token(QByteArrayView name)
{
    if (name.isEmpty())
        return false;
    // Control bytes, space, bytes from 127 up and the listed separators end a token; where char is
    // signed, bytes above 127 are negative and fail the first test.
    for (const char c : name)
        if (c <= ' ' || c >= 127 || c == ':' || c == '"' || c == '(' || c == ')' || c == ',' || c == '/' || c == ';' || c == '<'
            || c == '=' || c == '>' || c == '?' || c == '@' || c == '[' || c == '\\' || c == ']' || c == '{' || c == '}')
            return false;
    return true;
}

} // namespace

bool header_has_token(const QByteArray& list, const char* token)
{
    // "keep-alive, Upgrade" holds the token upgrade; parts compare whole, so "upgrades" does not
    // match.
    for (const QByteArray& part : list.split(','))
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QByteArray http_request::value(const QByteArray& name) const
{
    for (const auto& h : headers_)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

request_scan scan_request(const QByteArray& bytes)
{
    // A client may send an empty line between requests.
    qsizetype start = 0;
    // At most four empty lines are skipped; a fifth leaves an empty request line, which is refused
    // as malformed.
    while (bytes.mid(start, 2) == "\r\n" && start < 8)
        start += 2;
    const qsizetype line_end = bytes.indexOf("\r\n", start);
    // Without a CRLF yet, all bytes so far count, so a line past 8 KiB is refused before it ends.
    if ((line_end < 0 ? bytes.size() - start : line_end - start) > http_limits::request_line_bytes)
        return refuse(414, "request line too long");
    const qsizetype head_end = line_end < 0 ? -1 : bytes.indexOf("\r\n\r\n", line_end);
    // Header size runs from after the request line to the CRLF of the last header; with no blank
    // line yet, it is everything so far.
    const qsizetype header_size = line_end < 0 ? 0 : (head_end < 0 ? bytes.size() : head_end + 2) - (line_end + 2);
    if (header_size > http_limits::header_bytes)
        return refuse(431, "headers too large");
    if (head_end < 0)
        return {};

    const QList<QByteArray> parts = bytes.mid(start, line_end - start).split(' ');
    if (parts.size() != 3 || !is_token(parts[0]) || !parts[1].startsWith('/') || (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0"))
        return refuse(400, "malformed request line");
    request_scan scan;
    http_request& r = scan.request;
    r.method_text_ = parts[0];
    r.method_ = method_of(parts[0]);
    r.url_ = QUrl::fromEncoded(parts[1], QUrl::StrictMode);
    // Only an origin-form path passes; a target with a scheme or host is refused.
    if (!r.url_.isValid() || !r.url_.scheme().isEmpty() || !r.url_.host().isEmpty())
        return refuse(400, "malformed request target");

    // Each header line ends in CRLF; a bare CR or LF, a folded line or a name with blanks is how
    // requests are smuggled past a proxy that reads them otherwise.
    const QByteArray block = bytes.mid(line_end + 2, head_end - line_end);
    // The block ends with the last header's CRLF, so every line here has one; with no headers the
    // block is empty.
    for (qsizetype at = 0; at < block.size();) {
        const qsizetype end = block.indexOf("\r\n", at);
        const QByteArray line = block.mid(at, end - at);
        at = end + 2;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !is_token(QByteArrayView(line).first(colon)) || line.contains('\r') || line.contains('\n'))
            return refuse(400, "malformed header");
        r.headers_.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    if (parts[2] == "HTTP/1.1" && r.value("host").isEmpty())
        return refuse(400, "no Host header");
    if (!r.value("transfer-encoding").isEmpty())
        return refuse(400, "chunked request bodies are not accepted");
    qsizetype length = 0;
    bool length_seen = false;
    for (const auto& h : r.headers_) {
        if (h.first.compare("content-length", Qt::CaseInsensitive) != 0)
            continue;
        bool ok = false;
        const qlonglong n = h.second.toLongLong(&ok);
        // toLongLong alone would take a sign, as in "+5"; the digit test keeps plain decimal only.
        const bool digits = !h.second.isEmpty() && std::all_of(h.second.begin(), h.second.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits)
            return refuse(400, "malformed Content-Length");
        if (!ok || n > http_limits::body_bytes)
            return refuse(413, "body too large");
        if (length_seen && n != length)
            return refuse(400, "conflicting Content-Length");
        length = static_cast<qsizetype>(n);
        length_seen = true;
    }
    // Example: a blank line found at 100 and a length of 5 give 100 + 4 + 5 = 109 bytes.
    const qsizetype size = head_end + 4 + length;
    if (bytes.size() < size)
        return {};
    r.body_ = bytes.mid(head_end + 4, length);
    const QByteArray connection = r.value("connection");
    // HTTP/1.0 closes unless it asks for keep-alive; 1.1 closes only when it asks for close.
    r.closes_ = header_has_token(connection, "close") || (parts[2] == "HTTP/1.0" && !header_has_token(connection, "keep-alive"));
    scan.result = request_scan::outcome::complete;
    scan.size = size;
    return scan;
}

} // namespace kestra
