#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace kestra {

// Sizes of the Modbus TCP application data unit, in bytes.
inline constexpr int mbap_header_bytes = 7;        // transaction, protocol, length, unit
inline constexpr int max_adu_bytes = 260;          // header + the largest PDU of 253 bytes
inline constexpr int min_mbap_length = 2;          // unit identifier + function code
inline constexpr int max_mbap_length = max_adu_bytes - 6;
inline constexpr int max_write_registers = 123;    // one function-16 request
inline constexpr int max_read_registers = 123;     // one function-3 request (the viewer size)
inline constexpr int max_register_address = 65535;

inline constexpr uint8_t modbus_unit_id = 1;
inline constexpr uint8_t fc_read_holding_registers = 3;
inline constexpr uint8_t fc_write_multiple_registers = 16;

// The 16-bit word a register value travels as. 0..65535 as they are; values above 65535 are
// sent as 65535; a negative value keeps its low 15 bits and gets the sign bit set, so -1..-32768
// come out as two's complement and -40000 as 0xE3C0, as the server side has always read them.
uint16_t register_word(int32_t value);

// The function-16 request for values.size() registers from start. Empty when the count is not
// 1..123 or the registers would leave 0..65535.
QByteArray fc16_request(int32_t start, std::span<const int32_t> values, uint16_t transaction = 0);

// The 12-byte function-3 request; empty when the count is not 1..123 or the registers would
// leave 0..65535.
QByteArray fc3_request(int32_t start, int count, uint16_t transaction = 0);

// One answer as the MBAP header framed it: the function code and the bytes after it.
struct modbus_answer {
    uint16_t transaction = 0;
    uint8_t unit = 0;
    uint8_t function = 0;
    QByteArray data; // the PDU after the function code
};

// The register values of a function-3 answer: only the words whose two bytes its byte count
// announces and its data really carries. Nothing for an answer of another function (a
// refusal).
std::optional<std::vector<uint16_t>> read_answer_words(const modbus_answer& answer);

// Cuts the byte stream of one connection into answers by the MBAP length field: an answer
// split over several segments is put together, several answers in one segment each come out.
// A header whose protocol identifier is not 0 or whose length is impossible is dropped with a
// trace together with the rest of that arrival, because the stream position is lost there. The
// buffer never holds more than one answer (receive_buffer_limit bytes).
class answer_assembler {
public:
    static constexpr qsizetype receive_buffer_limit = max_adu_bytes;

    using answer_sink = std::function<void(const modbus_answer&)>;

    // Hands every completed answer to sink, in arrival order.
    void feed(QByteArrayView bytes, const answer_sink& sink);

    // Forgets a partial answer (a new connection starts a new stream).
    void reset() { buffer_.clear(); }

    qsizetype buffered() const { return buffer_.size(); }
    int dropped_headers() const { return dropped_; }

private:
    // How many bytes the answer in the buffer needs in all; 0 while the header is incomplete,
    // -1 when the header is not a possible Modbus TCP header.
    qsizetype needed_bytes() const;

    QByteArray buffer_;
    int dropped_ = 0;
};

} // namespace kestra
