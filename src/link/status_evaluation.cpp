#include "link/status_evaluation.h"
#include "channel/station_globals.h"
#include "link/link_context.h"
#include "link/link_reports.h"

namespace kestra {

namespace {

struct fault_row {
    int32_t mask;
    bool status_latches::*latch;
    const char* source;
    const char* text;
    const char* log_text; // empty: no log comment
};

// status_word2: reported once when active, cleared silently.
constexpr fault_row fault_rows[] = {
    {0x8000, &status_latches::latch_mem_overflow, "Evaluator", " Memory Overflow", "Evaluator Memory Overflow"},
    {0x4000, &status_latches::latch_crc_error, "Evaluator", " CRC Error", "Evaluator CRC Error"},
    {0x2000, &status_latches::latch_mem_timeout, "Evaluator", " Memory Timeout", "Evaluator Memory Timeout"},
    {0x1000, &status_latches::latch_mem_error, "Evaluator", " Memory Error", "Evaluator Memory Error"},
    {0x0004, &status_latches::latch_inca, "SRE", " INCA signal Error", "SRE INCA Error"},
    {0x0008, &status_latches::latch_incb, "SRE", " INCB signal Error", "SRE INCB Error"},
    {0x0010, &status_latches::latch_sync, "SRE", " Sync signal Error", "SRE SYNC Error"},
    {0x0063, &status_latches::latch_sre_not_connected, "SRE", " Not connected", ""},
    {0x0020, &status_latches::latch_test_signal, "SRE", " Test signal Error", "SRE TESTSIGNAL Error"},
};

struct alarm_row {
    int32_t mask;
    bool status_latches::*latch;
    bool on_off;
    const char* on_text;
    const char* on_log;
    const char* off_text;
    const char* off_log;
};

// status_word1, source SRE.
constexpr alarm_row alarm_rows[] = {
    {0x2000, &status_latches::latch_overspeed, true, " Overspeed Alarm ON", "SRE Overspeed Alarm ON",
     " Overspeed Alarm OFF", "SRE Overspeed Alarm OFF"},
    {0x0100, &status_latches::latch_main_error, false, " Main Error", "SRE Main error", "", ""},
    {0x0002, &status_latches::latch_main_alarm_dc, true, " Main Alarm DC ON", "SRE Main ALARM DC ON",
     " Main Alarm DC OFF", "SRE Main ALARM DC OFF"},
    {0x0001, &status_latches::latch_prealarm_dc, true, " Prealarm DC ON", "SRE Prealarm DC ON", " Prealarm DC OFF",
     "SRE Prealarm DC OFF"},
    {0x0008, &status_latches::latch_main_alarm_ac, true, " Main Alarm AC ON", "SRE Main ALARM AC ON",
     " Main Alarm AC OFF", "SRE Main ALARM AC OFF"},
    {0x0004, &status_latches::latch_prealarm_ac, true, " Prealarm AC ON", "SRE Prealarm AC ON", " Prealarm AC OFF",
     "SRE Prealarm AC OFF"},
    {0x8000, &status_latches::latch_main_alarm, true, " Main Alarm ON", "SRE Main ALARM ON", " Main Alarm OFF",
     "SRE Main ALARM OFF"},
    {0x4000, &status_latches::latch_prealarm, true, " Prealarm ON", "SRE Prealarm ON", " Prealarm OFF",
     "SRE Prealarm OFF"},
};

QLatin1StringView l1(const char* s) { return QLatin1StringView(s); }

} // namespace

status_evaluation::status_evaluation(link_context& context, QObject* parent) : QObject(parent), context_(context) {}

void status_evaluation::report(int channel, QLatin1StringView source, QLatin1StringView text, QLatin1StringView log_text)
{
    context_.announce(channel, QString(source) + QLatin1Char(' ') + sensor_number(channel) + QString(text),
                      QString(log_text));
}

void status_evaluation::raise_main_alarm(int channel)
{
    const sensor_channel& ch = context_.channels.at(channel);
    station_globals& globals = context_.globals;
    if (globals.alarm_latched[channel])
        return;
    if (!globals.alarm_window_open)
        emit alarm_window_requested();
    emit alarm_line_shown(channel);
    const QString place = ch.location.left(25);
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

    reports.trim_status_text();

    for (const fault_row& row : fault_rows) {
        const bool active = (ch.status_word2 & row.mask) == row.mask;
        bool& latch = latches.*(row.latch);
        if (active && !latch) {
            report(channel, l1(row.source), l1(row.text), l1(row.log_text));
            latch = true;
        } else if (!active) {
            latch = false;
        }
    }

    for (const alarm_row& row : alarm_rows) {
        const bool active = (ch.status_word1 & row.mask) != 0;
        bool& latch = latches.*(row.latch);
        if (active && !latch) {
            report(channel, l1("SRE"), l1(row.on_text), l1(row.on_log));
            latch = true;
        } else if (!active && latch) {
            if (row.on_off)
                report(channel, l1("SRE"), l1(row.off_text), l1(row.off_log));
            latch = false;
        }
    }

    status_display shown;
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

    if (!ch.connected)
        report(channel, l1("Evaluator"), l1(" not connected"), l1("Evaluator not connected"));

    emit status_caret_to_end();
    reports.status_shown(channel, shown);
}

} // namespace kestra
