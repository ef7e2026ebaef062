#pragma once
#include "logging/log_record.h"
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kestra {

class ini_store;
struct station_globals;
struct station_settings;

// One trend chart sample rebuilt from a REC1 line: the six trace values as the chart refresh
// makes them from the record (NaN where the live chart has no value).
struct backfill_point {
    int64_t time_ms = 0;
    std::array<float, 6> values{};
    // The clock was set back before this line (the log holds an hour twice): every sample before
    // it moves by this much (< 0), so both passes stay on the chart in the order they were written.
    int64_t earlier_shift_ms = 0;
};
using backfill_chunk = std::vector<backfill_point>;

// What one chart is filled from: its system's logs in period order, and the span of time.
struct backfill_job {
    int slot = 0;
    QStringList files;          // oldest period first; a missing file is no error
    log_time from{};            // the chart's 24 h range, back from the start
    log_time until{};           // lines at or after this second are the live chart's
    int sample_period_ms = 0;   // the chart refresh period: lines closer together are left out
};

// The log files of a channel's current and earlier periods that meet the 24 h before now: two
// daily files, or the hourly ones of the last day, named as the measurement log names them.
QStringList backfill_files(const ini_store& ini, int channel, const QDateTime& now, int16_t log_mode);

// The jobs of every started channel at start-up.
std::vector<backfill_job> backfill_jobs(const ini_store& ini, const station_globals& globals,
                                        const station_settings& settings, const QDateTime& now);

// Reads a job's REC1 lines into chart samples, chunk by chunk; the lines of one second are spread
// over it in 100 ms steps, the pace the Evaluator sends them. A line dated more than a few seconds
// before its predecessor shows the clock set back: its point carries the step. Returns how many
// samples it gave.
// A file that is no readable log, and lines passed over, are told to problem and left out. stop
// is checked between chunks.
int64_t read_backfill(const backfill_job& job, size_t chunk_size, const std::function<void(backfill_chunk&&)>& sink,
                      const std::function<void(const QString&)>& problem, const std::atomic<bool>* stop = nullptr);

// Fills the trend charts from the logs in worker threads, so the window is up and live while a
// day of records is read. The chunks and the end of each job are handed over in the thread that
// made this object, each job's in the order they were read, a few milliseconds' worth at a time
// so the window keeps repainting and taking input meanwhile.
class chart_backfill : public QObject {
    Q_OBJECT
public:
    static constexpr size_t chunk_size = 8192;
    // Chunks read ahead of the hand-over at most: the memory stays small whatever the logs hold.
    static constexpr size_t max_waiting_chunks = 64;
    // How long one turn of the hand-over may keep the owner's thread.
    static constexpr int hand_over_budget_ms = 8;
    using chunk_handler = std::function<void(int slot, const backfill_chunk& chunk)>;
    using done_handler = std::function<void(int slot)>;

    chart_backfill(chunk_handler on_chunk, done_handler on_done, QObject* parent = nullptr);
    ~chart_backfill() override;

    // The jobs are shared out over at most `workers` threads; each job stays in one.
    void start(std::vector<backfill_job> jobs, int workers = 2);
    // Every job handed over to its end.
    bool finished() const { return pending_ == 0; }

private:
    // A job's chunk, or its end (no chunk).
    struct delivery {
        int slot = 0;
        std::optional<backfill_chunk> chunk;
    };
    void work();
    void deliver(delivery d);
    void hand_over();

    chunk_handler on_chunk_;
    done_handler on_done_;
    std::vector<backfill_job> jobs_;
    std::atomic<size_t> next_job_{0};
    std::atomic<bool> stop_{false};
    int pending_ = 0;
    std::vector<std::thread> workers_;

    std::mutex mutex_;
    std::condition_variable room_;
    std::deque<delivery> waiting_; // guarded by mutex_
    size_t waiting_chunks_ = 0;    // guarded by mutex_
    bool hand_over_posted_ = false; // guarded by mutex_
};

} // namespace kestra
