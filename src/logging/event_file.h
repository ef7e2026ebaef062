#pragma once
#include "logging/write_failure_tracker.h"
#include <QString>
#include <cstdint>
#include <functional>

namespace kestra {

class clock;
class ini_store;
class operator_prompts;

inline constexpr char event_file_name[] = "KS_all_events.txt";

// The station's event file: one line "##;" + body + CR LF per event, opened and closed for every
// line. Only an enable value of exactly 1 writes. A file that cannot be opened (its folder
// missing, no descriptor left, no space, no permission) shows one message naming the cause; a
// line that cannot be written into the open file (a full disk) is told to the notice sink. Either
// way later lines are tried again, and the first one written tells how many were lost. Only a
// path of another machine stops event lines for the rest of the run.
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

    // Where a write failure and its end are told (the station: a status line).
    void set_notice_sink(std::function<void(const QString&)> sink) { notice_ = std::move(sink); }

    // True for the rest of the run after a path of another machine, and while the file cannot
    // be opened.
    bool eventfile_failed() const { return failed_ || open_failing_; }
    // True while lines cannot be written into the open file.
    bool write_failing() const { return health_.failing(); }
    const QString& path() const { return path_; }
    bool enabled() const { return enabled_ == 1; }

private:
    void fail(const QString& reason);
    void open_failed(int error);
    void tell(const QString& notice);

    const clock& clock_;
    operator_prompts& prompts_;
    int16_t enabled_ = 0;
    QString path_;
    bool failed_ = false;
    bool open_failing_ = false;
    write_failure_tracker health_;
    std::function<void(const QString&)> notice_;
    std::function<void(const QString&)> observer_;
};

// A directory value copied from a Windows station (drive letter or backslashes) names nothing
// on this machine.
bool is_foreign_path(const QString& path);

} // namespace kestra
