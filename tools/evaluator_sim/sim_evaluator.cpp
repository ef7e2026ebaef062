#include "sim_evaluator.h"
#include "link_path.h"
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace kestra::sim {

namespace {

// How long the unplug scenario keeps its line away.
constexpr int unplugged_ms = 10000;
// Frames of a replay waiting for the line at most: the recorded pace runs ahead of a full line
// only by this much, so the log is read as the line takes it.
constexpr size_t replay_queue_frames = 16;

} // namespace

evaluator::evaluator(evaluator_options options, std::function<void(const QString&)> say, QObject* parent)
    : QObject(parent), opt_(std::move(options)), say_(std::move(say)), model_(opt_)
{
    clock_.start();
    paced_.start();
    pace_timer_.setInterval(10);
    connect(&pace_timer_, &QTimer::timeout, this, &evaluator::pace);
    measure_timer_.setInterval(100);
    connect(&measure_timer_, &QTimer::timeout, this, &evaluator::measurement_tick);
    second_timer_.setInterval(1000);
    connect(&second_timer_, &QTimer::timeout, this, &evaluator::second_tick);
}

evaluator::~evaluator() { close_line(); }

QString evaluator::device() const { return opt_.link_path.isEmpty() ? slave_path_ : opt_.link_path; }

bool evaluator::open_line(QString* why)
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        *why = QStringLiteral("cannot create a pseudo-terminal: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        close_line();
        return false;
    }
    slave_path_ = QString::fromLocal8Bit(::ptsname(master_));
    // Holding the slave side open keeps the line alive while the station has it closed, and
    // raw mode keeps the line discipline from echoing the frames back.
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave_ >= 0) {
        termios t{};
        if (::tcgetattr(slave_, &t) == 0) {
            ::cfmakeraw(&t);
            ::cfsetispeed(&t, B38400);
            ::cfsetospeed(&t, B38400);
            ::tcsetattr(slave_, TCSANOW, &t);
        }
    }
    if (!opt_.link_path.isEmpty()) {
        *why = place_link(slave_path_, opt_.link_path);
        if (!why->isEmpty()) {
            const QString link = opt_.link_path;
            opt_.link_path.clear();   // not ours: close_line must leave it alone
            close_line();
            opt_.link_path = link;
            return false;
        }
    }
    notifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &evaluator::on_readable);
    // A command half received on the previous line is no command on this one.
    rx_.clear();
    urgent_.clear();
    bulk_.clear();
    tx_pending_.clear();
    credit_ = 0;
    paced_.restart();
    pace_timer_.start();
    // A replay sends what the log holds, nothing the model measures.
    if (!replay_) {
        measure_timer_.start();
        second_timer_.start();
    }
    // An Evaluator that starts sends its parameter set first.
    queue(replay_ ? replay_->parameter_frame() : model_.started(), true);
    return true;
}

void evaluator::close_line()
{
    changes_.fell_silent();
    pace_timer_.stop();
    measure_timer_.stop();
    second_timer_.stop();
    notifier_.reset();
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
    slave_ = -1;
    master_ = -1;
    if (!opt_.link_path.isEmpty() && !slave_path_.isEmpty())
        remove_own_link(slave_path_, opt_.link_path);
}

void evaluator::play(scenario s)
{
    model_.play(s, seconds());
    say_(QStringLiteral("%1 plays %2").arg(name(), scenario_name(s)));
}

void evaluator::unplug()
{
    held_unplugged_ = true;
    if (!plugged()) {
        say_(QStringLiteral("%1 is unplugged already").arg(name()));
        return;
    }
    close_line();
    say_(QStringLiteral("%1 unplugged (until replug)").arg(name()));
}

void evaluator::replug()
{
    held_unplugged_ = false;
    if (plugged()) {
        say_(QStringLiteral("%1 is plugged in already, on %2").arg(name(), slave_path_));
        return;
    }
    plug_in_again();
}

void evaluator::plug_in_again()
{
    QString why;
    if (open_line(&why))
        say_(QStringLiteral("%1 back on %2: %1=%3").arg(name(), slave_path_, device()));
    else
        say_(QStringLiteral("%1 stays unplugged: %2").arg(name(), why));
}

void evaluator::on_readable()
{
    char buf[512];
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0)
            break;
        rx_.append(buf, n);
    }
    for (;;) {
        const qsizetype start = rx_.indexOf(':');
        if (start < 0) {
            rx_.clear();
            return;
        }
        const qsizetype end = rx_.indexOf("\r\n", start);
        if (end < 0) {
            rx_.remove(0, start);
            if (rx_.size() > 1024)
                rx_.clear();
            return;
        }
        on_command(rx_.mid(start, end + 2 - start));
        rx_.remove(0, end + 2);
    }
}

void evaluator::on_command(const QByteArray& line)
{
    const bool ok = check_ok(line);
    const QByteArray body = line.left(line.size() - 4);
    QString note = ok ? QString() : QStringLiteral("  (wrong check characters, ignored)");
    if (ok && body == ":8009") {
        note = QStringLiteral("  (alarm inhibit restarted: %1 s)").arg(model_.restart_inhibit());
    } else if (ok && body.startsWith(":07")) {
        queue(finish(":0701"), true);
        note = QStringLiteral("  (write parameters: acknowledged)");
    } else if (ok && body == ":06") {
        queue(parameter_frame(), true);
    }
    say_(QStringLiteral("%1 <- %2%3").arg(name(), QString::fromLatin1(line.trimmed()), note));
}

