#pragma once
#include "channel/sensor_channel.h"
#include "logging/channel_log.h"
#include "logging/shared_log_file.h"
#include "logging/write_failure_tracker.h"
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace kestra {

class chart_presentation_table;
class clock;
class ini_store;
struct station_globals;
struct station_settings;

// The measurement logs of the six sensor systems: one file per system and day (or hour), an
// XML-like header followed by record, comment and marker lines, Windows-1252 with CR LF. Every
// line is flushed as it is written, so a killed process loses nothing already written. A file
// that cannot be placed is traced and skipped; the station goes on. A line that cannot be
// written (a full disk, a failing medium) is told to the notice sink once with the system's
// reason, the lines lost are counted and told when writing works again (write_failure_tracker).
// While writing fails the file is opened anew once a second, so a medium that comes back is
// written again at once, and a file that did not get its header whole gets it before any other
// line.
//
// Every line reads the clock once: its time stamp and the period it belongs to come from the same
// instant, so a line stamped 23:59:59 never lands in the next day's file.
//
// Each system's file keeps the period it was opened for. A line of a system whose file belongs to
// an earlier period moves every configured system still in an earlier period to the current one;
// a system that opened its log in the current period keeps its file. So a system that opens its
// log after a boundary can never hold another system's lines in the last period's file.
class measurement_log final : public channel_log {
public:
    measurement_log(const ini_store& ini, const station_settings& settings, const station_globals& globals,
                    sensor_channel_table& channels, const clock& clk, const chart_presentation_table& charts);
    measurement_log(const measurement_log&) = delete;
    measurement_log& operator=(const measurement_log&) = delete;

    void createlog(int channel) override;
    void write_log_record(int channel, int record_kind) override;
    void write_log_comment(int channel, const QString& text) override;
    void write_log_marker(int channel, const QString& text) override;
    void close_log(int channel) override;

    // Writes the header of a freshly created file; createlog calls it.
    void write_log_header(int channel);

    // The file a channel writes into, nullptr while none is open.
    const QFile* open_file(int channel) const { return files_.at(channel).file.get(); }
    // The name (without directory) of the channel's last created file, "" before the first.
    const QString& log_name(int channel) const { return files_.at(channel).name; }
    // The key of the period the channel's last created file belongs to ("" before the first).
    const QString& period_key(int channel) const { return files_.at(channel).period; }
    // The instant the channel's last line was stamped with (invalid before the first): what a
    // copy of that line elsewhere (MQTT) carries, so both tell one time.
    QDateTime last_line_time(int channel) const override { return files_.at(channel).last_line; }

    // Where a write failure and its end are told (the station: a status line and an event).
    void set_notice_sink(std::function<void(const QString&)> sink) { notice_ = std::move(sink); }

private:
    void createlog_at(int channel, const QDateTime& now);
    void write_header_at(int channel, const QDateTime& now);
    // The state check and the rotation every line goes through; false: write nothing.
    bool begin_line(int channel, const QDateTime& now);
    void rotate_if_due(int channel, const QDateTime& now);
    void reopen_if_lost(int channel, const QDateTime& now);
    void reopen_file(int channel, const QDateTime& now);
    void failed_now(int channel);
    // A file without its header (new, or emptied by a write that failed) gets it first.
    void header_if_due(int channel, const QDateTime& now);
    void rotate(int channel, const QString& period, const QDateTime& now);
    void write_comment_at(int channel, const QString& text, const QDateTime& now);
    // A comment line without the rotation check, for the rotation itself.
    void append_comment(int channel, const QString& text, const QDateTime& now);
    void close_log_at(int channel, const QDateTime& now);
    void close_file(int channel);
    // False when the lines did not reach the file whole.
    bool write_lines(int channel, const QStringList& lines);
    bool is_logging(int channel) const;
    void trace_failure_once(int channel, const QString& path, const QString& text);
    static QString writer_name(int channel);
    void tell(const QString& notice) const;
    // A lower configured system whose logs are the files of this channel's system.
    std::optional<shared_log> shared_file(int channel) const;

    const ini_store& ini_;
    const station_settings& settings_;
    const station_globals& globals_;
    sensor_channel_table& channels_;
    const clock& clock_;
    const chart_presentation_table& charts_;
    // What the writer keeps of each channel's log between lines.
    struct channel_file {
        std::unique_ptr<QFile> file; // open while the channel logs
        QString name;
        QString period;
        QDateTime last_line; // the instant the last line was stamped with
        bool header_due = false; // the open file has no whole header yet
        qint64 retry_at_ms = -1; // monotonic time of the next reopen while writing fails
    };
    channel_array<channel_file> files_;
    // The last path whose failure was traced, per channel, so a file that stays unwritable is
    // reported once and not at every line.
    channel_array<QString> failed_path_;
    channel_array<write_failure_tracker> write_health_;
    std::function<void(const QString&)> notice_;
};

} // namespace kestra
