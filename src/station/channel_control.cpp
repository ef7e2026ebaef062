/*
 * Starts and stops measurement on the sensor channels for the menu commands. startstop and
 * start_channel decide from the station globals, then call the start_log/stop_log pair, whose
 * per-slot steps in start_slot and stop_slot drive the hardware interface. Started flags,
 * logging_active and captions change together, and the chart timer runs while any channel does.
 */
#include "station/channel_control.h"
#include "logging/channel_log.h"
#include "logging/event_file.h"
#include "platform/clock.h"
#include "platform/operator_prompts.h"
#include "station/channel_hardware.h"
#include "station/menu_model.h"
#include "station/status_text.h"

namespace kestra {

namespace {
// Slots count from 0, displayed numbers from 1: slot 0 is sensor "1".
QString sensor_number(int i) { return QString::number(i + 1); }

// A menu command tells the menus' watcher once it is through, whichever way it ended.
class menus_changed_at_exit {
public:
    explicit menus_changed_at_exit(menu_model& menus) : menus_(menus) {}
    // Runs on every return of the command, so no early exit skips the menu refresh.
    ~menus_changed_at_exit() { menus_.mark_changed(); }
    menus_changed_at_exit(const menus_changed_at_exit&) = delete;
    menus_changed_at_exit& operator=(const menus_changed_at_exit&) = delete;

private:
    menu_model& menus_;
};
} // namespace

bool channel_control::any_started() const
{
    for (int i = 0; i < p_.globals.sensor_count && i < channel_count; ++i)
        if (p_.globals.channel_started[i])
            return true;
    return false;
}

void channel_control::no_sensor_message()
{
    p_.prompts.show_message(prompt_icon::critical, QString::fromLatin1(message_title),
                            QStringLiteral("No sensor configurated\r\nPlease setup first"));
}

bool channel_control::protected_stop_confirmed()
{
    // The answer also enables or disables Quit, and the decision is read back from it.
    p_.menus.quit_enabled = p_.prompts.ask_protected_stop();
    return p_.menus.quit_enabled;
}

void channel_control::startstop()
{
    const menus_changed_at_exit notice(p_.menus);
    if (p_.globals.sensor_count == 0) {
        no_sensor_message();
        return;
    }
    // Set before start_log runs; a failing port in start_slot may clear it again.
    if (!p_.globals.logging_active) {
        p_.globals.logging_active = true;
        start_log();
        return;
    }
    if (protected_stop_confirmed()) {
        p_.globals.logging_active = false;
        stop_log();
    }
}

void channel_control::start_channel(int i)
{
    const menus_changed_at_exit notice(p_.menus);
    // Out of range or not configured: with sensor_count 2, slot 2 needs 3 sensors and gets the
    // message.
    if (!is_channel_index(i) || p_.globals.sensor_count < i + 1) {
        no_sensor_message();
        return;
    }
    if (!p_.globals.channel_started[i]) {
        p_.globals.channel_started[i] = true;
        if (!p_.globals.logging_active) {
            p_.globals.logging_active = true;
            p_.menus.startstop_caption = QStringLiteral("Stop all channels");
        }
        start_log_ch(i);
        return;
    }
    if (!protected_stop_confirmed())
        return;
    // Cleared before stop_log_ch, so its any_started check sees this channel gone and stops the
    // chart timer when it was the last.
    p_.globals.channel_started[i] = false;
    if (!any_started()) {
        p_.globals.logging_active = false;
        p_.menus.startstop_caption = QStringLiteral("Start all channels");
    }
    stop_log_ch(i);
}

void channel_control::start_chart_timer()
{
    chart_timer_running_ = true;
    p_.hardware.start_chart_timer();
}

void channel_control::stop_chart_timer()
{
    chart_timer_running_ = false;
    p_.hardware.stop_chart_timer();
}

void channel_control::report(int i, const char* what)
{
    const QString text = QStringLiteral("SRE ") + sensor_number(i) + QString::fromLatin1(what);
    p_.status.append_stamped(p_.clk, text);
    // The same text goes to the status window with the clock's stamp and to the event file with
    // its own.
    p_.events.write_event(p_.events.stamp(text));
}

bool channel_control::start_slot(int i)
{
    p_.globals.channel_started[i] = true;
    p_.channels[i].log_state = log_requested;
    p_.hardware.prepare_poll_timer(i);
    p_.hardware.arm_watchdog(i);
    if (p_.hardware.open_port(i) != 0) {
        p_.prompts.show_message(prompt_icon::critical, QString::fromLatin1(message_title),
                                QStringLiteral("no Comport configurated for sensor nr. ") + sensor_number(i));
        // Undoes the poll timer and watchdog set up above. The flag of i is still true here, so
        // the chart timer stays; the check below stops it. With one sensor whose port fails,
        // logging ends and the caption returns to Start.
        stop_log_ch(i);
        p_.channels[i].log_state = log_none;
        // With nothing left running the station must not ask for a password to stop nothing.
        if (!any_started()) {
            p_.globals.logging_active = false;
            p_.menus.startstop_caption = QStringLiteral("Start all channels");
            if (chart_timer_running_)
                stop_chart_timer();
        }
        return false;
    }
    p_.menus.start_channel_caption[i] = QStringLiteral("Stop channel ") + sensor_number(i);
    report(i, " Measure started ");
    return true;
}

void channel_control::start_log()
{
    start_chart_timer();
    for (int i = 0; i < p_.globals.sensor_count && i < channel_count; ++i) {
        // A failed port ends the loop; later slots stay unstarted.
        if (!start_slot(i))
            return;
        p_.menus.startstop_caption = QStringLiteral("Stop all channels");
    }
}

void channel_control::start_log_ch(int i)
{
    if (!is_channel_index(i))
        return;
    p_.globals.channel_started[i] = true;
    if (!chart_timer_running_)
        start_chart_timer();
    start_slot(i);
}

void channel_control::stop_slot(int i)
{
    p_.hardware.stop_poll_timer(i);
    p_.hardware.disarm_watchdog(i);
    p_.hardware.close_port(i);
    p_.logs.close_log(i);
    p_.globals.channel_started[i] = false;
    p_.menus.start_channel_caption[i] = QStringLiteral("Start channel ") + sensor_number(i);
    report(i, " Measure stopped ");
}

void channel_control::stop_log()
{
    stop_chart_timer();
    // Each configured slot gets the stop steps and a stopped event line, started or not.
    for (int i = 0; i < p_.globals.sensor_count && i < channel_count; ++i)
        stop_slot(i);
    p_.menus.startstop_caption = QStringLiteral("Start all channels");
}

void channel_control::stop_log_ch(int i)
{
    if (!is_channel_index(i))
        return;
    // Checked before stop_slot clears the flag of i, so the timer stops here only when that flag
    // was already cleared, as start_channel does.
    if (!any_started())
        stop_chart_timer();
    stop_slot(i);
}

} // namespace kestra
