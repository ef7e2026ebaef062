#include "sim_evaluator.h"
#include <QFile>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace kestra::sim {

namespace {

struct scenario_name {
    const char* name;
    scenario value;
};

constexpr scenario_name scenario_table[] = {
    {"normal", scenario::normal},         {"alarm-dc", scenario::alarm_dc}, {"alarm-ac", scenario::alarm_ac},
    {"inhibit", scenario::inhibit},       {"sensor-fault", scenario::sensor_fault},
    {"silent", scenario::silent},         {"unplug", scenario::unplug},
};

constexpr int word1_ready = 0x0020;
constexpr int word1_prealarm_lamp = 0x0040;
constexpr int word1_alarm_lamp = 0x0080;
constexpr double pi = 3.14159265358979323846;

// Where in its minute a scenario is.
int phase_of(double seconds) { return static_cast<int>(seconds) % 60; }

} // namespace

bool scenario_from_name(const QString& name, scenario& out)
{
    for (const scenario_name& s : scenario_table)
        if (name == QLatin1String(s.name)) {
            out = s.value;
            return true;
        }
    return false;
}

QString scenario_names()
{
    QStringList names;
    for (const scenario_name& s : scenario_table)
        names << QLatin1String(s.name);
    return names.join(QStringLiteral(", "));
}

evaluator::evaluator(evaluator_options options, std::function<void(const QString&)> say, QObject* parent)
    : QObject(parent), opt_(std::move(options)), say_(std::move(say)), rng_(opt_.seed)
{
    clock_.start();
    paced_.start();
    pace_timer_.setInterval(10);
    connect(&pace_timer_, &QTimer::timeout, this, &evaluator::pace);
    measure_timer_.setInterval(100);
    connect(&measure_timer_, &QTimer::timeout, this, &evaluator::measurement_tick);
    second_timer_.setInterval(1000);
    connect(&second_timer_, &QTimer::timeout, this, &evaluator::second_tick);
    if (opt_.play == scenario::inhibit)
        inhibit_remaining_ = opt_.eng.inhibit_time;
    std::uniform_real_distribution<double> start(30, 50);
    tsignal_ = start(rng_);
}

evaluator::~evaluator() { close_line(); }

QString evaluator::device() const { return opt_.link_path.isEmpty() ? slave_path_ : opt_.link_path; }

bool evaluator::open_line()
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        say_(QStringLiteral("COM%1: cannot create a pseudo-terminal: %2").arg(opt_.com_number).arg(QString::fromLocal8Bit(strerror(errno))));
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
        QFile::remove(opt_.link_path);
        if (!QFile::link(slave_path_, opt_.link_path))
            say_(QStringLiteral("COM%1: cannot create the link %2").arg(opt_.com_number).arg(opt_.link_path));
    }
    notifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &evaluator::on_readable);
    urgent_.clear();
    bulk_.clear();
    tx_pending_.clear();
    params_sent_ = false;
    credit_ = 0;
    paced_.restart();
    pace_timer_.start();
    measure_timer_.start();
    second_timer_.start();
    // An Evaluator that starts sends its parameter set first.
    queue(parameter_frame(opt_.eng, !opt_.short_frames), true);
    params_sent_ = true;
    seconds_since_params_ = 0;
    return true;
}

void evaluator::close_line()
{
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
    if (!opt_.link_path.isEmpty())
        QFile::remove(opt_.link_path);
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
        inhibit_remaining_ = opt_.eng.inhibit_time;
        note = QStringLiteral("  (alarm inhibit restarted: %1 s)").arg(inhibit_remaining_);
    } else if (ok && body.startsWith(":07")) {
        queue(finish(":0701"), true);
        note = QStringLiteral("  (write parameters: acknowledged)");
    } else if (ok && body == ":06") {
        queue(parameter_frame(opt_.eng, !opt_.short_frames), true);
    }
    say_(QStringLiteral("COM%1 <- %2%3").arg(opt_.com_number).arg(QString::fromLatin1(line.trimmed())).arg(note));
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
    const bool silent = opt_.play == scenario::silent && phase_of(seconds()) >= 20 && phase_of(seconds()) < 30;
    if (silent) {
        urgent_.clear();
        bulk_.clear();
        return;
    }
    // The curves of the current engine cycle follow as soon as the previous ones are out.
    if (bulk_.empty()) {
        for (const QByteArray& f : block_frames(3, thermo_curve(opt_.eng, tsignal_, rng_)))
            bulk_.push_back(f);
        for (const QByteArray& f : block_frames(4, angular_curve(opt_.eng, speed_, rng_)))
            bulk_.push_back(f);
    }
    while (credit_ > 0) {
        if (tx_pending_.isEmpty()) {
            std::deque<QByteArray>& q = !urgent_.empty() ? urgent_ : bulk_;
            if (q.empty())
                break;
            tx_pending_ = q.front();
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
        if (tx_pending_.isEmpty())
            ++sent_[tx_kind_];
        credit_ -= static_cast<double>(n);
    }
}

