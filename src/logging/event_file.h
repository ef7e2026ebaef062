#pragma once
#include <QString>
#include <cstdint>
#include <functional>

namespace kestra {

class clock;
class ini_store;
class operator_prompts;

inline constexpr char event_file_name[] = "KS_all_events.txt";

// The station's event file: one line "##;" + body + CR LF per event, opened and closed for every
// line. Only an enable value of exactly 1 writes; the first failure shows one message and stops
// all further event lines for the rest of the run.
class event_file {
public:
    event_file(const clock& clk, operator_prompts& prompts);

    // Fixes the path once: evtpath immediately followed by the file name, when enabled; a
    // relative one lies in the station's working directory (working_dir_path).
    void init_eventfile(const ini_store& ini, int16_t eventfile_ena_active);

    // body is date;time;text as built by stamp().
    void write_event(const QString& body);
    // Told every event line ("##;" + body), whether or not the file takes it.
    void set_observer(std::function<void(const QString& line)> observer) { observer_ = std::move(observer); }

    // date + ";" + time + ";" + text with the clock's current time.
    QString stamp(const QString& text) const;

    bool eventfile_failed() const { return failed_; }
    const QString& path() const { return path_; }
    bool enabled() const { return enabled_ == 1; }

private:
    void fail(const QString& reason);

    const clock& clock_;
    operator_prompts& prompts_;
    int16_t enabled_ = 0;
    QString path_;
    bool failed_ = false;
    std::function<void(const QString&)> observer_;
};

// A directory value copied from a Windows station (drive letter or backslashes) names nothing
// on this machine.
bool is_foreign_path(const QString& path);

} // namespace kestra
