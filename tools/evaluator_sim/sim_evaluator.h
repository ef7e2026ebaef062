#pragma once
#include "evaluator_model.h"
#include "replay_log.h"
#include "status_change_log.h"
#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace kestra::sim {

// One simulated Evaluator on its own pseudo-terminal, paced at 38400 baud (3840 bytes/s): the
// frames of its model go out as the line allows, the commands the station sends are shown and
// answered.
class evaluator : public QObject {
    Q_OBJECT
public:
    static constexpr double bytes_per_second = 3840.0;

    evaluator(evaluator_options options, std::function<void(const QString&)> say, QObject* parent = nullptr);
    ~evaluator() override;

    // Creates the pseudo-terminal (and the link); false with the reason in *why when it fails.
    bool open_line(QString* why);
    // The device name the station opens: the link when given, else the pseudo-terminal.
    QString device() const;
    QString pseudo_terminal() const { return slave_path_; }
    int com_number() const { return opt_.com_number; }
    bool plugged() const { return master_ >= 0; }
    // The frames that left whole since the start, by kind, and those the full line lost:
    // "COM1 sent: measurement 600, status 60, parameters 12, curves 1400, other 0, lost 0, bytes 230400".
    QString sent_summary() const;
    // Silent, an Evaluator sends nothing and drops the frame it had half sent, but keeps its
    // line open: what it sent whole can still be read to its end. It speaks again when told.
    void set_silent(bool silent);
    bool silent() const { return muted_; }
    // Where each change of what the line carries is recorded (words, silence); null: nowhere.
    void set_status_changes(status_change_log* log) { changes_ = status_change_tracker(log, opt_.com_number); }

    // Plays a recorded log instead of the model, speed times its recorded pace as far as the
    // line allows; given before open_line. Its clock starts when the Evaluator first speaks.
    void replay(std::unique_ptr<replay_log> log, double speed);
    bool replaying() const { return replay_ != nullptr; }
    bool replay_done() const { return replay_done_; }

    // A trainer's commands: a scenario from now; the line away until replug; a new line
    // behind the same link. Each says what it did.
    void play(scenario s);
    void unplug();
    void replug();

private:
    void close_line();
    // Opens the line again and says whether it came back.
    void plug_in_again();
    void on_readable();
    void on_command(const QByteArray& line);
    void pace();
    void second_tick();
    void measurement_tick();
    void queue(const QByteArray& frame, bool urgent);
    void feed_replay();
    QByteArray parameter_frame() const;
    double seconds() const { return clock_.elapsed() / 1000.0; }
    QString name() const { return QStringLiteral("COM%1").arg(opt_.com_number); }

    evaluator_options opt_;
    std::function<void(const QString&)> say_;
    evaluator_model model_;
    int master_ = -1;
    int slave_ = -1;
    QString slave_path_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QByteArray rx_;
    QByteArray tx_pending_;
    char tx_kind_ = 0;   // the function digit of the frame in tx_pending_
    QByteArray tx_frame_; // the whole frame tx_pending_ is the rest of
    status_change_tracker changes_{nullptr, 0};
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
    bool muted_ = false;
    bool held_unplugged_ = false;   // by the trainer, until replug
    std::unique_ptr<replay_log> replay_;
    double replay_speed_ = 1.0;
    QElapsedTimer replay_clock_;
    std::optional<replay_step> replay_next_;
    int64_t replay_status_second_ = -1;
    bool replay_done_ = false;
};

} // namespace kestra::sim
