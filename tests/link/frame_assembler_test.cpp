/*
 * Feeds byte chunks into frame_assembler and checks which complete frames its callback receives. A
 * frame starts at ':' and ends at CR LF. Bytes before a ':' are discarded, a second ':' restarts
 * the frame, and a CR or LF that does not form CR LF is dropped while the text around it is kept.
 * The started flag, a pending CR and the partial buffer carry over between feed calls, and a
 * partial frame past the length bound is dropped once with a trace line.
 */
#include "link/frame_assembler.h"
#include "support/trace_capture.h"
#include <QByteArrayList>
#include <algorithm>
#include <gtest/gtest.h>

using kestra::frame_assembler;

namespace {

// Collects every frame that the feeds of all chunks deliver, in arrival order, while the one
// assembler keeps its state from chunk to chunk.
QByteArrayList feed_all(frame_assembler& a, const QByteArrayList& chunks)
{
    QByteArrayList frames;
    for (const QByteArray& chunk : chunks)
        a.feed(chunk, [&](const QByteArray& f) { frames << f; });
    return frames;
}

struct framing_case {
    const char* name;
    QByteArrayList chunks;
    QByteArrayList frames;
};

class framing : public ::testing::TestWithParam<framing_case> {};

} // namespace

TEST_P(framing, yields_exactly_the_expected_frames)
{
    frame_assembler a;
    EXPECT_EQ(feed_all(a, GetParam().chunks), GetParam().frames);
}

// In lf_cr_is_no_end the LF is dropped and the CR is then followed by 'b', so it is dropped too
// and the frame ends only at the later CR LF. In two_frames_one_chunk the trailing "rest" has no
// ':' and yields nothing.
INSTANTIATE_TEST_SUITE_P(
    cases, framing,
    ::testing::Values(
        framing_case{"split_in_three", {":01", "80", "0072\r\n"}, {":01800072\r\n"}},
        framing_case{"whole", {":00abc\r\n"}, {":00abc\r\n"}},
        framing_case{"lone_lf_is_ignored", {":01\n23\r\n"}, {":0123\r\n"}},
        framing_case{"cr_lf_split", {":01ab\r", "\n"}, {":01ab\r\n"}},
        framing_case{"text_after_a_cr_is_kept", {":01a\rb\r\n"}, {":01ab\r\n"}},
        framing_case{"garbage_before_the_colon", {"xx\r\n\n12:08ff\r\n"}, {":08ff\r\n"}},
        framing_case{"second_colon_restarts", {":01ab:08cd\r\n"}, {":08cd\r\n"}},
        framing_case{"second_colon_in_next_chunk", {":01ab", ":08cd\r\n"}, {":08cd\r\n"}},
        framing_case{"two_frames_one_chunk", {":01a\r\n:02b\r\nrest"}, {":01a\r\n", ":02b\r\n"}},
        framing_case{"lf_cr_is_no_end", {":01a\n\r", "b\r\n"}, {":01ab\r\n"}},
        framing_case{"no_colon_no_frame", {"0123\r\n", "\r\n"}, {}},
        framing_case{"empty_chunk", {"", ":0\r", "", "\n"}, {":0\r\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(frame_assembler, keeps_its_state_between_chunks)
{
    frame_assembler a;
    int n = 0;
    a.feed(QByteArrayView(":01ab\r"), [&](const QByteArray&) { ++n; });
    EXPECT_TRUE(a.frame_started());
    // The CR is held as cr_seen, not in the buffer, so only a following LF decides whether it ends
    // the frame.
    EXPECT_TRUE(a.cr_seen());
    EXPECT_EQ(a.buffer(), QByteArray(":01ab"));
    a.feed(QByteArrayView("\n"), [&](const QByteArray&) { ++n; });
    EXPECT_EQ(n, 1);
    EXPECT_FALSE(a.frame_started());
    // The last frame stays in the buffer until the next ":".
    EXPECT_EQ(a.buffer(), QByteArray(":01ab\r\n"));
}

TEST(frame_assembler, a_frame_of_1024_characters_passes)
{
    frame_assembler a;
    QByteArrayList frames;
    // A ':' plus 1023 digits makes 1024 characters, and the delivered frame with CR LF has 1026,
    // so 1024 characters before the line end still pass.
    const QByteArray body = ":" + QByteArray(1023, '7');
    a.feed(body + "\r\n", [&](const QByteArray& f) { frames << f; });
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames[0].size(), 1026);
}

TEST(frame_assembler, an_overlong_partial_frame_is_dropped_with_one_trace_line)
{
    kestra::test::trace_capture trace;
    frame_assembler a(2);
    QByteArrayList frames;
    const auto on = [&](const QByteArray& f) { frames << f; };
    // 601 characters here and 600 more take the partial frame past 1024, so the second feed drops
    // it. The constructor argument 2 appears as Sensor 3 in the trace line.
    a.feed(":" + QByteArray(600, 'A'), on);
    a.feed(QByteArray(600, 'B'), on);
    EXPECT_FALSE(a.frame_started());
    EXPECT_EQ(a.overlong_dropped(), 1u);
    ASSERT_EQ(trace.lines.size(), 1);
    EXPECT_EQ(trace.lines[0], QStringLiteral("Sensor 3: frame longer than 1024 characters dropped"));
    // The rest of the overlong frame is outside any frame; the next ":" starts afresh.
    a.feed(QByteArray("CC\r\n:08x\r\n"), on);
    EXPECT_EQ(frames, QByteArrayList{":08x\r\n"});
}

TEST(frame_assembler, endless_garbage_never_grows_the_buffer)
{
    // Line noise after one ":" and never another, nor a CR LF: only the length bound can end
    // the partial frame. Checked after every small chunk, so growth past the bound shows even
    // when a later drop would hide it.
    frame_assembler a;
    QByteArray junk;
    // Stepping by 7 modulo 256 and skipping ':', CR and LF gives 100000 bytes that can neither
    // start nor end a frame.
    for (int i = 0; junk.size() < 100000; ++i) {
        const char c = static_cast<char>(i * 7 % 256);
        if (c != ':' && c != '\r' && c != '\n')
            junk.append(c);
    }
    kestra::test::trace_capture trace;
    int frames = 0;
    const auto on = [&](const QByteArray&) { ++frames; };
    for (int round = 0; round < 20; ++round) {
        a.feed(QByteArrayView(":"), on);
        for (qsizetype at = 0; at < junk.size(); at += 997) {
            a.feed(QByteArrayView(junk).sliced(at, std::min<qsizetype>(997, junk.size() - at)), on);
            ASSERT_LE(a.buffer().size(), frame_assembler::max_frame_chars) << "round " << round << " at " << at;
        }
        // Each round's 100000 bytes exceed the bound, yet the count rises by exactly one per
        // round, because after the drop the rest lies outside any frame until the next ':'.
        EXPECT_EQ(a.overlong_dropped(), static_cast<uint64_t>(round + 1));
    }
    EXPECT_EQ(frames, 0);
}
