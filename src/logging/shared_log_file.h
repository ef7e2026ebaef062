#pragma once
#include <QString>
#include <QVector>
#include <optional>

namespace kestra {

class ini_store;

// Where the settings put a system's measurement logs: logpath n and location n.
struct log_place {
    QString log_path;
    QString location;
};

// Two systems (1-based, first < second) whose logs would be one file, and that file's name
// without its period stamp.
struct shared_log {
    int first = 0;
    int second = 0;
    QString file; // <directory>/*Or_<label>.xlg
};

// What names the files of system n (1..6) on this machine: the log directory resolved against
// working_dir (every link on the way followed, made or not) and the name after "Or_". Empty when the system
// writes no file at all (a Windows path, a location that cannot name a file).
QString log_file_identity(const QString& working_dir, const log_place& place, int n);

// The first pair of systems 1..places.size() (system n at index n - 1) that would write into the
// same files; values are taken as the settings file gives them back (cut to 69 characters).
std::optional<shared_log> find_shared_log(const QString& working_dir, const QVector<log_place>& places);

// The same for systems 1..count of the settings file.
std::optional<shared_log> find_shared_log(const ini_store& ini, int count);

// The first of systems 1..n-1 of the settings file whose logs would be the files of system n.
std::optional<shared_log> shared_with_lower_system(const ini_store& ini, int n);

// "Sensor 1 and Sensor 2 would write their measurement logs into the same files (<directory>/*Or_<label>.xlg)."
QString shared_log_text(const shared_log& shared);

} // namespace kestra
