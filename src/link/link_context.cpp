/*
 * Holds the shared link state and routes announcements. Until a log or curve evaluation is
 * attached, calls go to file-local objects whose overrides do nothing, so log() and curves()
 * always have an object to return.
 */
#include "link/link_context.h"
#include "channel/curve_evaluation.h"
#include "link/link_reports.h"
#include "logging/channel_log.h"
#include "logging/event_file.h"

namespace kestra {

namespace {

// Stand-ins until the measurement log and the curve evaluation are attached.
class null_channel_log final : public channel_log {
public:
    void createlog(int) override {}
    void write_log_record(int, int) override {}
    void write_log_comment(int, const QString&) override {}
    void write_log_marker(int, const QString&) override {}
    void close_log(int) override {}
};

class null_curve_evaluation final : public curve_evaluation {
public:
    void disp_thermosignal(int) override {}
    void disp_angular(int) override {}
};

null_channel_log no_log;
null_curve_evaluation no_curves;

} // namespace

link_context::link_context(sensor_channel_table& channels, station_globals& globals, link_reports& reports,
                           event_file& events)
    : channels(channels), globals(globals), reports(reports), events(events), log_(&no_log), curves_(&no_curves)
{
}

// A null argument falls back to the do-nothing object instead of being stored.
void link_context::set_channel_log(channel_log* log) { log_ = log ? log : &no_log; }
void link_context::set_curve_evaluation(curve_evaluation* curves) { curves_ = curves ? curves : &no_curves; }

void link_context::set_port(int channel, serial_port* port)
{
    // An index outside the channels is ignored without notice.
    if (is_channel_index(channel))
        ports_[static_cast<size_t>(channel)] = port;
}

void link_context::announce(int channel, const QString& what, const QString& log_text)
{
    reports.status_line(what);
    if (!log_text.isEmpty())
        log_->write_log_comment(channel, log_text);
    // The event line carries the status text, not log_text, prefixed with the clock's date and
    // time by stamp().
    events.write_event(events.stamp(what));
}

} // namespace kestra
