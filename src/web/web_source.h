#pragma once
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <vector>

namespace kestra {

// Where a measurement log directory of one system is and how its files are named.
struct web_log_place {
    int system = 0;    // 1..6
    QString directory; // empty: the settings name no usable place
    QString label;     // what follows "Or_" in its file names
};

// What the browser view reads from the station. The station implements it; everything here is
// plain data taken from the station's own records, never from a path or text the client chose.
// Systems are numbered 1..6 as in every text of the station.
class web_source {
public:
    virtual ~web_source() = default;

    virtual QString station_name() const = 0;
    // Systems 1..6: {"system","installed","location"}.
    virtual QJsonArray systems() const = 0;
    virtual bool installed(int system) const = 0;
    // Every panel field: location, thermo, speed, tvoltage, teff_dc, teff_ac, lamps, status,
    // inhibit_s, units, stale.
    virtual QJsonObject panel_view(int system) const = 0;
    // The alarm list, one object per row.
    virtual QJsonArray alarm_rows() const = 0;
    // The engineer call: {"on","after_s","text"}; {} where the source has none.
    virtual QJsonObject engineer_call() const { return {}; }
    // Per-cylinder bars and the polar curve as last evaluated ({} before the first evaluation).
    virtual QJsonObject bars(int system) const = 0;
    virtual QJsonObject polar(int system) const = 0;
    // The trend over the last span_s seconds reduced to width columns.
    virtual QJsonObject trend(int system, int span_s, int width) const = 0;

    virtual std::vector<web_log_place> log_places() const = 0;
    // The station's event file, empty when it writes none.
    virtual QString event_file_path() const = 0;
};

} // namespace kestra
