#pragma once
#include "channel/sensor_channel.h"
#include <QByteArrayView>
#include <array>
#include <cstdint>

namespace kestra {

class link_context;
class status_evaluation;

// How the decoding of one frame ended.
enum class decode_result {
    decoded,      // all steps of its function ran
    not_a_frame,  // no leading ":"
    lrc_error,    // dropped with "LRC Error"
    field_error,  // a field was cut off or not hexadecimal: decoding ended there
};

// Checks one complete frame (":" ... LRC CR LF) and decodes it by its function code into the
// channel's record: measurement values, the four blocks of each curve, the parameter set, the
// write acknowledgement and the status words (which it hands to the status evaluation).
class frame_decoder {
public:
    frame_decoder(link_context& context, status_evaluation& status);

    decode_result decode_frame(QByteArrayView frame, int channel);

    // The last curve block taken in order (0: waiting for block 1).
    int16_t thermo_block_count(int channel) const;
    int16_t angular_block_count(int channel) const;

private:
    struct block_counts {
        int16_t thermo = 0;
        int16_t angular = 0;
    };

    block_counts& counts(int channel);
    decode_result decode_measurement(QByteArrayView frame, int channel);
    decode_result decode_block(QByteArrayView frame, int channel, bool angular);
    decode_result decode_parameters(QByteArrayView frame, int channel);
    decode_result decode_write_ack(QByteArrayView frame);
    decode_result decode_status(QByteArrayView frame, int channel);

    link_context& context_;
    status_evaluation& status_;
    std::array<block_counts, channel_count> block_counts_{};
};

} // namespace kestra
