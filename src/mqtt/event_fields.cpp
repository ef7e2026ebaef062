/*
 * Splits an event file line into the text after its third ';' and into a system and a kind. Text
 * that starts with Evaluator, SRE or Sensor and a lone digit from 1 to 6 names that system, and
 * the rest of the text picks the kind. Any other text is kind "station" with system 0.
 */
#include "mqtt/event_fields.h"
#include <QRegularExpression>

namespace kestra {

event_fields parse_event_line(const QString& line)
{
    event_fields f;
    // "##;date;time;text": the text is everything after the third separator, separators in it
    // included.
    int separators = 0;
    qsizetype at = 0;
    while (separators < 3 && at < line.size())
        if (line[at++] == QLatin1Char(';'))
            ++separators;
    // With fewer than three separators, the whole trimmed line is the text.
    f.text = (separators == 3 ? line.mid(at) : line).trimmed();
    // The lookahead keeps "SRE 12" from matching as system 1.
    static const QRegularExpression of_system(QStringLiteral("^(?:Evaluator|SRE|Sensor) ([1-6])(?!\\d)(.*)$"));
    const QRegularExpressionMatch m = of_system.match(f.text);
    if (!m.hasMatch()) {
        f.kind = QStringLiteral("station");
        return f;
    }
    f.system = m.captured(1).toInt();
    const QString rest = m.captured(2).trimmed();
    if (rest == QLatin1String("connected") || rest == QLatin1String("not connected"))
        f.kind = QStringLiteral("link");
    else if (rest.startsWith(QLatin1String("Measure ")))
        f.kind = QStringLiteral("channel");
    else if (rest.contains(QLatin1String("Alarm Inhibit")))
        f.kind = QStringLiteral("inhibit");
    else if (rest.startsWith(QLatin1String("log:")))
        f.kind = QStringLiteral("storage");
    else
        f.kind = QStringLiteral("status");
    return f;
}

} // namespace kestra
