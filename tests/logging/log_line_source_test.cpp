#include "logging/log_line_source.h"
#include <QBuffer>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace kestra;

namespace {

struct source_result {
    std::vector<std::string> lines; // "<too long>" for a line passed over
    std::vector<bool> unterminated;
    int64_t consumed = 0;
};

source_result lines_of(QByteArray bytes, size_t max_line, size_t chunk)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    log_line_source source(buffer, max_line, chunk);
    source_result out;
    std::string_view line;
    while (source.next(line)) {
        out.lines.push_back(source.last_too_long() ? std::string("<too long>") : std::string(line));
        out.unterminated.push_back(source.last_unterminated());
        EXPECT_EQ(source.line_number(), int64_t(out.lines.size()));
    }
    out.consumed = source.consumed();
    return out;
}

// Every split of the input over the buffer gives the same lines: a line end that falls on a
// chunk border, a CR in one chunk and its LF in the next, a long line dropped across chunks.
TEST(log_line_source, lines_are_the_same_whatever_the_chunk_size)
{
    const QByteArray bytes = QByteArray("first\r\n\r\nthird line\n") + QByteArray(50, 'x') + "\r\nafter long\r\n"
        + QByteArray(40, 'y') + "\r\nlast without end";
    const std::vector<std::string> expected = {"first", "", "third line", "<too long>", "after long",
                                               "<too long>", "last without end"};
    for (const size_t chunk : {1, 2, 3, 7, 16, 33, 4096}) {
        SCOPED_TRACE(chunk);
        const source_result r = lines_of(bytes, 32, chunk);
        EXPECT_EQ(r.lines, expected);
        EXPECT_EQ(r.unterminated, (std::vector<bool>{false, false, false, false, false, false, true}));
        EXPECT_EQ(r.consumed, bytes.size());
    }
}

TEST(log_line_source, an_overlong_last_line_without_end_is_reported_once)
{
    const source_result r = lines_of(QByteArray("a\r\n") + QByteArray(100, 'z'), 16, 8);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"a", "<too long>"}));
}

TEST(log_line_source, nothing_gives_no_line)
{
    EXPECT_TRUE(lines_of(QByteArray(), 16, 8).lines.empty());
}

} // namespace
