/*
 * Holds the one table of status conditions that both the status evaluation and the alarm list
 * read. It also derives each condition's alarm list text from its source and report text.
 */
#include "link/status_conditions.h"

namespace kestra {

namespace {

using c = status_condition;

// Row order is the reporting order, because handle_status walks this table front to back. A fault
// row needs every bit of its mask set, the other kinds any bit. The two words are tested
// separately, so the same mask value (0x2000 here) can appear under both kinds. Each row names its
// own latch, which holds its edge state per channel.
constexpr status_condition table[] = {
    {c::fault, 0x8000, &status_latches::latch_mem_overflow, "Evaluator", " Memory Overflow", "Evaluator Memory Overflow", "", "", "mem_overflow"},
    {c::fault, 0x4000, &status_latches::latch_crc_error, "Evaluator", " CRC Error", "Evaluator CRC Error", "", "", "crc_error"},
    {c::fault, 0x2000, &status_latches::latch_mem_timeout, "Evaluator", " Memory Timeout", "Evaluator Memory Timeout", "", "", "mem_timeout"},
    {c::fault, 0x1000, &status_latches::latch_mem_error, "Evaluator", " Memory Error", "Evaluator Memory Error", "", "", "mem_error"},
    {c::fault, 0x0004, &status_latches::latch_inca, "SRE", " INCA signal Error", "SRE INCA Error", "", "", "inca"},
    {c::fault, 0x0008, &status_latches::latch_incb, "SRE", " INCB signal Error", "SRE INCB Error", "", "", "incb"},
    {c::fault, 0x0010, &status_latches::latch_sync, "SRE", " Sync signal Error", "SRE SYNC Error", "", "", "sync"},
    {c::fault, 0x0063, &status_latches::latch_sre_not_connected, "SRE", " Not connected", "", "", "", "sre_not_connected"},
    {c::fault, 0x0020, &status_latches::latch_test_signal, "SRE", " Test signal Error", "SRE TESTSIGNAL Error", "", "", "test_signal"},
    {c::on_off, 0x2000, &status_latches::latch_overspeed, "SRE", " Overspeed Alarm ON", "SRE Overspeed Alarm ON",
     " Overspeed Alarm OFF", "SRE Overspeed Alarm OFF", "overspeed"},
    {c::on_only, 0x0100, &status_latches::latch_main_error, "SRE", " Main Error", "SRE Main error", "", "", "main_error"},
    {c::on_off, 0x0002, &status_latches::latch_main_alarm_dc, "SRE", " Main Alarm DC ON", "SRE Main ALARM DC ON",
     " Main Alarm DC OFF", "SRE Main ALARM DC OFF", "main_alarm_dc"},
    {c::on_off, 0x0001, &status_latches::latch_prealarm_dc, "SRE", " Prealarm DC ON", "SRE Prealarm DC ON", " Prealarm DC OFF",
     "SRE Prealarm DC OFF", "prealarm_dc"},
    {c::on_off, 0x0008, &status_latches::latch_main_alarm_ac, "SRE", " Main Alarm AC ON", "SRE Main ALARM AC ON",
     " Main Alarm AC OFF", "SRE Main ALARM AC OFF", "main_alarm_ac"},
    {c::on_off, 0x0004, &status_latches::latch_prealarm_ac, "SRE", " Prealarm AC ON", "SRE Prealarm AC ON", " Prealarm AC OFF",
     "SRE Prealarm AC OFF", "prealarm_ac"},
    {c::on_off, 0x8000, &status_latches::latch_main_alarm, "SRE", " Main Alarm ON", "SRE Main ALARM ON", " Main Alarm OFF",
     "SRE Main ALARM OFF", "main_alarm"},
    {c::on_off, 0x4000, &status_latches::latch_prealarm, "SRE", " Prealarm ON", "SRE Prealarm ON", " Prealarm OFF",
     "SRE Prealarm OFF", "prealarm"},
};

} // namespace

// A span over the static table, valid for the whole run.
std::span<const status_condition> status_conditions() { return table; }

QString alarm_text(const status_condition& condition)
{
    // The texts are joined directly because on_text starts with its own blank, e.g. "SRE" + " Main
    // Alarm DC ON".
    QString text = QLatin1StringView(condition.source) + QLatin1StringView(condition.on_text);
    // Only on_off rows lose their trailing " ON" (three characters): "SRE Main Alarm DC ON"
    // becomes "SRE Main Alarm DC". Fault and on_only texts such as "SRE Main Error" stay whole.
    if (condition.kind == status_condition::on_off && text.endsWith(QLatin1StringView(" ON")))
        text.chop(3);
    return text;
}

} // namespace kestra
