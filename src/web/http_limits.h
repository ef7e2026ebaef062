#pragma once
#include <QtGlobal>

namespace kestra {

// What one connection to the browser view may cost the station. Every figure bounds memory or
// time a client alone decides; the reader of http_connection enforces them before any handler
// sees a request.
struct http_limits {
    static constexpr qsizetype request_line_bytes = 8 * 1024;
    static constexpr qsizetype header_bytes = 16 * 1024;
    static constexpr qsizetype body_bytes = 4 * 1024;
    // Request line, headers and body together: what the socket buffers at most before it stops
    // reading from the network.
    static constexpr qsizetype read_buffer_bytes = request_line_bytes + header_bytes + body_bytes + 4 * 1024;
    static constexpr qint64 request_ms = 10 * 1000;
    static constexpr qint64 keep_alive_idle_ms = 60 * 1000;
    // Unsent answer bytes: above pause the next request waits, above drop the client is cut off.
    static constexpr qint64 pause_unsent_bytes = 256 * 1024;
    static constexpr qint64 drop_unsent_bytes = 1024 * 1024;
    // A download that moves nothing for this long ends.
    static constexpr qint64 stalled_download_ms = 30 * 1000;
};

} // namespace kestra
