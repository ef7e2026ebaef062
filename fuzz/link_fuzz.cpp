// Arbitrary bytes into the Evaluator link of one station: the frame assembler in chunks of
// varying size, the frame decoder directly, and the watchdog in between. Built as a libFuzzer
// target with clang; with other compilers as a program that replays files (the seed corpus in
// fuzz/corpus/link runs as a test that way).
#include "channel/sensor_channel.h"
#include "channel/station_globals.h"
#include "link/evaluator_link.h"
#include "logging/event_file.h"
#include "platform/clock.h"
#include "platform/operator_prompts.h"
#include "platform/trace.h"
#include "station/link_panel_reports.h"
#include "station/panel_model.h"
#include "station/status_text.h"
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

struct link_under_test {
    kestra::manual_clock clk;
    kestra::headless_prompts prompts;
    kestra::sensor_channel_table channels;
    kestra::station_globals globals;
    kestra::station_panels panels;
    kestra::status_text status;
    kestra::event_file events{clk, prompts};   // never enabled: nothing is written
    kestra::link_panel_reports reports{panels, status, clk};
    kestra::evaluator_link link{channels, globals, reports, events};

    link_under_test()
    {
        kestra::set_trace_enabled(false);
        globals.sensor_count = 6;
        for (int c = 0; c < kestra::channel_count; ++c)
            channels.at(c).log_state = kestra::log_requested;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static link_under_test* t = new link_under_test;
    if (size == 0)
        return 0;
    // The records carry over from input to input, as on a line that keeps running; the status
    // text starts empty, or every input would pay for cutting a full 60000-character text.
    t->status.clear();
    // First byte: channel and chunk size; the rest is the line.
    const int channel = data[0] % kestra::channel_count;
    const size_t chunk = 1 + (data[0] >> 3);
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const size_t n = size - 1;
    for (size_t at = 0; at < n; at += chunk)
        t->link.receive_chunk(channel, QByteArrayView(bytes + at, static_cast<qsizetype>(std::min(chunk, n - at))));
    t->link.decode_frame(QByteArrayView(bytes, static_cast<qsizetype>(n)), channel);
    if (data[0] & 0x04)
        t->link.watchdog_tick(channel);
    return 0;
}
