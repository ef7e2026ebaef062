#include "logging/measurement_log.h"
#include "channel/station_globals.h"
#include "config/ini_store.h"
#include "config/sensor_key.h"
#include "config/station_settings.h"
#include "config/working_dir_path.h"
#include "logging/chart_presentation.h"
#include "logging/event_file.h"
#include "logging/log_directory.h"
#include "logging/log_header.h"
#include "logging/log_lines.h"
#include "logging/log_naming.h"
#include "logging/shared_log_file.h"
#include "platform/clock.h"
#include "platform/file_append.h"
#include "platform/text_codec.h"
#include "platform/trace.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <unistd.h>

namespace kestra {

namespace {
constexpr qint64 reopen_interval_ms = 1000;
const QString log_started = QStringLiteral("Log Started");
const QString measure_stopped = QStringLiteral("Measure Stopped");

// Record lines are plain ASCII, which Windows-1252 leaves as it is; only texts with other
// characters need the code page converter, which costs more than the rest of a REC1 line.
QByteArray encode_line(const QString& line)
{
    for (const QChar c : line)
        if (c.unicode() >= 0x80)
            return to_cp1252(line);
    return line.toLatin1();
}
} // namespace

measurement_log::measurement_log(const ini_store& ini, const station_settings& settings, const station_globals& globals,
                                 sensor_channel_table& channels, const clock& clk,
                                 const chart_presentation_table& charts)
    : ini_(ini), settings_(settings), globals_(globals), channels_(channels), clock_(clk), charts_(charts)
{
}

void measurement_log::createlog(int channel)
{
    if (is_channel_index(channel))
        createlog_at(channel, clock_.now());
}

void measurement_log::createlog_at(int channel, const QDateTime& now)
{
    channel_file& log = files_.at(channel);
    // A handle left from an earlier period or start must never stay open beside the new one.
    close_file(channel);
    // Kept even when no file can be opened: the channel has moved to this period all the same.
    log.period = log_period_stamp(now, settings_.log_mode);

    const int n = channel + 1;
    const QString logpath = ini_.read_setting(sensor_key("logpath", n));
    const QString location = ini_.read_setting(sensor_key("location", n));
    const QString directory = logpath + location;
    const QString name = log_file_name(log.period, log_label(location, n));
    if (is_foreign_path(directory)) {
        trace_failure_once(channel, directory + name,
                           QStringLiteral("createlog : ") + directory + QStringLiteral(" is not a path of this machine"));
        return;
    }
    if (!is_usable_location(location)) {
        trace_failure_once(channel, directory + name,
                           QStringLiteral("createlog : location ") + QString::number(n) + QStringLiteral(" \"")
                               + location + QStringLiteral("\" cannot name a log file"));
        return;
    }

    // The lower system keeps the file; two systems' lines in one file under one header could not
    // be told apart any more.
    if (const auto shared = shared_file(channel)) {
        trace_failure_once(channel, directory + name,
                           QStringLiteral("createlog : ") + shared_log_text(*shared) + QStringLiteral(" Sensor ")
                               + QString::number(n) + QStringLiteral(" logs nothing."));
        return;
    }

    // With its parents: a log path whose folder is not there yet (a new disk, a fresh install)
    // would otherwise lose every line.
    const QString place = working_dir_path(ini_, directory);
    if (directory.isEmpty() || QFileInfo(place).isDir() || !QDir().mkpath(place))
        trace_line(QStringLiteral("createlog : Path exists"));

    log.name = name;
    // With neither logpath nor location the file goes into the working directory, never into "/".
    const QString path = working_dir_path(ini_, directory.isEmpty() ? name : directory + QLatin1Char('/') + name);
    // Always append: an existing file, even one this process cannot read, is never truncated.
    auto file = std::make_unique<QFile>(path);
    // Unbuffered: every write goes to the file at once and a failed one is not kept to grow.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        trace_failure_once(channel, path, QStringLiteral("createlog : ") + path + QStringLiteral(" ") + file->errorString());
        tell(write_health_.at(channel).open_failed(writer_name(channel), path, file->errorString()));
        failed_now(channel);
        return;
    }
    failed_path_.at(channel).clear();
    write_health_.at(channel).file_opened(ends_mid_line(path));
    log.file = std::move(file);
    log.header_due = log.file->size() == 0;
    header_if_due(channel, now);
    if (is_logging(channel))
        write_comment_at(channel, log_started, now);
}

