#pragma once
#include "alarms/alarm_transition.h"
#include "channel/trend_history.h"
#include "web/web_feed.h"
#include "web/web_source.h"
#include <QHash>
#include <array>
#include <memory>

namespace kestra {

class station;
struct chart_sample;

// The station as the browser view reads it: panels, alarm list, trends, bars, polar curves and
// where the logs lie. It keeps its own trend history per system (the window's charts keep theirs
// for painting; a headless station has none), filled by the chart refresh.
class web_view final : public web_source {
public:
    explicit web_view(station& st);

    QString station_name() const override;
    QJsonArray systems() const override;
    bool installed(int system) const override;
    QJsonObject panel_view(int system) const override;
    QJsonArray alarm_rows() const override;
    QJsonObject engineer_call() const override;
    QJsonObject bars(int system) const override;
    QJsonObject polar(int system) const override;
    QJsonObject trend(int system, int span_s, int width) const override;
    std::vector<web_log_place> log_places() const override;
    QString event_file_path() const override;

    // A chart sample of slot at utc_ms: kept in the slot's history.
    void sample(int slot, qint64 utc_ms, const web_feed::trace_values& values);
    void shift_times(qint64 delta_ms);
    // Every change of an alarm's state: who acknowledged it and when, for the rows.
    void alarm_changed(const alarm_transition& change);

private:
    station& st_;
    std::array<std::unique_ptr<trend_history>, web_feed::systems> histories_;
    struct acknowledgement {
        QString by;
        QString at; // ISO 8601 with the offset of that instant
    };
    QHash<QString, acknowledgement> acknowledged_; // by system and alarm id
};

} // namespace kestra
