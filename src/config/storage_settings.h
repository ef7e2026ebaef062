#pragma once
#include <QString>
#include <QtGlobal>

namespace kestra {

class ini_store;

// The [Storage] section of the settings file; a file without it keeps the defaults.
struct storage_settings {
    // Below this many MB free on a log or event directory, a warning at most once an hour;
    // 0 switches the watch off.
    qint64 min_free_mb = 500;
    // Measurement logs older than this many days are removed at the daily rotation; 0 keeps all.
    int keep_days = 0;
};

inline constexpr char storage_section[] = "Storage";

// Reads [Storage] of the settings file that ini names; a value that is not a whole number of 0
// or more keeps its default and is traced.
storage_settings read_storage_settings(const ini_store& ini);

} // namespace kestra
