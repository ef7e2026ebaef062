// Arbitrary bytes as the answer stream of the Modbus TCP server: the answer assembler fed the
// stream whole and in varying chunks, the register decode of every answer, and the requests
// the client builds read back through the same framing. Built as a libFuzzer target with clang;
// with other compilers the seed corpus in fuzz/corpus/modbus replays as a test.
#include "gateway/modbus_frames.h"
#include "platform/trace.h"
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace kestra;

namespace {

[[noreturn]] void broken(const char* what)
{
    std::fprintf(stderr, "modbus fuzz: %s\n", what);
    std::abort();
}

void check(bool ok, const char* what)
{
    if (!ok)
        broken(what);
}

// The bytes the answer came as: the header rebuilt from what the assembler kept.
QByteArray wire_form(const modbus_answer& a)
{
    QByteArray out;
    const int length = static_cast<int>(a.data.size()) + 2;
    for (const int b : {a.transaction >> 8, a.transaction & 0xFF, 0, 0, length >> 8, length & 0xFF, int(a.unit), int(a.function)})
        out.append(static_cast<char>(b));
    return out + a.data;
}

void check_answer(const modbus_answer& a)
{
    check(a.data.size() + 2 >= min_mbap_length && a.data.size() + 2 <= max_mbap_length, "answer of impossible length");
    const auto words = read_answer_words(a);
    if (a.function != fc_read_holding_registers) {
        check(!words, "words decoded from an answer of another function");
        return;
    }
    check(words.has_value(), "no words from a function-3 answer");
    const qsizetype announced = a.data.isEmpty() ? 0 : static_cast<uint8_t>(a.data[0]) / 2;
    const qsizetype carried = a.data.isEmpty() ? 0 : (a.data.size() - 1) / 2;
    check(static_cast<qsizetype>(words->size()) == std::min(announced, carried), "word count is not what the answer carries");
    for (size_t k = 0; k < words->size(); ++k) {
        const auto hi = static_cast<uint8_t>(a.data[static_cast<qsizetype>(1 + 2 * k)]);
        const auto lo = static_cast<uint8_t>(a.data[static_cast<qsizetype>(2 + 2 * k)]);
        check((*words)[k] == ((hi << 8) | lo), "word differs from its bytes");
    }
}

struct fed {
    std::vector<modbus_answer> answers;
    QByteArray wire; // the answers' bytes one after the other
    answer_assembler assembler;

    answer_assembler::answer_sink sink()
    {
        return [this](const modbus_answer& a) {
            check_answer(a);
            answers.push_back(a);
            wire += wire_form(a);
            check(assembler.buffered() == 0, "buffer not empty after an answer");
        };
    }
};

// Chunk sizes from a small generator seeded by the first byte: short and long pieces mixed,
// up to more than one whole answer.
class chunk_sizes {
public:
    explicit chunk_sizes(uint8_t seed) : state_(seed * 2654435761u + 1u) {}
    qsizetype next()
    {
        state_ = state_ * 1103515245u + 12345u;
        const uint32_t r = state_ >> 16;
        return (r & 1) ? 1 + (r >> 1) % 9 : 1 + (r >> 1) % 300;
    }

private:
    uint32_t state_;
};

// A request of the client goes through the same framing as an answer: it must come out whole.
void check_requests(QByteArrayView bytes)
{
    std::vector<int32_t> values;
    for (qsizetype at = 0; at + 4 <= bytes.size() && values.size() < 130; at += 4)
        values.push_back(static_cast<int32_t>((uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16)
                                              | (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint8_t(bytes[at + 3])));
    const int32_t start = values.empty() ? 0 : values.front() % 70000;
    for (const QByteArray& request : {fc16_request(start, values, static_cast<uint16_t>(values.size())),
                                      fc3_request(start, static_cast<int>(values.size()), 7)}) {
        if (request.isEmpty())
            continue;
        fed f;
        f.assembler.feed(request, f.sink());
        check(f.answers.size() == 1 && f.wire == request && f.assembler.dropped_headers() == 0,
              "a request does not frame as one unit");
    }
    const QByteArray write = fc16_request(start, values);
    if (!write.isEmpty()) {
        check(values.size() >= 1 && values.size() <= size_t(max_write_registers), "write request of a refused count");
        for (size_t k = 0; k < values.size(); ++k) {
            const auto at = static_cast<qsizetype>(13 + 2 * k);
            check(((uint8_t(write[at]) << 8) | uint8_t(write[at + 1])) == register_word(values[k]), "register word misplaced");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    [[maybe_unused]] static const bool quiet = (set_trace_enabled(false), true);
    if (size == 0)
        return 0;
    const QByteArrayView stream(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    // The whole stream as one arrival: what came out and what waits is the stream itself up to
    // the first impossible header, after which the rest of the arrival is gone.
    fed whole;
    whole.assembler.feed(stream, whole.sink());
    check(whole.assembler.buffered() <= answer_assembler::receive_buffer_limit, "buffer beyond one answer");
    check(static_cast<qsizetype>(whole.answers.size()) * (mbap_header_bytes + 1) <= stream.size(), "more answers than bytes allow");
    check(stream.startsWith(whole.wire), "answers are not the stream");
    if (whole.assembler.dropped_headers() == 0)
        check(whole.wire.size() + whole.assembler.buffered() == stream.size(), "bytes lost without a dropped header");

    // The same stream in pieces: without an impossible header it must give the same answers.
    fed pieces;
    chunk_sizes sizes(data[0]);
    for (qsizetype at = 0; at < stream.size();) {
        const qsizetype take = std::min(sizes.next(), stream.size() - at);
        pieces.assembler.feed(stream.sliced(at, take), pieces.sink());
        check(pieces.assembler.buffered() <= answer_assembler::receive_buffer_limit, "buffer beyond one answer");
        at += take;
    }
    check(static_cast<qsizetype>(pieces.answers.size()) * (mbap_header_bytes + 1) <= stream.size(), "more answers than bytes allow");
    if (whole.assembler.dropped_headers() == 0) {
        check(pieces.assembler.dropped_headers() == 0, "a header dropped only when cut");
        check(pieces.wire == whole.wire && pieces.assembler.buffered() == whole.assembler.buffered(), "cutting changed the answers");
    }

    if (data[0] & 1)
        check_requests(stream);
    return 0;
}
