#pragma once
#include "channel/sensor_channel.h"
#include "channel/station_globals.h"
#include "config/ini_store.h"
#include "config/sensor_key.h"
#include "config/station_settings.h"
#include <QString>

// The mapping between the settings file and the records: it sits above both the settings
// store and the channel records, so neither of them knows the other.

namespace kestra {

class ini_store;

// Reads a numeric key by the Val rule, rounded half to even and clamped into lo..hi. A missing
// or empty key gives missing_value. A value that had to be clamped leaves a trace line.
int64_t read_int_setting(const ini_store& ini, const QString& key, int64_t lo, int64_t hi, int64_t missing_value = 0);
double read_real_setting(const ini_store& ini, const QString& key);

// Reads every setting into the globals, the channel records and the station settings, in the
// station's order, correcting adc_offset and zyl_speed_range (and writing the correction back).
void load_settings(const ini_store& ini, station_settings& settings, station_globals& globals,
                   sensor_channel_table& channels);

// Writes the subset the setup dialog owns back to the file. Returns why the file could not take
// them, empty when it did.
QString var_save(const ini_store& ini, const station_settings& settings, const station_globals& globals,
              const sensor_channel_table& channels);
// The same keys added to write, to be saved with others in one replacement.
void var_save(settings_writes& write, const station_settings& settings, const station_globals& globals,
              const sensor_channel_table& channels);

} // namespace kestra
