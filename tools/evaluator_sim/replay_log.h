#pragma once
#include "logging/log_reader.h"
#include "sim_frames.h"
#include <QByteArrayList>
#include <QString>
#include <optional>

namespace kestra::sim {

// The engine and parameter set a measurement log's header recorded, as the Evaluator sent it:
// full when the header has the test signal parameters, else the short form of older units.
struct recorded_parameters {
    engine eng;
    bool full = true;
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

private:
    log_reader reader_;
    recorded_parameters params_;
    std::optional<log_time> first_;
    log_time second_{};
    int in_second_ = 0;
    double last_at_ = 0;
    int test_signal_ = 0;
    int64_t records_ = 0;
};

} // namespace kestra::sim
