/*
 * Feeds old samples into the trend charts at start-up while holding back the live samples of
 * charts still being refilled. start marks the jobs' slots and hands the jobs to chart_backfill.
 * Its chunk callback calls append_old and its completion callback calls done. done clears the
 * slot's mark and replays the held samples through the live-append callback, after all old ones.
 * shift_times keeps a running offset that is added to old samples still to come and moves the held
 * times.
 */
#include "ui/main/chart_refill.h"
#include "ui/widgets/trend_chart.h"

namespace kestra {

chart_refill::chart_refill(chart_of charts, live_append append_live, QObject* parent)
    : QObject(parent), charts_(std::move(charts)), append_live_(std::move(append_live)),
      backfill_([this](int slot, const backfill_chunk& chunk) { append_old(slot, chunk); },
                [this](int slot) { done(slot); })
{
}

void chart_refill::start(std::vector<backfill_job> jobs)
{
    // Slots out of range are not marked but are still handed to the worker. append_old and done
    // ignore them.
    for (const backfill_job& job : jobs)
        if (is_channel_index(job.slot))
            refilling_[static_cast<size_t>(job.slot)] = true;
    backfill_.start(std::move(jobs));
}

bool chart_refill::hold_live(int slot, const chart_sample& sample, qint64 now_ms)
{
    // A false return tells the caller to append the sample itself.
    if (!is_channel_index(slot) || !refilling_[static_cast<size_t>(slot)])
        return false;
    waiting_[static_cast<size_t>(slot)].emplace_back(sample, now_ms);
    return true;
}

void chart_refill::shift_times(qint64 delta_ms)
{
    shift_ms_ += delta_ms;
    for (auto& waiting : waiting_)
        for (auto& kept : waiting)
            kept.second += delta_ms;
}

void chart_refill::append_old(int slot, const backfill_chunk& chunk)
{
    if (!is_channel_index(slot))
        return;
    ui::trend_chart* chart = charts_(slot);
    trend_history::values v;
    for (const backfill_point& point : chunk) {
        for (size_t t = 0; t < v.size(); ++t)
            v[t] = point.values[t];
        // The log holds an hour twice: the first pass moves back before the second comes.
        if (point.earlier_shift_ms != 0)
            chart->shift_times(point.earlier_shift_ms);
        // shift_ms_ adds every clock setting made since start to the logged time.
        chart->append_sample(point.time_ms + shift_ms_, v);
    }
}

void chart_refill::done(int slot)
{
    if (!is_channel_index(slot))
        return;
    refilling_[static_cast<size_t>(slot)] = false;
    // After the move, clear() leaves this slot's queue in a known empty state.
    std::vector<std::pair<chart_sample, qint64>> waiting = std::move(waiting_[static_cast<size_t>(slot)]);
    waiting_[static_cast<size_t>(slot)].clear();
    for (const auto& [sample, at_ms] : waiting)
        append_live_(slot, sample, at_ms);
}

} // namespace kestra
