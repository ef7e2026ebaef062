#pragma once
#include "station/chart_backfill.h"
#include "station/panel_refresh.h"
#include <QObject>
#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace kestra {

namespace ui {
class trend_chart;
}

// The window's side of refilling the trend charts at start-up: the old samples go into each
// chart as the worker reads them, and the live samples of a chart still being refilled wait
// with their times until its old ones are in, so the chart gets them all in time order.
class chart_refill : public QObject {
    Q_OBJECT
public:
    using chart_of = std::function<ui::trend_chart*(int slot)>;
    // Puts a live sample on its chart, as the window does when no refill is under way.
    using live_append = std::function<void(int slot, const chart_sample& sample, qint64 at_ms)>;

    chart_refill(chart_of charts, live_append append_live, QObject* parent = nullptr);

    void start(std::vector<backfill_job> jobs);
    // True when the live sample was kept for later: its chart is still being refilled.
    bool hold_live(int slot, const chart_sample& sample, qint64 now_ms);
    // The clock was set by delta_ms while the refill runs: the live samples kept and the old ones
    // still to come move with the charts, which their owner moves.
    void shift_times(qint64 delta_ms);
    bool finished() const { return backfill_.finished(); }

private:
    void append_old(int slot, const backfill_chunk& chunk);
    void done(int slot);

    chart_of charts_;
    live_append append_live_;
    qint64 shift_ms_ = 0;
    std::array<bool, channel_count> refilling_{};
    std::array<std::vector<std::pair<chart_sample, qint64>>, channel_count> waiting_;
    chart_backfill backfill_;
};

} // namespace kestra
