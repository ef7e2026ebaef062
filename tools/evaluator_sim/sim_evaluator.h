#pragma once
#include "sim_frames.h"
#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>

namespace kestra::sim {

enum class scenario {
    normal,        // ready, thermosignal and speed drifting slowly
    alarm_dc,      // every 60 s: pre-alarm DC, main alarm DC, pre-alarm, back to normal
    alarm_ac,      // the same with the AC alarm bits
    inhibit,       // alarm inhibit from the start, counting down
    sensor_fault,  // INCA and sync signal faults come and go
    silent,        // sends nothing from 20 s to 30 s of every minute
    unplug,        // closes its pseudo-terminal at 20 s of every minute and opens a new one at 30 s
};

bool scenario_from_name(const QString& name, scenario& out);
QString scenario_names();

struct evaluator_options {
    int com_number = 1;
    engine eng = inline_six();
    scenario play = scenario::normal;
    QString link_path;             // symlink to the pseudo-terminal, when given
    bool params_repeat = true;     // parameter set every 5 s, or only when (re)started
    bool short_frames = false;     // an older Evaluator: short parameter and status frames
    int evaluator_mode = 1;        // carried by the full status frame
    uint32_t seed = 1;
};

// One simulated Evaluator on its own pseudo-terminal, paced at 38400 baud (3840 bytes/s).
class evaluator : public QObject {
    Q_OBJECT
public:
    static constexpr double bytes_per_second = 3840.0;

    evaluator(evaluator_options options, std::function<void(const QString&)> say, QObject* parent = nullptr);
    ~evaluator() override;

    // Creates the pseudo-terminal (and the symlink); false with the reason said when it fails.
    bool open_line();
    // The device name the station opens: the symlink when given, else the slave path.
    QString device() const;
    int com_number() const { return opt_.com_number; }
    // The frames that left whole since the start, by kind, and those the full line lost:
    // "COM1 sent: measurement 600, status 60, parameters 12, curves 1400, other 0, lost 0, bytes 230400".
    QString sent_summary() const;
    // Silent, an Evaluator sends nothing and drops the frame it had half sent, but keeps its
    // line open: what it sent whole can still be read to its end. It speaks again when told.
    void set_silent(bool silent);
    bool silent() const { return muted_; }

private:
    void close_line();
    void on_readable();
    void on_command(const QByteArray& line);
    void pace();
    void second_tick();
    void measurement_tick();
    void queue(const QByteArray& frame, bool urgent);
    double seconds() const { return clock_.elapsed() / 1000.0; }

    evaluator_options opt_;
    std::function<void(const QString&)> say_;
    std::mt19937 rng_;
    int master_ = -1;
    int slave_ = -1;
    QString slave_path_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QByteArray rx_;
    QByteArray tx_pending_;
    char tx_kind_ = 0;   // the function digit of the frame in tx_pending_
    std::map<char, qint64> sent_;
    qint64 lost_ = 0;
    qint64 bytes_sent_ = 0;
    std::deque<QByteArray> urgent_;
    std::deque<QByteArray> bulk_;
    QTimer pace_timer_;
    QTimer measure_timer_;
    QTimer second_timer_;
    QElapsedTimer clock_;
    QElapsedTimer paced_;
    double credit_ = 0;
    double tsignal_ = 40;
    double speed_ = 720;
    int inhibit_remaining_ = 0;
    int seconds_since_params_ = 0;
    bool params_sent_ = false;
    bool muted_ = false;
};

} // namespace kestra::sim
