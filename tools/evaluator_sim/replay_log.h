#pragma once
#include "logging/log_reader.h"
#include "sim_frames.h"
#include <QByteArrayList>
#include <QStringList>
#include <QString>
#include <optional>

namespace kestra::sim {

// The engine and parameter set a measurement log's header recorded, as the Evaluator sent it:
// the frame ends after the last part the header holds (older units sent shorter frames). What
// the frame must carry but the header does not hold takes the simulator's value and is named.
struct recorded_parameters {
    engine eng;
    parameter_part last = parameter_part::dc_percent;
    bool full = true; // the frame goes beyond the short form: the test signal parameters are in
    // The status frame's firmware text, when the header recorded it (its FWVERS without the
    // impulse alarm parameters); else the simulator's.
    QByteArray status_firmware;
    QStringList defaults; // header elements the frames carry the simulator's values for
};
recorded_parameters parameters_from_header(const log_header_info& header);

// The frames of one log line and when the Evaluator sent them, in seconds from the log's first
// line: the lines of one second are spread over it at the measurement pace.
struct replay_step {
    double at = 0;
    QByteArrayList frames;
};

// A recorded measurement log played back as the frames that made it: the parameter set from the
// header, a measurement frame for each REC1 line, the four blocks of its curve for each REC2
// and REC3 line, with the test signal the log's markers tell. The frames come from the same
// builders as the simulated Evaluator's, so the station reads them as it read the original.
class replay_log {
public:
    explicit replay_log(const QString& path);

    bool ok() const { return reader_.ok(); }
    QString error() const { return reader_.ok() ? QString() : reader_.error().message(); }
    const QString& name() const { return reader_.name(); }
    const recorded_parameters& parameters() const { return params_; }
    QByteArray parameter_frame() const;

    // The next line's frames; nullopt at the end of the log.
    std::optional<replay_step> next();
    // Record lines replayed so far.
    int64_t records() const { return records_; }
    // Whether the log holds a line to replay at all (read ahead at the start).
    bool has_records() const { return first_step_.has_value() || records_ > 0; }
    // REC1 lines with fewer values than a measurement frame needs: left out, not made up.
    int64_t short_records() const { return short_records_; }
    // Lines the reader could not take, and the first of them with file and line.
    int64_t unreadable() const { return reader_.skipped_count(); }
    const std::vector<log_read_problem>& unreadable_lines() const { return reader_.skipped(); }
    // Once at the start: which values the frames carry that the log does not hold; empty if none.
    QString defaults_note() const;
    // At the end: records, short and unreadable lines, one text.
    QString summary() const;

private:
    std::optional<replay_step> read_step();

    log_reader reader_;
    std::optional<replay_step> first_step_;
    int64_t short_records_ = 0;
    recorded_parameters params_;
    std::optional<log_time> first_;
    log_time second_{};
    int in_second_ = 0;
    double last_at_ = 0;
    int test_signal_ = 0;
    int64_t records_ = 0;
};

} // namespace kestra::sim
