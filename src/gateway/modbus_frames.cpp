/*
 * Builds Modbus TCP request frames and cuts the answer stream into answers. A request is the seven
 * MBAP header bytes and the function code, followed by big-endian words; a start or count outside
 * the register space gives an empty frame. answer_assembler collects bytes until the header's
 * length says an answer is whole, then hands it on; read_answer_words turns a function-3 answer
 * into register values.
 */
#include "gateway/modbus_frames.h"
#include "platform/trace.h"
#include <algorithm>

namespace kestra {

namespace {

void append_word(QByteArray& out, uint16_t word)
{
    // High byte first, as Modbus sends every word.
    out.append(static_cast<char>(word >> 8));
    out.append(static_cast<char>(word & 0xFF));
}

uint16_t word_at(QByteArrayView bytes, qsizetype offset)
{
    // Bytes go through uint8_t so that a byte of 0x80 or more is not sign-extended into the high
    // bits.
    return static_cast<uint16_t>((static_cast<uint8_t>(bytes[offset]) << 8) | static_cast<uint8_t>(bytes[offset + 1]));
}

bool fits_register_space(int32_t start, int count, int max_count)
{
    // int64_t keeps the sum from overflowing; e.g. start 65500 with 40 registers ends at 65539 and
    // is refused, while 36 end exactly at 65535 and fit.
    return count >= 1 && count <= max_count && start >= 0
           && static_cast<int64_t>(start) + count - 1 <= max_register_address;
}

// Transaction, protocol 0, the length of what follows the length field, unit 1, function.
QByteArray request_head(uint16_t transaction, int pdu_bytes, uint8_t function)
{
    QByteArray out;
    append_word(out, transaction);
    append_word(out, 0);
    // pdu_bytes counts the function code and what follows it; adding the unit byte gives the MBAP
    // length, e.g. 5 + 1 = 6 for a read.
    append_word(out, static_cast<uint16_t>(pdu_bytes + 1));
    out.append(static_cast<char>(modbus_unit_id));
    out.append(static_cast<char>(function));
    return out;
}

} // namespace

uint16_t register_word(int32_t value)
{
    if (value > 0xFFFF)
        return 0xFFFF;
    if (value >= 0)
        return static_cast<uint16_t>(value);
    // Example: -1 is 0xFFFFFFFF, whose low 15 bits 0x7FFF with the sign bit give 0xFFFF.
    return static_cast<uint16_t>((static_cast<uint32_t>(value) & 0x7FFFu) | 0x8000u);
}

QByteArray fc16_request(int32_t start, std::span<const int32_t> values, uint16_t transaction)
{
    // A span longer than 123 becomes 124 here, which fits_register_space refuses, so the count
    // field never disagrees with the values appended below.
    const int n = static_cast<int>(std::min<size_t>(values.size(), max_write_registers + 1));
    if (!fits_register_space(start, n, max_write_registers))
        return {};
    // 6 + 2n covers function, start, count, byte count and data; with the 7-byte header the frame
    // is 13 + 2n bytes, 15 for one register.
    QByteArray out = request_head(transaction, 6 + 2 * n, fc_write_multiple_registers);
    out.reserve(13 + 2 * n);
    append_word(out, static_cast<uint16_t>(start));
    append_word(out, static_cast<uint16_t>(n));
    out.append(static_cast<char>(2 * n));
    for (const int32_t v : values)
        append_word(out, register_word(v));
    return out;
}

QByteArray fc3_request(int32_t start, int count, uint16_t transaction)
{
    if (!fits_register_space(start, count, max_read_registers))
        return {};
    QByteArray out = request_head(transaction, 5, fc_read_holding_registers);
    append_word(out, static_cast<uint16_t>(start));
    append_word(out, static_cast<uint16_t>(count));
    return out;
}

std::optional<std::vector<uint16_t>> read_answer_words(const modbus_answer& answer)
{
    if (answer.function != fc_read_holding_registers)
        return std::nullopt;
    const QByteArrayView data(answer.data);
    // The byte count announces twice the word count. A short answer yields only the words it
    // carries: count 6 with 4 data bytes gives 2 words.
    const qsizetype announced = data.isEmpty() ? 0 : static_cast<uint8_t>(data[0]) / 2;
    const qsizetype carried = data.isEmpty() ? 0 : (data.size() - 1) / 2;
    std::vector<uint16_t> words;
    const qsizetype n = std::min(announced, carried);
    words.reserve(static_cast<size_t>(n));
    for (qsizetype k = 0; k < n; ++k)
        words.push_back(word_at(data, 1 + 2 * k));
    return words;
}

qsizetype answer_assembler::needed_bytes() const
{
    // 0 tells feed to keep collecting; the header fields cannot be read before 7 bytes are in.
    if (buffer_.size() < mbap_header_bytes)
        return 0;
    const uint16_t protocol = word_at(buffer_, 2);
    const uint16_t length = word_at(buffer_, 4);
    if (protocol != 0) {
        trace_line(QStringLiteral("modbus: answer dropped, protocol identifier ") + QString::number(protocol));
        return -1;
    }
    if (length < min_mbap_length || length > max_mbap_length) {
        trace_line(QStringLiteral("modbus: answer dropped, impossible length ") + QString::number(length));
        return -1;
    }
    // The length covers unit, function and data after the first 6 bytes; length 6 makes a 12-byte
    // answer.
    return 6 + length;
}

void answer_assembler::feed(QByteArrayView bytes, const answer_sink& sink)
{
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        // Never take more than the answer in hand still needs, so the buffer stays one answer.
        qsizetype want = mbap_header_bytes - buffer_.size();
        // Once the header is in, the total comes from its length; that header passed the check
        // when it completed, so need is positive here.
        if (want <= 0) {
            const qsizetype need = needed_bytes();
            want = need - buffer_.size();
        }
        const qsizetype take = std::min(want, bytes.size() - pos);
        buffer_.append(bytes.sliced(pos, take));
        pos += take;

        const qsizetype need = needed_bytes();
        // A bad header ends this arrival: the remaining bytes are discarded, since where the next
        // answer starts is unknown.
        if (need < 0) {
            ++dropped_;
            buffer_.clear();
            return;
        }
        // need 0 means the header is still short; the loop ends when the arrival runs out and the
        // partial answer waits for the next feed.
        if (need == 0 || buffer_.size() < need)
            continue;
        modbus_answer answer;
        answer.transaction = word_at(buffer_, 0);
        answer.unit = static_cast<uint8_t>(buffer_[6]);
        answer.function = static_cast<uint8_t>(buffer_[7]);
        answer.data = buffer_.sliced(8);
        // Cleared before the sink runs, so the next answer starts from empty. Example: 22 bytes
        // holding two 11-byte answers take 7, then 4, emit one, then repeat.
        buffer_.clear();
        sink(answer);
    }
}

} // namespace kestra