void evaluator::set_silent(bool silent)
{
    if (silent && !muted_)
        tx_pending_.clear();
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
    const double t = seconds();
    std::normal_distribution<double> jitter(0.0, 0.4);
    // Slow drift plus the scenario's alarm episodes.
    double target = 42 + 8 * std::sin(2 * pi * t / 90.0);
    if (opt_.play == scenario::alarm_dc || opt_.play == scenario::alarm_ac) {
        const int p = phase_of(t);
        if (p >= 15 && p < 25)
            target = 80;
        else if (p >= 25 && p < 35)
            target = 112;
        else if (p >= 35 && p < 45)
            target = 78;
    }
    tsignal_ += (target - tsignal_) * 0.08 + jitter(rng_);
    speed_ = opt_.eng.rated_speed + 4 * std::sin(2 * pi * t / 40.0) + jitter(rng_);
    measurement m;
    m.tsignal = std::max(0.0, tsignal_);
    m.speed = speed_;
    m.tvoltage = static_cast<int>(std::lround(m.tsignal * 6));
    const bool ac = opt_.play == scenario::alarm_ac;
    m.teff_dc = m.tsignal * (ac ? 0.5 : 0.9);
    m.teff_ac = m.tsignal * (ac ? 0.95 : 0.3);
    queue(measurement_frame(m), true);
}

void evaluator::second_tick()
{
    const double t = seconds();
    const int p = phase_of(t);

    if (opt_.play == scenario::unplug && p == 20) {
        say_(QStringLiteral("COM%1 unplugged").arg(opt_.com_number));
        close_line();
        QTimer::singleShot(10000, this, [this] {
            if (open_line())
                say_(QStringLiteral("COM%1 back: COM%1=%2").arg(opt_.com_number).arg(device()));
        });
        return;
    }

    int word1 = word1_ready;
    int word2 = 0;
    if (opt_.play == scenario::alarm_dc || opt_.play == scenario::alarm_ac) {
        const bool ac = opt_.play == scenario::alarm_ac;
        const int pre = ac ? 0x0004 : 0x0001;
        const int main = ac ? 0x0008 : 0x0002;
        if ((p >= 15 && p < 25) || (p >= 35 && p < 45))
            word1 |= pre | 0x4000 | word1_prealarm_lamp;
        else if (p >= 25 && p < 35)
            word1 |= pre | main | 0x4000 | 0x8000 | word1_prealarm_lamp | word1_alarm_lamp;
    }
    if (opt_.play == scenario::sensor_fault) {
        if (p >= 10 && p < 30)
            word2 |= 0x0004;
        if (p >= 20 && p < 25)
            word2 |= 0x0010;
        if (word2)
            word1 &= ~word1_ready;
    }
    if (inhibit_remaining_ > 0)
        --inhibit_remaining_;
    const int inhibit_state = inhibit_remaining_ > 0 ? 1 : 0;
    queue(status_frame("V2.31", word1, word2, opt_.evaluator_mode, inhibit_state, inhibit_remaining_, !opt_.short_frames),
          true);

    if (opt_.params_repeat && ++seconds_since_params_ >= 5) {
        seconds_since_params_ = 0;
        queue(parameter_frame(opt_.eng, !opt_.short_frames), true);
    }
}

} // namespace kestra::sim
