#pragma once
#include "channel/sensor_channel.h"
#include "channel/station_globals.h"
#include "config/ini_store.h"
#include "config/station_settings.h"
#include "logging/event_file.h"
#include "station/status_text.h"
#include <QObject>

namespace kestra {

class clock;
class operator_prompts;

// The station core: owns the six channel records, the settings, the event file and the status
// text, and runs start-up and shutdown. The same core runs with windows and headless.
class station : public QObject {
    Q_OBJECT
public:
    // working_dir holds Kestra-Logger.ini.
    station(const QString& working_dir, const clock& clk, operator_prompts& prompts, QObject* parent = nullptr);

    void start_up();

    // The close request: writes the stop event; returns true when the process may end now.
    bool request_close();

    const ini_store& ini() const { return ini_; }
    station_settings& settings() { return settings_; }
    station_globals& globals() { return globals_; }
    sensor_channel_table& channels() { return channels_; }
    event_file& events() { return events_; }
    status_text& status() { return status_; }

private:
    const clock& clock_;
    operator_prompts& prompts_;
    ini_store ini_;
    station_settings settings_;
    station_globals globals_;
    sensor_channel_table channels_;
    event_file events_;
    status_text status_;
};

} // namespace kestra
