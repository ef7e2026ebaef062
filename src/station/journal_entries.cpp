/*
 * Turns status lines and alarm state changes into journal entries with a priority and, where it is
 * known, fields naming the system and the alarm. status_line_entry tries each status condition's
 * on text, and for on_off rows its off text, before falling back on text patterns for engineer
 * calls, write failures, recovered losses and low disk space; any other line goes at info.
 * alarm_transition_entry builds an operator's sentence from the change, words the state through
 * alarm_state_words and attaches the change's fields.
 */
#include "station/journal_entries.h"
#include "alarms/engineer_call_text.h"
#include "link/status_conditions.h"
#include <QRegularExpression>

namespace kestra {

namespace {

// "SRE 2 Main Alarm DC ON": the number between the source and the condition's text.
bool names_condition(const QString& line, const char* source, const char* text, QString& system)
{
    // The line must end with the condition's text exactly; an empty text never matches, so a row
    // with nothing in a text cannot claim a line through it.
    const QLatin1StringView tail(text);
    if (tail.isEmpty() || !line.endsWith(tail))
        return false;
    // The digits must be the last characters before the text, so the text has to follow them
    // directly and any separating space belongs to the text.
    static const QRegularExpression number(QStringLiteral("(\\d+)$"));
    const QString head = line.left(line.size() - tail.size());
    const QString source_text = QLatin1StringView(source) + QLatin1Char(' ');
    const QRegularExpressionMatch m = number.match(head);
    // Only the end of what comes before the digits is checked, so anything may precede the source,
    // and a line with no digits there is no match.
    if (!m.hasMatch() || !head.left(m.capturedStart()).endsWith(source_text))
        return false;
    system = m.captured(1);
    return true;
}

// An entry with no fields.
journal_entry entry(journal_priority priority, const QString& message) { return journal_entry{priority, message, {}}; }

} // namespace

journal_entry status_line_entry(const QString& line)
{
    // The first row whose text matches wins, so the table's order decides between rows that could
    // both match.
    for (const status_condition& row : status_conditions()) {
        QString system;
        const bool on = names_condition(line, row.source, row.on_text, system);
        // The on text is tried first; a match gives warning, a match of the off text gives notice.
        if (on || (row.kind == status_condition::on_off && names_condition(line, row.source, row.off_text, system))) {
            journal_entry e = entry(on ? journal_priority::warning : journal_priority::notice, line);
            // The system is the matched digits as written, not a parsed number.
            e.fields = {{"KESTRA_SYSTEM", system}, {"KESTRA_ALARM", QString::fromLatin1(row.alarm_id)}};
            return e;
        }
    }
    // For the true form only the part before its first colon, plus that colon, has to appear
    // anywhere in the line, so the number the text carries does not matter.
    if (line.endsWith(engineer_call_text(false, 0)))
        return entry(journal_priority::notice, line);
    if (line.contains(engineer_call_text(true, 0).section(QLatin1Char(':'), 0, 0) + QLatin1Char(':')))
        return entry(journal_priority::warning, line);
    // A log or event file that cannot be written loses data until it can again.
    if (line.contains(QLatin1String(": cannot write ")))
        return entry(journal_priority::error, line);
    // Both fragments may stand anywhere in the line and in either order.
    if (line.contains(QLatin1String(" again, ")) && line.contains(QLatin1String(" lost")))
        return entry(journal_priority::notice, line);
    if (line.contains(QLatin1String("Low disk space: ")))
        return entry(journal_priority::warning, line);
    return entry(journal_priority::info, line);
}

QString alarm_state_words(alarm_state state)
{
    switch (state) {
    case alarm_state::normal: return QStringLiteral("normal");
    case alarm_state::active_unacknowledged: return QStringLiteral("active, not acknowledged");
    case alarm_state::active_acknowledged: return QStringLiteral("active, acknowledged");
    case alarm_state::cleared_unacknowledged: return QStringLiteral("cleared, not acknowledged");
    }
    // A value outside the four states gives an empty string.
    return QString();
}

journal_entry alarm_transition_entry(const alarm_transition& change)
{
    // Normal and cleared states keep notice.
    journal_priority priority = journal_priority::notice;
    if (change.state == alarm_state::active_unacknowledged)
        priority = journal_priority::warning;
    else if (change.state == alarm_state::active_acknowledged)
        priority = journal_priority::info;
    // For system 3 with a location "Hall" and no "by": "Sensor 3 (Hall): <text>: active, not
    // acknowledged".
    QString message = QStringLiteral("Sensor ") + QString::number(change.system);
    if (!change.location.isEmpty())
        message += QStringLiteral(" (") + change.location + QLatin1Char(')');
    message += QStringLiteral(": ") + change.text + QStringLiteral(": ") + alarm_state_words(change.state);
    if (!change.by.isEmpty())
        message += QStringLiteral(" by ") + change.by;
    // KESTRA_LOCATION is attached even when the location is empty.
    return journal_entry{priority,
                         message,
                         {{"KESTRA_SYSTEM", QString::number(change.system)},
                          {"KESTRA_ALARM", change.alarm_id},
                          {"KESTRA_ALARM_STATE", alarm_state_name(change.state)},
                          {"KESTRA_LOCATION", change.location}}};
}

} // namespace kestra
