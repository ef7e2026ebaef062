/*
 * Tests scan_request, which decides whether a byte buffer holds a whole request, needs more bytes,
 * or must be refused with a status. A parameter table covers size limits, body length rules and
 * malformed heads. A second test reads the parts of a complete request from a buffer that runs on
 * into the next request.
 */
#include "web/http_request.h"
#include <gtest/gtest.h>

namespace kestra::test {
namespace {

struct scan_case {
    const char* name;
    QByteArray bytes;
    request_scan::outcome result;
    int status; // for refused
};

// Names a failing case by its name rather than dumping its bytes.
void PrintTo(const scan_case& c, std::ostream* os) { *os << c.name; }

class request_scans : public ::testing::TestWithParam<scan_case> {};

TEST_P(request_scans, end_as_the_limits_say)
{
    const scan_case& c = GetParam();
    const request_scan s = scan_request(c.bytes);
    EXPECT_EQ(s.result, c.result);
    if (c.result == request_scan::outcome::refused) {
        EXPECT_EQ(s.status, c.status) << s.reason.toStdString();
    }
}

// Ends after the Host line without the blank line, so cases append one to finish the head, or add
// headers first.
const QByteArray get = "GET /api/state HTTP/1.1\r\nHost: localhost\r\n";
using o = request_scan::outcome;

INSTANTIATE_TEST_SUITE_P(
    table, request_scans,
    ::testing::Values(
        scan_case{"whole_get", get + "\r\n", o::complete, 0},
        scan_case{"head_not_ended", get, o::incomplete, 0},
        scan_case{"line_not_ended", "GET /api/st", o::incomplete, 0},
        scan_case{"line_just_below_the_limit", "GET /" + QByteArray(8 * 1024 - 16, 'a'), o::incomplete, 0},
        scan_case{"endless_request_line", "GET /" + QByteArray(8 * 1024, 'a'), o::refused, 414},
        scan_case{"endless_headers", get + QByteArray("X-Pad: ").append(QByteArray(16 * 1024, 'a')), o::refused, 431},
        scan_case{"many_small_headers", get + QByteArray("X: y\r\n").repeated(3000), o::refused, 431},
        scan_case{"huge_announced_body", "POST /login HTTP/1.1\r\nHost: h\r\nContent-Length: 100000000000\r\n\r\n", o::refused, 413},
        scan_case{"length_past_64_bits", "POST /login HTTP/1.1\r\nHost: h\r\nContent-Length: 99999999999999999999999\r\n\r\n", o::refused, 413},
        scan_case{"body_over_4k", "POST /login HTTP/1.1\r\nHost: h\r\nContent-Length: 4097\r\n\r\n", o::refused, 413},
        scan_case{"body_of_4k_awaited", "POST /login HTTP/1.1\r\nHost: h\r\nContent-Length: 4096\r\n\r\nab", o::incomplete, 0},
        scan_case{"chunked_body", "POST /login HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n", o::refused, 400},
        scan_case{"two_lengths", "POST /login HTTP/1.1\r\nHost: h\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", o::refused, 400},
        scan_case{"signed_length", "POST /login HTTP/1.1\r\nHost: h\r\nContent-Length: +1\r\n\r\na", o::refused, 400},
        scan_case{"no_host", "GET / HTTP/1.1\r\n\r\n", o::refused, 400},
        scan_case{"http_1_0_without_host", "GET / HTTP/1.0\r\n\r\n", o::complete, 0},
        scan_case{"absolute_target", "GET http://evil/ HTTP/1.1\r\nHost: h\r\n\r\n", o::refused, 400},
        scan_case{"unknown_version", "GET / HTTP/2.0\r\nHost: h\r\n\r\n", o::refused, 400},
        scan_case{"folded_header", get + " folded\r\n\r\n", o::refused, 400},
        scan_case{"bare_lf_in_header", get + "X: a\nY: b\r\n\r\n", o::refused, 400},
        scan_case{"blank_in_header_name", get + "Content Length: 3\r\n\r\n", o::refused, 400}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(request_scan, a_whole_request_gives_its_parts_and_size_and_leaves_what_follows)
{
    // The leading blank line is skipped but counted in size, which stops at the end of the 5-byte
    // body and leaves the next request's bytes unread.
    const QByteArray first = "\r\nPOST /login?x=1 HTTP/1.1\r\nHost: st:8080\r\nContent-Length: 5\r\nConnection: close\r\n\r\nabcde";
    const request_scan s = scan_request(first + "GET / HTTP/1.1\r\n");
    ASSERT_EQ(s.result, request_scan::outcome::complete);
    EXPECT_EQ(s.size, first.size());
    EXPECT_EQ(s.request.method(), http_request::Method::Post);
    EXPECT_EQ(s.request.url().path(), QStringLiteral("/login"));
    EXPECT_EQ(s.request.query().queryItemValue(QStringLiteral("x")), QStringLiteral("1"));
    // Header names match regardless of case.
    EXPECT_EQ(s.request.value("HOST"), "st:8080");
    EXPECT_EQ(s.request.body(), "abcde");
    // Connection: close, or HTTP/1.0 by default, makes closes() true; a plain HTTP/1.1 request
    // keeps the connection.
    EXPECT_TRUE(s.request.closes());
    EXPECT_FALSE(scan_request(get + "\r\n").request.closes());
    EXPECT_TRUE(scan_request("GET / HTTP/1.0\r\n\r\n").request.closes());
}

} // namespace
} // namespace kestra::test
