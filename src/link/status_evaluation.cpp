/*
 * Compares each channel's status words with its latches, reports only the edges, then builds the
 * panel state and sends the signals. handle_status walks the condition table, then the alarm
 * inhibit, then the main alarm and lamps, and finally the not-connected report. The per-condition
 * latches and the station's alarm_latched flag per channel are the state that keeps these reports
 * to one per change. evaluated is sent last, after the panel has been given its new state.
 */
#include "link/status_evaluation.h"
#include "channel/station_globals.h"
#include "link/link_context.h"
#include "link/link_reports.h"
#include "link/status_conditions.h"

namespace kestra {

namespace {

// Wraps the table's C strings to fit report's parameters.
QLatin1StringView l1(const char* s) { return QLatin1StringView(s); }

} // namespace

status_evaluation::status_evaluation(link_context& context, QObject* parent) : QObject(parent), context_(context) {}

void status_evaluation::report(int channel, QLatin1StringView source, QLatin1StringView text, QLatin1StringView log_text)
{
    // The status text is source, a blank, the 1-based channel number and text, e.g. "SRE" + " " +
    // "3" + " Main Alarm DC ON". The log comment is log_text as it stands, and an empty one writes
    // no comment.
    context_.announce(channel, QString(source) + QLatin1Char(' ') + sensor_number(channel) + QString(text),
                      QString(log_text));
}

void status_evaluation::raise_main_alarm(int channel)
{
    const sensor_channel& ch = context_.channels.at(channel);
    station_globals& globals = context_.globals;
    // Keeps the alarm line from being raised again on every evaluation while the alarm lasts;
    // handle_status clears the flag once the alarm bit drops.
    if (globals.alarm_latched[channel])
        return;
    if (!globals.alarm_window_open)
        emit alarm_window_requested();
    emit alarm_line_shown(channel);
    const QString place = ch.location.left(25);
    // When both bits are set, both captions are emitted and the DC one arrives last.
    if (ch.status_word1 & 0x0008)
        emit alarm_line_caption_changed(channel, place + QStringLiteral("  Mainalarm AC"));
    if (ch.status_word1 & 0x0002)
        emit alarm_line_caption_changed(channel, place + QStringLiteral("  Mainalarm DC"));
    globals.alarm_latched[channel] = true;
}

void status_evaluation::handle_status(int channel)
{
    sensor_channel& ch = context_.channels.at(channel);
    status_latches& latches = ch.latches;
    link_reports& reports = context_.reports;

    // Trimmed before the loop, since one evaluation can add several status lines.
    reports.trim_status_text();

    for (const status_condition& row : status_conditions()) {
        const bool active = row.active(ch.status_word1, ch.status_word2);
        bool& latch = latches.*(row.latch);
        if (active && !latch) {
            report(channel, l1(row.source), l1(row.on_text), l1(row.on_log));
            latch = true;
        } else if (!active && latch) {
            if (row.kind == status_condition::on_off)
                report(channel, l1(row.source), l1(row.off_text), l1(row.off_log));
            latch = false;
        }
    }

    status_display shown;
    // Only inhibit_state 1 counts as running; the remaining time is copied whatever the state.
    shown.inhibit_active = ch.inhibit_state == 1;
    shown.inhibit_remaining = ch.inhibit_remaining;
    if (shown.inhibit_active && !latches.latch_alarm_inhibit) {
        report(channel, l1("SRE"), l1(" Alarm Inhibit ON"), l1("SRE Alarm Inhibit ON"));
        latches.latch_alarm_inhibit = true;
    } else if (!shown.inhibit_active && latches.latch_alarm_inhibit) {
        report(channel, l1("SRE"), l1(" Alarm Inhibit OFF"), l1("SRE Alarm Inhibit OFF"));
        latches.latch_alarm_inhibit = false;
    }

    shown.alarm_lamp = (ch.status_word1 & 0x0080) != 0;
    if (shown.alarm_lamp)
        raise_main_alarm(channel);
    else
        context_.globals.alarm_latched[channel] = false;
    shown.prealarm_lamp = (ch.status_word1 & 0x0040) != 0;
    shown.ready_lamp = (ch.status_word1 & 0x0020) != 0;

    // This report has no latch, so every evaluation of a disconnected channel reports it again.
    if (!ch.connected)
        report(channel, l1("Evaluator"), l1(" not connected"), l1("Evaluator not connected"));

    emit status_caret_to_end();
    reports.status_shown(channel, shown);
    emit evaluated(channel);
}

} // namespace kestra
