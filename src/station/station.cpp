#include "station/station.h"
#include "config/settings_io.h"
#include "platform/clock.h"
#include "platform/com_port_map.h"
#include "platform/operator_prompts.h"
#include "platform/qt_serial_port.h"
#include "platform/serial_port_discovery.h"
#include "platform/trace.h"
#include <QDir>

namespace kestra {

station::station(const QString& working_dir, const clock& clk, operator_prompts& prompts, QObject* parent,
                 serial_port_factory ports)
    : QObject(parent),
      clock_(clk),
      prompts_(prompts),
      ini_(QDir(working_dir).filePath(settings_file_name()), QString::fromLatin1(application_title)),
      events_(clk, prompts),
      link_(channels_, globals_, panels_, status_, events_, clk)
{
    wire_ports(std::move(ports));
}

station::~station()
{
    // The ports may report while they close; nothing here may answer any more.
    for (int c = 0; c < channel_count; ++c) {
        link_.set_port(c, nullptr);
        if (ports_[static_cast<size_t>(c)])
            QObject::disconnect(ports_[static_cast<size_t>(c)].get(), nullptr, this, nullptr);
    }
}

void station::wire_ports(serial_port_factory factory)
{
    if (!factory) {
        factory = [this](int) -> std::unique_ptr<serial_port> {
            return std::make_unique<qt_serial_port>([this](int n) { return com_device_path(ini_, n); });
        };
    }
    for (int c = 0; c < channel_count; ++c) {
        auto& slot = ports_[static_cast<size_t>(c)];
        slot = factory(c);
        serial_port* p = slot.get();
        link_.set_port(c, p);
        connect(p, &serial_port::comm_event, this, [this, c](int code) { link_.port_event(c, code); });
        connect(p, &serial_port::device_lost, this, [this, c] { on_device_lost(c); });

        QTimer& wd = watchdogs_[static_cast<size_t>(c)];
        wd.setInterval(watchdog_interval_ms);
        connect(&wd, &QTimer::timeout, this, [this, c] { watchdog_tick(c); });

        connect(&poll_timers_[static_cast<size_t>(c)], &QTimer::timeout, this, [this, c] { poll_tick(c); });

        QTimer& reopen = reopen_timers_[static_cast<size_t>(c)];
        reopen.setInterval(reopen_interval_ms);
        connect(&reopen, &QTimer::timeout, this, [this, c] { reopen_tick(c); });
    }
    // Every complete frame starts the receive watchdog anew.
    link_.set_frame_hook([this](int c) { arm_watchdog(c); });
}

void station::start_up()
{
    trace_line(QStringLiteral("Programmstart"));
    load_settings(ini_, settings_, globals_, channels_);
    for (int c = 0; c < channel_count; ++c) {
        channels_.at(c).evaluator_mode = evaluator_mode_unknown;
        channels_.at(c).connected = true;
    }
    globals_.serial_port_list = list_serial_ports(ini_);
    globals_.serial_settings = QStringLiteral("38400,n,8,1");
    globals_.logging_active = false;
    events_.init_eventfile(ini_, settings_.eventfile_ena_active);
    events_.write_event(events_.stamp(QStringLiteral("Kestra Logger software started !")));
    if (settings_.autostart_enabled)
        start_links();
}

bool station::request_close()
{
    events_.write_event(events_.stamp(QStringLiteral("Kestra Data Logger software stopped !")));
    if (!globals_.logging_active)
        return true;
    return prompts_.ask_protected_stop();
}

void station::start_links()
{
    for (int i = 0; i < globals_.sensor_count && i < channel_count; ++i) {
        globals_.channel_started[i] = true;
        arm_watchdog(i);
        if (open_port(i) != 0)
            trace_line(QStringLiteral("Sensor ") + QString::number(i + 1) + QStringLiteral(": serial port COM")
                       + QString::number(globals_.com_ports[i]) + QStringLiteral(" not opened"));
    }
}

QTimer& station::timer(std::array<QTimer, channel_count>& timers, int i)
{
    if (!is_channel_index(i))
        throw_bad_channel_index(i);
    return timers[static_cast<size_t>(i)];
}

serial_port& station::port(int i)
{
    if (!is_channel_index(i))
        throw_bad_channel_index(i);
    return *ports_[static_cast<size_t>(i)];
}

int station::open_port(int i)
{
    link_.cancel_pending_close(i);
    timer(reopen_timers_, i).stop();
    return port(i).open(globals_.com_ports[i], globals_.serial_settings);
}

void station::close_port(int i)
{
    link_.cancel_pending_close(i);
    timer(reopen_timers_, i).stop();
    if (port(i).is_open())
        port(i).close();
}

void station::arm_watchdog(int i)
{
    timer(watchdogs_, i).start(watchdog_interval_ms);
}

void station::disarm_watchdog(int i)
{
    timer(watchdogs_, i).stop();
}

bool station::watchdog_armed(int i) const
{
    return is_channel_index(i) && watchdogs_[static_cast<size_t>(i)].isActive();
}

void station::watchdog_tick(int c)
{
    link_.watchdog_tick(c);
}

void station::prepare_poll_timer(int i)
{
    QTimer& t = timer(poll_timers_, i);
    t.setInterval(std::max<int>(0, globals_.update_period));
    t.stop();
}

void station::stop_poll_timer(int i)
{
    timer(poll_timers_, i).stop();
}

bool station::poll_timer_active(int i) const
{
    return is_channel_index(i) && poll_timers_[static_cast<size_t>(i)].isActive();
}

int station::poll_timer_interval(int i) const
{
    return is_channel_index(i) ? poll_timers_[static_cast<size_t>(i)].interval() : 0;
}

void station::poll_tick(int c)
{
    const QByteArray command = next_poll_command(poll_step_);
    if (!command.isEmpty())
        link_.send_command(command, c);
}

void station::on_device_lost(int c)
{
    link_.cancel_pending_close(c);
    const bool started = globals_.channel_started[c];
    trace_line(QStringLiteral("Sensor ") + QString::number(c + 1) + QStringLiteral(": serial line lost")
               + (started ? QStringLiteral(", reopening every ") + QString::number(reopen_interval_ms)
                                + QStringLiteral(" ms while the channel is started")
                          : QString()));
    if (started)
        timer(reopen_timers_, c).start();
}

void station::reopen_tick(int c)
{
    QTimer& t = timer(reopen_timers_, c);
    if (!globals_.channel_started[c] || port(c).is_open()) {
        t.stop();
        return;
    }
    int failed = 1;
    {
        // A device that is still away would repeat its open failure on every tick.
        scoped_trace_sink quiet([](const QString&) {});
        failed = port(c).open(globals_.com_ports[c], globals_.serial_settings);
    }
    if (failed != 0)
        return;
    t.stop();
    trace_line(QStringLiteral("Sensor ") + QString::number(c + 1) + QStringLiteral(": serial line COM")
               + QString::number(globals_.com_ports[c]) + QStringLiteral(" open again"));
}

bool station::reopen_pending(int c) const
{
    return is_channel_index(c) && reopen_timers_[static_cast<size_t>(c)].isActive();
}

} // namespace kestra