void measurement_log::write_log_header(int channel)
{
    if (is_channel_index(channel))
        write_header_at(channel, clock_.now());
}

void measurement_log::write_header_at(int channel, const QDateTime& now)
{
    const sensor_channel& ch = channels_.at(channel);
    log_header_context context;
    context.log_name = files_.at(channel).name;
    context.created = now;
    context.hourly = settings_.log_mode == log_mode_hourly;
    context.scale_polar_t = settings_.scale_polar_t;
    context.scale_polar_a = settings_.scale_polar_a;
    context.chart = charts_.presentation(channel, now);
    channel_file& log = files_.at(channel);
    const bool whole = write_lines(channel, log_header_lines(ch, context));
    if (!log.file)
        return;
    log.header_due = !whole;
    // What reached the file of a header cut short is taken back, so the next try writes it whole
    // from the first byte and no reader meets a header torn in two.
    if (!whole && log.file->size() > 0 && ::ftruncate(log.file->handle(), 0) == 0)
        write_health_.at(channel).file_opened(false);
}

void measurement_log::header_if_due(int channel, const QDateTime& now)
{
    if (files_.at(channel).file && files_.at(channel).header_due)
        write_header_at(channel, now);
}

void measurement_log::write_log_record(int channel, int record_kind)
{
    const QDateTime now = clock_.now();
    if (!begin_line(channel, now))
        return;
    if (const auto line = log_record_line(channels_.at(channel), record_kind, time_text(now)))
        write_lines(channel, {*line});
}

void measurement_log::write_log_comment(int channel, const QString& text)
{
    if (is_channel_index(channel))
        write_comment_at(channel, text, clock_.now());
}

void measurement_log::write_log_marker(int channel, const QString& text)
{
    const QDateTime now = clock_.now();
    if (begin_line(channel, now))
        write_lines(channel, {log_marker_line(time_text(now), text)});
}

void measurement_log::write_comment_at(int channel, const QString& text, const QDateTime& now)
{
    if (begin_line(channel, now))
        append_comment(channel, text, now);
}

void measurement_log::append_comment(int channel, const QString& text, const QDateTime& now)
{
    if (channels_.at(channel).log_state == log_open)
        write_lines(channel, {log_comment_line(time_text(now), text)});
}

void measurement_log::close_log(int channel)
{
    if (is_channel_index(channel))
        close_log_at(channel, clock_.now());
}

void measurement_log::close_log_at(int channel, const QDateTime& now)
{
    write_comment_at(channel, measure_stopped, now);
    close_file(channel);
}

void measurement_log::close_file(int channel)
{
    std::unique_ptr<QFile>& file = files_.at(channel).file;
    if (file)
        file->close();
    file.reset();
}

bool measurement_log::begin_line(int channel, const QDateTime& now)
{
    if (!is_channel_index(channel) || channels_.at(channel).log_state != log_open)
        return false;
    files_.at(channel).last_line = now;
    rotate_if_due(channel, now);
    reopen_if_lost(channel, now);
    // Body lines never go into a file whose header is missing: readers would refuse all of it.
    if (files_.at(channel).header_due) {
        write_health_.at(channel).count_lost(1);
        return false;
    }
    return true;
}

