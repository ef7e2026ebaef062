/*
 * Refills the charts with the last 24 hours from the measurement logs. backfill_jobs makes one job
 * per started channel with its files from backfill_files; read_backfill turns a job's lines into
 * chart points and passes them on in chunks. chart_backfill runs the jobs on worker threads that
 * queue chunks under a mutex and wait when too many wait; hand_over empties the queue on the
 * owner's event loop in time-limited turns. start works once; the destructor stops and joins the
 * workers.
 */
#include "station/chart_backfill.h"
#include "channel/station_globals.h"
#include "config/ini_store.h"
#include "config/sensor_key.h"
#include "config/station_settings.h"
#include "config/working_dir_path.h"
#include "logging/log_naming.h"
#include "logging/log_reader.h"
#include "platform/clock_judge.h"
#include "platform/trace.h"
#include "station/panel_refresh.h"
#include <QFileInfo>
#include <QElapsedTimer>
#include <QMetaObject>
#include <cmath>
#include <limits>

namespace kestra {

namespace {

constexpr int64_t day_ms = 24LL * 3600 * 1000;
// The Evaluator sends a measurement every 100 ms; the lines of one second are spread at that pace.
constexpr int64_t line_step_ms = 100;

// No OVERSPEED parameter, or one that is not a number, gives divisor 0; otherwise the band of its
// value decides.
int speed_divisor(const log_header_info& header)
{
    const std::optional<QString> overspeed = header.parameter(QStringLiteral("OVERSPEED"));
    bool ok = false;
    const int value = overspeed ? overspeed->toInt(&ok) : 0;
    return ok ? speed_trace_band(value).divisor : 0;
}

float as_float(const std::optional<double>& v)
{
    return v ? static_cast<float>(*v) : std::numeric_limits<float>::quiet_NaN();
}

} // namespace

QStringList backfill_files(const ini_store& ini, int channel, const QDateTime& now, int16_t log_mode)
{
    const int n = channel + 1;
    const QString location = ini.read_setting(sensor_key("location", n));
    // Without a usable location no file name can be built, so the channel gets no files.
    if (!is_usable_location(location))
        return {};
    const QString directory = ini.read_setting(sensor_key("logpath", n)) + location;
    const int64_t step_ms = log_mode == log_mode_hourly ? 3600 * 1000 : day_ms;
    QStringList files;
    QString last;
    // From the period 24 h back to the current one; the last step lands on now itself.
    for (int64_t back = day_ms; back >= 0; back -= step_ms) {
        // Daily logs give two files, the day 24 h back and today; hourly logs give 25, one per
        // hour. A stamp equal to the one before is listed once.
        const QString stamp = log_period_stamp(now.addMSecs(-back), log_mode);
        if (stamp == last)
            continue;
        last = stamp;
        const QString name = log_file_name(stamp, log_label(location, n));
        files << working_dir_path(ini, directory.isEmpty() ? name : directory + QLatin1Char('/') + name);
    }
    return files;
}

std::vector<backfill_job> backfill_jobs(const ini_store& ini, const station_globals& globals,
                                        const station_settings& settings, const QDateTime& now)
{
    std::vector<backfill_job> jobs;
    // The live chart owns the second the station started in.
    const log_time until = to_log_time(now);
    for (int c = 0; c < channel_count; ++c) {
        // Every slot of the table is looked at; only started channels get a job.
        if (!globals.channel_started[static_cast<size_t>(c)])
            continue;
        backfill_job job;
        job.slot = c;
        job.files = backfill_files(ini, c, now, settings.log_mode);
        job.until = until;
        // The window is [from, until): until itself is left to the live chart.
        job.from = until - std::chrono::hours(24);
        job.sample_period_ms = globals.update_period;
        jobs.push_back(std::move(job));
    }
    return jobs;
}

int64_t read_backfill(const backfill_job& job, size_t chunk_size, const std::function<void(backfill_chunk&&)>& sink,
                      const std::function<void(const QString&)>& problem, const std::atomic<bool>* stop)
{
    int64_t given = 0;
    backfill_chunk chunk;
    chunk.reserve(chunk_size);
    const auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    // Times never run backwards on a chart: a line a little before its predecessor is left out;
    // one far before it follows a step of the clock, and what came before moves back by the step.
    int64_t newest_ms = std::numeric_limits<int64_t>::min();
    int64_t next_due_ms = std::numeric_limits<int64_t>::min();
    for (const QString& path : job.files) {
        if (stopped())
            break;
        if (!QFileInfo::exists(path))
            continue;
        log_reader reader(path);
        if (!reader.ok()) {
            problem(QStringLiteral("chart refill : ") + reader.error().message());
            continue;
        }
        const int divisor = speed_divisor(reader.header());
        log_time second{};
        int64_t second_ms = 0;
        int64_t in_second = 0;
        // Local time to epoch once an hour: the zone's offset changes only on a full hour.
        std::chrono::local_seconds hour{};
        int64_t hour_ms = 0;
        while (const log_line* line = reader.next()) {
            if (line->kind != log_line_kind::linear || line->at < job.from || line->at >= job.until)
                continue;
            if (line->at != second) {
                second = line->at;
                const auto this_hour = std::chrono::floor<std::chrono::hours>(second);
                // hour_ms 0 means not yet converted, so the first line always converts its hour.
                if (this_hour != hour || hour_ms == 0) {
                    hour = this_hour;
                    hour_ms = to_qdatetime(hour).toMSecsSinceEpoch();
                }
                second_ms = hour_ms + (second - hour).count() * 1000;
                in_second = 0;
            }
            // Lines in one second are spaced 100 ms apart: three lines at 12:00:05 fall at .000,
            // .100 and .200; a tenth line and any after it all sit at .900.
            const int64_t time_ms = second_ms + std::min<int64_t>(in_second++, 9) * line_step_ms;
            int64_t earlier_shift_ms = 0;
            if (newest_ms != std::numeric_limits<int64_t>::min() && newest_ms - time_ms > clock_judge::step_threshold_ms) {
                // What came before ends one sample before this line, which is then due.
                earlier_shift_ms = time_ms - std::max<int64_t>(line_step_ms, job.sample_period_ms) - newest_ms;
                newest_ms += earlier_shift_ms;
                next_due_ms = time_ms;
            }
            // A smaller jump back, or a line less than one sample period after the last kept one,
            // is dropped.
            if (time_ms < next_due_ms || time_ms < newest_ms)
                continue;
            newest_ms = time_ms;
            if (job.sample_period_ms > 0)
                next_due_ms = time_ms + job.sample_period_ms;
            // Values past the line's count go in as 0 and are reset below; value i maps to trace i
            // for 0 and 1 and to trace i+1 after that.
            const auto value = [line](int i) { return i < line->value_count ? line->values[static_cast<size_t>(i)] : 0; };
            std::array<std::optional<double>, 6> v =
                chart_trace_values(value(0), value(1), value(2), value(3), value(4), divisor);
            // An older station's shorter line has no value for what it left out.
            for (int i = line->value_count; i < log_linear_values; ++i)
                v[static_cast<size_t>(i < 2 ? i : i + 1)].reset();
            backfill_point point;
            point.time_ms = time_ms;
            point.earlier_shift_ms = earlier_shift_ms;
            for (size_t t = 0; t < v.size(); ++t)
                point.values[t] = as_float(v[t]);
            chunk.push_back(point);
            // A full chunk is handed over and replaced by a fresh one; the stop flag is checked
            // only here and between files.
            if (chunk.size() >= chunk_size) {
                given += static_cast<int64_t>(chunk.size());
                sink(std::move(chunk));
                chunk = backfill_chunk();
                chunk.reserve(chunk_size);
                if (stopped())
                    return given;
            }
        }
        // Lines the reader passed over are reported once per file, with the first of them.
        if (reader.skipped_count() > 0)
            problem(QStringLiteral("chart refill : ") + QString::number(reader.skipped_count())
                       + QStringLiteral(" lines passed over, the first: ") + reader.skipped().front().message());
    }
    // The last partial chunk goes out after all files; given counts every point handed over.
    if (!chunk.empty()) {
        given += static_cast<int64_t>(chunk.size());
        sink(std::move(chunk));
    }
    return given;
}

chart_backfill::chart_backfill(chunk_handler on_chunk, done_handler on_done, QObject* parent)
    : QObject(parent), on_chunk_(std::move(on_chunk)), on_done_(std::move(on_done))
{
}

chart_backfill::~chart_backfill()
{
    {
        // stop_ is set under the lock so a worker waiting in deliver sees it when woken.
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    room_.notify_all();
    for (std::thread& w : workers_)
        w.join();
}

void chart_backfill::start(std::vector<backfill_job> jobs, int workers)
{
    // A second start while workers exist, or a start without jobs, does nothing.
    if (!workers_.empty() || jobs.empty())
        return;
    jobs_ = std::move(jobs);
    pending_ = static_cast<int>(jobs_.size());
    // No more threads than jobs and at least one: 6 jobs with 4 workers make 4 threads, with 0
    // workers 1.
    const size_t threads = std::min<size_t>(jobs_.size(), static_cast<size_t>(std::max(workers, 1)));
    for (size_t i = 0; i < threads; ++i)
        workers_.emplace_back([this] { work(); });
}

void chart_backfill::work()
{
    // Each worker takes job indices from next_job_ until they run out; stop_ ends the loop before
    // the next job.
    for (size_t j = next_job_++; j < jobs_.size() && !stop_; j = next_job_++) {
        const int slot = jobs_[j].slot;
        const auto chunk = [this, slot](backfill_chunk&& c) { deliver(delivery{slot, std::move(c)}); };
        // The trace belongs to the owner's thread.
        const auto report = [this](const QString& text) {
            QMetaObject::invokeMethod(this, [text] { trace_line(text); }, Qt::QueuedConnection);
        };
        read_backfill(jobs_[j], chunk_size, chunk, report, &stop_);
        // The end marker follows the job's last chunk; once stop_ is set, deliver drops it.
        deliver(delivery{slot, std::nullopt});
    }
}

void chart_backfill::deliver(delivery d)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // A reader ahead of the window waits for it; an end always goes through.
    if (d.chunk)
        room_.wait(lock, [this] { return stop_ || waiting_chunks_ < max_waiting_chunks; });
    if (stop_)
        return;
    // Only chunks count against the window, so ends never make a reader wait.
    waiting_chunks_ += d.chunk ? 1 : 0;
    waiting_.push_back(std::move(d));
    // One posted hand_over serves every delivery that arrives before it runs.
    if (!hand_over_posted_) {
        hand_over_posted_ = true;
        QMetaObject::invokeMethod(this, [this] { hand_over(); }, Qt::QueuedConnection);
    }
}

void chart_backfill::hand_over()
{
    QElapsedTimer turn;
    turn.start();
    for (;;) {
        delivery d;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            // A turn ends when the queue is empty or the budget is spent; the flag stays set only
            // when a further turn is posted.
            if (waiting_.empty() || turn.elapsed() >= hand_over_budget_ms) {
                hand_over_posted_ = !waiting_.empty();
                if (hand_over_posted_)
                    // The rest in a later turn, after what else waits in the owner's loop.
                    QMetaObject::invokeMethod(this, [this] { hand_over(); }, Qt::QueuedConnection);
                return;
            }
            d = std::move(waiting_.front());
            waiting_.pop_front();
            if (d.chunk)
                --waiting_chunks_;
        }
        // A place in the window has opened, so one waiting reader may go on.
        room_.notify_one();
        // The handlers run outside the lock, so workers keep queueing meanwhile.
        if (d.chunk) {
            on_chunk_(d.slot, *d.chunk);
        } else {
            // pending_ counts the jobs whose end has not been handled yet.
            --pending_;
            on_done_(d.slot);
        }
    }
}

} // namespace kestra
