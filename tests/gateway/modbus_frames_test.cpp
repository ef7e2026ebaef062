/*
 * Checks the frame functions on their own. register_word turns an int32 into a wire word, the FC16
 * and FC3 request builders are checked for their sizes and address limits, answer_assembler splits
 * a TCP byte stream into whole answers, and read_answer_words extracts register values. The
 * helpers build answers byte by byte in the Modbus TCP layout: transaction, protocol identifier,
 * length and unit, then the function code and its data. The assembler tests feed arbitrary cuts,
 * several answers at once and malformed headers. They check that its buffer stays bounded and that
 * each bad arrival leaves one trace line.
 */
#include "gateway/modbus_frames.h"
#include "support/trace_capture.h"
#include <gtest/gtest.h>
#include <optional>
#include <vector>

using namespace kestra;

namespace {

// Each int becomes one byte; the callers keep their values within 0..255.
QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray out;
    for (const int b : list)
        out.append(static_cast<char>(b));
    return out;
}

// A function-3 answer with the given register values, transaction t.
QByteArray read_answer(std::initializer_list<int> values, int t = 0)
{
    const int n = static_cast<int>(values.size());
    // The length 3 + 2n counts unit, function, byte count and 2n data bytes; one value gives
    // length 5 and an 11-byte answer.
    QByteArray out = bytes({t >> 8, t & 0xFF, 0, 0, 0, 3 + 2 * n, 1, 3, 2 * n});
    for (const int v : values)
        out += bytes({v >> 8, v & 0xFF});
    return out;
}

QByteArray write_answer(int start, int count)
{
    // An FC16 echo with length 6; only the low byte of count is written, so count must stay below
    // 256.
    return bytes({0, 0, 0, 0, 0, 6, 1, 16, start >> 8, start & 0xFF, 0, count});
}

struct collected {
    std::vector<modbus_answer> answers;
    // Every answer handed to the sink is stored, so the test can count and inspect them after feed
    // returns.
    answer_assembler::answer_sink sink() { return [this](const modbus_answer& a) { answers.push_back(a); }; }
};

} // namespace

TEST(register_word, every_value_class_has_its_wire_form)
{
    struct row {
        int32_t value;
        uint16_t word;
    };
    // Values above 65535 saturate to 0xFFFF; negative values keep their low fifteen bits under a
    // set top bit, so -1 gives 0xFFFF and the smallest int32 gives 0x8000.
    for (const row r : {row{0, 0x0000}, row{256, 0x0100}, row{65535, 0xFFFF}, row{-1, 0xFFFF}, row{-32768, 0x8000},
                        row{-40000, 0xE3C0}, row{65536, 0xFFFF}, row{70000, 0xFFFF}, row{-2147483647 - 1, 0x8000},
                        row{2147483647, 0xFFFF}})
        EXPECT_EQ(register_word(r.value), r.word) << r.value;
}

TEST(fc16_request, six_registers_at_62300_is_the_25_byte_frame)
{
    const std::vector<int32_t> values{1, -1, 65535, -32768, 256, -40000};
    // The length 0x13 = 19 covers unit, function, start (2), count (2), byte count and 12 data
    // bytes; with the first 6 header bytes that makes 25. 0xF35C is 62300.
    EXPECT_EQ(fc16_request(62300, values),
              bytes({0x00, 0x00, 0x00, 0x00, 0x00, 0x13, 0x01, 0x10, 0xF3, 0x5C, 0x00, 0x06, 0x0C, 0x00, 0x01, 0xFF, 0xFF,
                     0xFF, 0xFF, 0x80, 0x00, 0x01, 0x00, 0xE3, 0xC0}));
}

TEST(fc16_request, one_hundred_twenty_three_registers_fill_259_bytes)
{
    std::vector<int32_t> values(123);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<int32_t>(i * 300);
    const QByteArray frame = fc16_request(0, values);
    // 253 = 7 fixed bytes after the length plus 246 data bytes for 123 registers; the last word is
    // 122 * 300 = 36600.
    ASSERT_EQ(frame.size(), 259);
    EXPECT_EQ(static_cast<uint8_t>(frame[5]), 253);
    EXPECT_EQ(static_cast<uint8_t>(frame[11]), 123);
    EXPECT_EQ(static_cast<uint8_t>(frame[12]), 246);
    EXPECT_EQ(frame.right(2), bytes({(122 * 300) >> 8, (122 * 300) & 0xFF}));
}