void measurement_log::reopen_if_lost(int channel, const QDateTime& now)
{
    // A file that could not be opened (a full disk at the period change, a log directory taken
    // away) or written (a medium that failed under it) is opened again, once a second, so logging
    // resumes as soon as it can and not only in the next period. The first failure was traced
    // and told; the retries are quiet.
    channel_file& log = files_.at(channel);
    if (!write_health_.at(channel).failing() || !is_logging(channel)) {
        log.retry_at_ms = -1;
        return;
    }
    const qint64 now_ms = clock_.monotonic_ms();
    failed_now(channel);
    if (now_ms < log.retry_at_ms)
        return;
    log.retry_at_ms = now_ms + reopen_interval_ms;
    scoped_trace_sink quiet([](const QString&) {});
    if (log.file)
        reopen_file(channel, now);
    else
        createlog_at(channel, now);
}

void measurement_log::failed_now(int channel)
{
    // The first retry comes a second after the failure began, not after the next line.
    qint64& retry_at = files_.at(channel).retry_at_ms;
    if (retry_at < 0)
        retry_at = clock_.monotonic_ms() + reopen_interval_ms;
}

void measurement_log::reopen_file(int channel, const QDateTime& now)
{
    channel_file& log = files_.at(channel);
    const QString path = log.file->fileName();
    auto file = std::make_unique<QFile>(path);
    // The old handle stays while the new open fails: its writes go on being counted as lost.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return;
    log.file = std::move(file);
    write_health_.at(channel).file_opened(ends_mid_line(path));
    // A medium that came back without the file (or with it empty) gets a new one, header first.
    log.header_due = log.header_due || log.file->size() == 0;
    header_if_due(channel, now);
}

void measurement_log::rotate_if_due(int channel, const QDateTime& now)
{
    const QString period = log_period_stamp(now, settings_.log_mode);
    if (files_.at(channel).period == period)
        return;
    const int count = std::clamp<int>(globals_.sensor_count, 0, channel_count);
    for (int i = 0; i < count; ++i)
        rotate(i, period, now);
    // A channel left beyond a lowered sensor count still writes its pending line into a file of
    // its own period.
    if (channel >= count)
        rotate(channel, period, now);
}

std::optional<shared_log> measurement_log::shared_file(int channel) const
{
    const int count = std::clamp<int>(globals_.sensor_count, 0, channel_count);
    if (channel == 0 || channel >= count)
        return std::nullopt;
    return shared_with_lower_system(ini_, channel + 1);
}

void measurement_log::rotate(int channel, const QString& period, const QDateTime& now)
{
    if (files_.at(channel).period == period)
        return;
    append_comment(channel, measure_stopped, now);
    // createlog stores the new period before its "Log Started", so that comment passes the
    // rotation check without coming back here.
    createlog_at(channel, now);
    if (!is_logging(channel))
        close_file(channel);
}

bool measurement_log::is_logging(int channel) const
{
    return channels_.at(channel).log_state == log_open && globals_.channel_started.at(channel);
}

bool measurement_log::write_lines(int channel, const QStringList& lines)
{
    write_failure_tracker& health = write_health_.at(channel);
    const std::unique_ptr<QFile>& open = files_.at(channel).file;
    if (!open || !open->isOpen()) {
        health.count_lost(lines.size());
        return false;
    }
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += encode_line(line) + crlf;
    bytes = health.with_fresh_line(bytes);
    // Written past QFile, whose error after a short write is no more than "Unknown error"; the
    // file is unbuffered and opened for appending, so nothing of it is held back in QFile.
    const append_result result = append_all(open->handle(), bytes);
    const QString notice = health.after_append(result, bytes, writer_name(channel), open->fileName());
    if (!notice.isEmpty())
        trace_line(notice);
    tell(notice);
    if (!result.complete())
        failed_now(channel);
    return result.complete();
}

QString measurement_log::writer_name(int channel) { return QStringLiteral("Sensor %1 log").arg(channel + 1); }

void measurement_log::tell(const QString& notice) const
{
    if (!notice.isEmpty() && notice_)
        notice_(notice);
}

void measurement_log::trace_failure_once(int channel, const QString& path, const QString& text)
{
    QString& last = failed_path_.at(channel);
    if (last == path)
        return;
    last = path;
    trace_line(text);
}

} // namespace kestra
