/*
 * Builds the outgoing lines of the Evaluator protocol. A command text gets two lower-case hex
 * check characters, computed over everything after its first character, and then CR LF. Numbers
 * inside commands are written as upper-case hex, padded to a minimum width. The parameter command
 * reads the dialog's texts as numbers and joins them in a fixed order. A poll step counter, passed
 * by reference, picks the query that the next poll sends.
 */
#include "link/commands.h"
#include "channel/rounding.h"
#include "config/number_text.h"

namespace kestra {

namespace {

QByteArray hex_min_digits(int64_t value, int digits)
{
    // The cast to 32 bits writes a negative value as its two's complement pattern, so hex4(-1)
    // gives FFFFFFFF, eight digits rather than four.
    const auto pattern = static_cast<uint32_t>(value);
    QByteArray out = QByteArray::number(pattern, 16).toUpper();
    if (out.size() < digits)
        out.prepend(QByteArray(digits - out.size(), '0'));
    return out;
}

} // namespace

uint8_t lrc_value(QByteArrayView bytes)
{
    unsigned sum = 0;
    for (const char c : bytes)
        sum += static_cast<unsigned char>(c);
    // Worked: the bytes "03" sum to 0x30 + 0x33 = 0x63, and 256 - 0x63 = 0x9D. The outer mask
    // turns a sum of 0 into 0 instead of 256.
    return static_cast<uint8_t>((256u - (sum & 0xFFu)) & 0xFFu);
}

QByteArray compute_lrc(QByteArrayView text)
{
    static constexpr char digits[] = "0123456789abcdef";
    // The leading ":" is left out of the sum. An empty text is summed as it is and gives "00".
    const uint8_t v = lrc_value(text.size() > 0 ? text.sliced(1) : text);
    const char out[2] = {digits[v >> 4], digits[v & 0x0F]};
    return QByteArray(out, 2);
}

QByteArray hex4(int64_t value) { return hex_min_digits(value, 4); }
QByteArray hex2(int64_t value) { return hex_min_digits(value, 2); }

QByteArray command_line(QByteArrayView command)
{
    QByteArray line(command.data(), command.size());
    line += compute_lrc(command);
    line += "\r\n";
    return line;
}

QByteArray parameter_command(const parameter_fields& f)
{
    const auto long_of = [](const QString& t) { return static_cast<int64_t>(round_to<int32_t>(val_number(t))); };
    // A 16-bit entry that is negative goes out as its 16-bit pattern.
    const auto int_of = [](const QString& t) { return static_cast<int64_t>(static_cast<uint16_t>(round_to<int16_t>(val_number(t)))); };
    // When every value fits its width, the length is 3 + 4 × 4 + 24 × 2 + 4 = 71 characters. A
    // larger value adds digits and moves every later field.
    QByteArray cmd = ":07";
    cmd += hex4(long_of(f.txt_alarmlevel));
    cmd += hex4(long_of(f.txt_nendehzahl));
    cmd += hex4(long_of(f.txt_overspeed));
    cmd += hex4(long_of(f.txt_num_cyl));
    for (const QString& entry : f.Text_zundfolge)
        cmd += hex2(int_of(entry));
    cmd += hex4(long_of(f.txt_prealarmlevel));
    return cmd;
}

QByteArray next_poll_command(int& step)
{
    // Steps 1 and 2 send nothing and only advance the step. Any step value not listed sends
    // nothing and restarts the cycle at 0.
    switch (step) {
    case 0: step = 3; return QByteArrayLiteral(":00");
    case 1: step = 2; return {};
    case 2: step = 3; return {};
    case 3: step = 4; return QByteArrayLiteral(":03");
    case 4: step = 6; return QByteArrayLiteral(":04");
    case 6: step = 8; return QByteArrayLiteral(":06");
    case 8: step = 0; return QByteArrayLiteral(":08");
    default: step = 0; return {};
    }
}

} // namespace kestra