TEST(fc16_request, counts_and_starts_outside_the_register_space_build_nothing)
{
    const std::vector<int32_t> many(124, 1);
    const std::vector<int32_t> two(2, 1);
    EXPECT_TRUE(fc16_request(0, std::span<const int32_t>()).isEmpty());
    EXPECT_TRUE(fc16_request(0, many).isEmpty());
    EXPECT_TRUE(fc16_request(-1, two).isEmpty());
    // A start is refused when its last register would pass 65535, so 65534 with two registers
    // still fits and gives 13 + 4 = 17 bytes.
    EXPECT_TRUE(fc16_request(65535, two).isEmpty());
    EXPECT_EQ(fc16_request(65534, two).size(), 17);
}

TEST(fc3_request, is_twelve_bytes_with_start_and_quantity)
{
    // 0xFF82 is 65410, and the quantity 123 is written as 0x007B.
    EXPECT_EQ(fc3_request(65410, 123), bytes({0, 0, 0, 0, 0, 6, 1, 3, 0xFF, 0x82, 0, 123}));
    EXPECT_EQ(fc3_request(0, 1), bytes({0, 0, 0, 0, 0, 6, 1, 3, 0, 0, 0, 1}));
    // FC3 takes 1..123 registers and no negative start.
    EXPECT_TRUE(fc3_request(0, 0).isEmpty());
    EXPECT_TRUE(fc3_request(0, 124).isEmpty());
    EXPECT_TRUE(fc3_request(-5, 1).isEmpty());
}

TEST(answer_assembler, an_answer_split_anywhere_comes_out_whole)
{
    const QByteArray answer = read_answer({1, 0xFFFF, 0x1234});
    // Each cut from one byte to one short of the whole: nothing may come out until the last byte
    // arrives, and nothing stays buffered after.
    for (qsizetype cut = 1; cut < answer.size(); ++cut) {
        answer_assembler a;
        collected got;
        a.feed(answer.first(cut), got.sink());
        EXPECT_TRUE(got.answers.empty()) << cut;
        a.feed(answer.sliced(cut), got.sink());
        ASSERT_EQ(got.answers.size(), 1u) << cut;
        EXPECT_EQ(got.answers[0].function, 3);
        // data starts at the byte count, just after the function byte at offset 7.
        EXPECT_EQ(got.answers[0].data, answer.sliced(8));
        EXPECT_EQ(a.buffered(), 0);
    }
}

TEST(answer_assembler, two_answers_in_one_segment_and_a_third_begun_are_all_seen)
{
    const QByteArray third = read_answer({7}, 3);
    answer_assembler a;
    collected got;
    // Two whole answers and the first four bytes of a third; the first two come out in order, the
    // third once its rest arrives.
    a.feed(read_answer({5}, 1) + write_answer(62300, 6) + third.first(4), got.sink());
    ASSERT_EQ(got.answers.size(), 2u);
    EXPECT_EQ(got.answers[0].transaction, 1);
    EXPECT_EQ(got.answers[1].function, 16);
    a.feed(third.sliced(4), got.sink());
    ASSERT_EQ(got.answers.size(), 3u);
    EXPECT_EQ(got.answers[2].transaction, 3);
}

TEST(answer_assembler, a_foreign_protocol_or_impossible_length_is_dropped_with_a_trace)
{
    struct row {
        QByteArray arrival;
        const char* trace;
    };
    // The first row carries protocol identifier 1; the others have length fields of 0, 1, 255 and
    // 65535, which the assembler rejects.
    const row rows[] = {
        {bytes({0, 0, 0, 1, 0, 6, 1, 16, 0, 0, 0, 1}), "modbus: answer dropped, protocol identifier 1"},
        {bytes({0, 0, 0, 0, 0, 0, 1}), "modbus: answer dropped, impossible length 0"},
        {bytes({0, 0, 0, 0, 0, 1, 1, 3}), "modbus: answer dropped, impossible length 1"},
        {bytes({0, 0, 0, 0, 0, 255, 1, 3}), "modbus: answer dropped, impossible length 255"},
        {bytes({0, 0, 0, 0, 0xFF, 0xFF, 1, 3}), "modbus: answer dropped, impossible length 65535"},
    };
    for (const row& r : rows) {
        kestra::test::trace_capture trace;
        answer_assembler a;
        collected got;
        // The rest of the bad arrival goes with it; the next arrival starts clean.
        a.feed(r.arrival + write_answer(0, 1), got.sink());
        EXPECT_TRUE(got.answers.empty());
        // dropped_headers counts rejected headers: one per bad arrival here.
        EXPECT_EQ(a.dropped_headers(), 1);
        EXPECT_EQ(trace.lines, QStringList{QString::fromLatin1(r.trace)});
        a.feed(write_answer(0, 1), got.sink());
        EXPECT_EQ(got.answers.size(), 1u);
    }
}