QByteArray evaluator::parameter_frame() const { return replay_ ? replay_->parameter_frame() : model_.parameters(); }

void evaluator::replay(std::unique_ptr<replay_log> log, double speed)
{
    replay_ = std::move(log);
    replay_speed_ = speed > 0 ? speed : 1.0;
}

void evaluator::feed_replay()
{
    if (!replay_clock_.isValid())
        replay_clock_.start();
    const double now = replay_clock_.elapsed() / 1000.0 * replay_speed_;
    // One queue keeps the log's order: records and curves go out as they were written.
    while (!replay_done_ && urgent_.size() < replay_queue_frames) {
        if (!replay_next_)
            replay_next_ = replay_->next();
        if (!replay_next_) {
            replay_done_ = true;
            for (const log_read_problem& p : replay_->unreadable_lines())
                say_(QStringLiteral("%1 replay: %2").arg(name(), p.message()));
            say_(QStringLiteral("%1 replay of %2 finished: %3").arg(name(), replay_->name(), replay_->summary()));
            break;
        }
        if (replay_next_->at > now)
            break;
        // The status frame of each recorded second, as the Evaluator sends it: ready.
        const auto second = static_cast<int64_t>(replay_next_->at);
        if (second > replay_status_second_) {
            replay_status_second_ = second;
            const QByteArray& firmware = replay_->parameters().status_firmware;
            queue(status_frame(firmware.isEmpty() ? QByteArray("V2.31") : firmware, word1_ready, 0, opt_.evaluator_mode, 0, 0, replay_->parameters().full), true);
        }
        for (const QByteArray& f : replay_next_->frames)
            queue(f, true);
        replay_next_.reset();
    }
}

void evaluator::queue(const QByteArray& frame, bool urgent)
{
    (urgent ? urgent_ : bulk_).push_back(frame);
}

void evaluator::pace()
{
    if (master_ < 0 || muted_)
        return;
    credit_ = std::min(credit_ + paced_.restart() / 1000.0 * bytes_per_second, 128.0);
    if (!model_.moment(seconds()).speaking) {
        changes_.fell_silent();
        urgent_.clear();
        bulk_.clear();
        return;
    }
    // The curves of the current engine cycle follow as soon as the previous ones are out.
    if (replay_)
        feed_replay();
    else if (bulk_.empty())
        for (const QByteArray& f : model_.curves())
            bulk_.push_back(f);
    while (credit_ > 0) {
        if (tx_pending_.isEmpty()) {
            std::deque<QByteArray>& q = !urgent_.empty() ? urgent_ : bulk_;
            if (q.empty())
                break;
            tx_pending_ = q.front();
            tx_frame_ = tx_pending_;
            tx_kind_ = tx_pending_.size() > 2 ? tx_pending_[2] : 0;
            q.pop_front();
        }
        const qsizetype chunk = std::min<qsizetype>(tx_pending_.size(), static_cast<qsizetype>(std::ceil(credit_)));
        const ssize_t n = ::write(master_, tx_pending_.constData(), static_cast<size_t>(chunk));
        if (n <= 0) {
            // Nobody reads the line and its buffer is full: the bytes are lost, as on a cable.
            if (errno == EAGAIN) {
                tx_pending_.clear();
                ++lost_;
            }
            break;
        }
        tx_pending_.remove(0, n);
        bytes_sent_ += n;
        if (tx_pending_.isEmpty()) {
            ++sent_[tx_kind_];
            changes_.frame_sent(tx_frame_);
        }
        credit_ -= static_cast<double>(n);
    }
}

void evaluator::set_silent(bool silent)
{
    if (silent && !muted_)
        tx_pending_.clear();
    if (silent)
        changes_.fell_silent();
    muted_ = silent;
    paced_.restart();
    credit_ = 0;
}

QString evaluator::sent_summary() const
{
    const auto count = [this](char kind) {
        const auto it = sent_.find(kind);
        return it == sent_.end() ? qint64(0) : it->second;
    };
    qint64 other = 0;
    for (const auto& [kind, n] : sent_)
        if (kind != '1' && kind != '8' && kind != '6' && kind != '3' && kind != '4')
            other += n;
    return QStringLiteral("COM%1 sent: measurement %2, status %3, parameters %4, curves %5, other %6, lost %7, bytes %8")
        .arg(opt_.com_number)
        .arg(count('1'))
        .arg(count('8'))
        .arg(count('6'))
        .arg(count('3') + count('4'))
        .arg(other)
        .arg(lost_)
        .arg(bytes_sent_);
}

void evaluator::measurement_tick()
{
    // A silent Evaluator measures nothing, so no backlog of measurements waits when it speaks.
    if (muted_)
        return;
    queue(model_.measurement(seconds()), true);
}

void evaluator::second_tick()
{
    if (!model_.moment(seconds()).line_open) {
        say_(QStringLiteral("%1 unplugged").arg(name()));
        close_line();
        QTimer::singleShot(unplugged_ms, this, [this] {
            // A trainer may have plugged it in, or asked to keep it out, meanwhile.
            if (plugged() || held_unplugged_)
                return;
            plug_in_again();
        });
        return;
    }
    for (const QByteArray& f : model_.second(seconds()))
        queue(f, true);
}

} // namespace kestra::sim
