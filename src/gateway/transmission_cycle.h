#pragma once
#include <cstdint>
#include <optional>

namespace kestra {

// Which kinds the station sends (IPenaTRS, IPsysstat, IPpolar, IPlinkstat, each 1 to send).
struct transmission_switches {
    bool linear = false;
    bool status = false;
    bool polar = false;
    bool link = false;
};

// Where the cyclic transmission stands: phase 0..4 (linear, status, first and second
// per-cylinder part, link state), the sensor system counter and the kind of the phase. It
// survives lost connections and changed switches and resumes where it stopped. heartbeat counts
// the cycles completed (wrapping at 65536), so a reader sees the station alive.
struct transmission_cursor {
    int phase = 0;
    int16_t counter = 0;
    int16_t kind = 0;
    uint16_t heartbeat = 0;
};

struct part_request {
    int16_t sensor = 0;
    int16_t kind = 0;
};

// One tick of the cycle: advances the cursor and says which part to send, if any. A disabled
// phase is passed over; an enabled one sends only while connected and otherwise waits. A
// counter at or beyond the sensor count (the count was lowered, or is 0) ends the phase
// without sending, so no tick ever addresses a system that is not configured.
std::optional<part_request> transmission_step(transmission_cursor& cursor, const transmission_switches& on,
                                              int sensor_count, bool connected);

} // namespace kestra