TEST(answer_assembler, the_largest_possible_answer_passes)
{
    // Length 254 is the largest accepted: unit, function, byte count 251 and 251 data bytes, so
    // data is 252 bytes long.
    QByteArray answer = bytes({0, 0, 0, 0, 0, 254, 1, 3, 251});
    answer += QByteArray(251, '\x01');
    answer_assembler a;
    collected got;
    a.feed(answer, got.sink());
    ASSERT_EQ(got.answers.size(), 1u);
    EXPECT_EQ(got.answers[0].data.size(), 252);
}

TEST(answer_assembler, a_long_stream_never_buffers_more_than_one_answer)
{
    QByteArray stream;
    for (int i = 0; i < 2000; ++i)
        stream += read_answer({i, i + 1}, i);
    answer_assembler a;
    collected got;
    // Uneven segment sizes so cuts fall everywhere, the buffer checked after every segment.
    qsizetype pos = 0;
    // Segment sizes grow by 37 from 1 and wrap after passing 700 (690 becomes 64), so the cuts
    // fall at many offsets within answers.
    for (int step = 1; pos < stream.size(); step = step % 700 + 37) {
        const qsizetype n = std::min<qsizetype>(step, stream.size() - pos);
        a.feed(QByteArrayView(stream).sliced(pos, n), got.sink());
        pos += n;
        ASSERT_LE(a.buffered(), answer_assembler::receive_buffer_limit);
    }
    ASSERT_EQ(got.answers.size(), 2000u);
    EXPECT_EQ(got.answers[1999].transaction, 1999);
    EXPECT_EQ(a.buffered(), 0);

    // A flood of nonsense costs one trace per arrival and no memory.
    kestra::test::trace_capture trace;
    // The 0x55 bytes read as a header with protocol identifier 0x5555, and the whole arrival is
    // dropped with a single trace.
    a.feed(QByteArray(100000, '\x55'), got.sink());
    EXPECT_EQ(a.buffered(), 0);
    EXPECT_EQ(trace.lines.size(), 1);
}

TEST(read_answer_words, only_words_both_announced_and_carried_come_out)
{
    struct row {
        uint8_t function;
        QByteArray data;
        std::optional<std::vector<uint16_t>> words;
    };
    // Words come from the smaller of the announced and the carried byte counts, halved and rounded
    // down; exception (0x83) and FC16 answers give no words, and an empty FC3 body gives an empty
    // list.
    const std::vector<row> rows{
        {3, bytes({4, 0x12, 0x34, 0xFF, 0xFF}), std::vector<uint16_t>{0x1234, 0xFFFF}},
        {3, bytes({250, 0x00, 0x07}), std::vector<uint16_t>{7}},              // announces more than it carries
        {3, bytes({2, 0x00, 0x07, 0x00, 0x08}), std::vector<uint16_t>{7}},    // carries more than it announces
        {3, bytes({3, 0x00, 0x07, 0x00}), std::vector<uint16_t>{7}},          // an odd count and a half word
        {3, QByteArray(), std::vector<uint16_t>{}},
        {0x83, bytes({2}), std::nullopt},
        {16, bytes({0, 0, 0, 6}), std::nullopt},
    };
    for (const row& r : rows) {
        modbus_answer a;
        a.function = r.function;
        a.data = r.data;
        EXPECT_EQ(read_answer_words(a), r.words) << int(r.function) << " " << r.data.toHex().constData();
    }
}
