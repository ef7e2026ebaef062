/*
 * Builds, line by line without line ends, the XML header a measurement log starts with: an INFO
 * block with version, log name, creation date and, for hourly logs, the hour; a PARAMETER block
 * with the chart presentation, the evaluator settings and the firing order and angles of the
 * channel; the ENTRYTYPES with name, unit, scale and colour of T1..T8; and the STRUCTURE of REC1,
 * REC2 and REC3, ending with the opening "<LOG>" the body lines follow. Small helpers format each
 * element as "<TAG>value</TAG>" or with a blank on each side of the value, and the order of the
 * appends is the order of the lines.
 */
#include "logging/log_header.h"
#include "channel/engine_geometry.h"
#include "config/number_text.h"
#include <algorithm>

namespace kestra {

namespace {

// The point count of the REC2 and REC3 structures, matching the 256 points a curve line must
// carry.
constexpr int logged_curve_points = 256;
const QString indent8 = QStringLiteral("        ");
const QString indent12 = QStringLiteral("            ");

// "        <TAG>value</TAG>"
QString tight(const char* tag, const QString& value)
{
    const QString name = QString::fromLatin1(tag);
    return indent8 + QLatin1Char('<') + name + QLatin1Char('>') + value + QStringLiteral("</") + name + QLatin1Char('>');
}
QString tight(const char* tag, int32_t value) { return tight(tag, QString::number(value)); }
QString tight(const char* tag, double value) { return tight(tag, str_form(value)); }

// "        <TAG> value </TAG>"
QString spaced(const char* tag, const QString& value)
{
    // The value with one blank on each side: "<NUMZYL> 6 </NUMZYL>".
    return tight(tag, QLatin1Char(' ') + value + QLatin1Char(' '));
}
QString spaced(const char* tag, int32_t value) { return spaced(tag, QString::number(value)); }

void add_chart(QStringList& out, const chart_presentation& p)
{
    out << tight("AXISGRIDCOLOR", p.AXISGRIDCOLOR) << tight("LEGENDFONTCOLOR", p.LEGENDFONTCOLOR)
        << tight("XAXISLABELFONTCOLOR", p.XAXISLABELFONTCOLOR) << tight("YAXISLABELFONTCOLOR", p.YAXISLABELFONTCOLOR)
        << tight("TITLEFONTCOLOR", p.TITLEFONTCOLOR) << tight("XAXISTICKCOLOR", p.XAXISTICKCOLOR)
        << tight("XAXISDATETIMEFORMAT", p.XAXISDATETIMEFORMAT) << tight("BACKGROUNDCOLOR", p.BACKGROUNDCOLOR)
        << tight("GRIDBACKGROUNDCOLOR", p.GRIDBACKGROUNDCOLOR) << tight("GRIDLINESTYLE", p.GRIDLINESTYLE)
        << tight("XAXISMIN", p.XAXISMIN) << tight("XAXISSPAN", p.XAXISSPAN) << tight("XAXISTICKS", p.XAXISTICKS)
        << tight("YAXISMIN", p.YAXISMIN) << tight("YAXISSPAN", p.YAXISSPAN) << tight("YAXISTICKS", p.YAXISTICKS);
}

void add_evaluator(QStringList& out, const sensor_channel& ch)
{
    const QString na = QStringLiteral("NA");
    out << spaced("ENGINETYPE", ch.ENGINETYPE) << spaced("CYLCONF", ch.CYLCONF) << spaced("NUMZYL", ch.NUMZYL);
    // Without test parameters TSTTIME and TSTLEN still appear, holding "NA".
    out << spaced("TSTTIME", ch.has_test_params ? QString::number(ch.TSTTIME) : na)
        << spaced("TSTLEN", ch.has_test_params ? QString::number(ch.TSTLEN) : na);
    // FWVERS is always written: from the alarm parameters when they are present, else the status
    // firmware text.
    if (ch.has_ialarm_params) {
        out << spaced("FWVERS", ch.FWVERS) << spaced("IALARMLEVEL1", ch.IALARMLEVEL1)
            << spaced("IALARMLEVEL2", ch.IALARMLEVEL2) << spaced("IALMRPM", ch.IALMRPM);
    } else {
        out << spaced("FWVERS", ch.status_fw);
    }
    if (ch.has_ialarm_timing)
        out << spaced("IMPOFFSET", ch.IMPOFFSET) << spaced("IALARMDELAY", ch.IALARMDELAY)
            << spaced("IALARMLEN", ch.IALARMLEN) << spaced("IALARMLEVEL", ch.IALARMLEVEL);
    if (ch.has_dc_percent)
        out << spaced("DCALARMPERCENT", ch.DCALARMPERCENT);
    // These three appear only when their value differs from the marker for not supplied.
    if (ch.THEFF_ALM != theff_not_supplied)
        out << spaced("THEFF_ALM", ch.THEFF_ALM);
    if (ch.THEFF_CNT != theff_not_supplied)
        out << spaced("THEFF_CNT", ch.THEFF_CNT);
    if (ch.ALMINHIBIT_TIME != inhibit_time_not_supplied)
        out << spaced("ALMINHIBIT_TIME", ch.ALMINHIBIT_TIME);
    out << spaced("EVASNR", ch.EVASNR) << spaced("ALARMLEVEL", ch.ALARMLEVEL)
        << spaced("PREALARMLEVEL", ch.PREALARMLEVEL) << spaced("OVERSPEED", ch.OVERSPEED)
        << spaced("RATEDSPEED", ch.RATEDSPEED);
}

// One line over the cylinder positions 1..NUMZYL; a NUMZYL outside 0..24 from a bad frame is
// held to the table so it can never read beside it.
template <typename Item>
QString cylinder_line(const char* tag, const sensor_channel& ch, const std::array<int32_t, max_cylinders>& entries,
                      Item item)
{
    const int count = std::clamp<int32_t>(ch.NUMZYL, 0, max_cylinders);
    const QString name = QString::fromLatin1(tag);
    QString line = indent8 + QLatin1Char('<') + name + QLatin1Char('>');
    // Each item brings its own leading blank and the closing tag one more: NUMZYL 3 with angles 0
    // 240 480 gives "<FIRINGANGLE> 0 240 480 </FIRINGANGLE>"; NUMZYL 0 gives "<FIRINGANGLE>
    // </FIRINGANGLE>".
    for (int i = 0; i < count; ++i)
        line += item(entries[static_cast<size_t>(i)]);
    return line + QStringLiteral(" </") + name + QLatin1Char('>');
}

// One ENTRYTYPES element; its colour is written only together with a scale.
struct entry_type {
    const char* tag;
    const char* name;
    QString unit;
    QString scale; // empty: no SCALE and no COLOR line
    int32_t color;
};

void add_entry_types(QStringList& out, const sensor_channel& ch, const log_header_context& context)
{
    // T3 takes unit and scale from the channel, T4 and T5 their scales from the context; the other
    // entries are fixed.
    const entry_type types[] = {
        {"T1", "Time", QStringLiteral("HH:MM:SS"), QString(), 0},
        {"T2", "Tsignal", QStringLiteral("  % alarm"), QStringLiteral("1"), 255},
        {"T3", "Speed", ch.speed_unit, str_form(ch.speed_scale), 16711680},
        {"T4", "Angular Signal", QString(), str_form(context.scale_polar_t), 255},
        {"T5", "Angular Acceleration", QString(), str_form(context.scale_polar_a), 16711680},
        {"T6", "Tvoltage", QStringLiteral("  mV x50"), QStringLiteral(".5"), 65280},
        {"T7", "Teff DC", QStringLiteral("  %alarm"), QStringLiteral("1"), 16711935},
        {"T8", "Teff AC", QStringLiteral("  %alarm"), QStringLiteral("1"), 16777215},
    };
    for (const entry_type& t : types) {
        const QString tag = QString::fromLatin1(t.tag);
        out << indent8 + QLatin1Char('<') + tag + QLatin1Char('>');
        out << indent12 + QStringLiteral("<NAME>") + QString::fromLatin1(t.name) + QStringLiteral("</NAME>");
        out << indent12 + QStringLiteral("<UNIT>") + t.unit + QStringLiteral("</UNIT>");
        // T1 has no scale, so it gets only NAME and UNIT.
        if (!t.scale.isEmpty()) {
            out << indent12 + QStringLiteral("<SCALE>") + t.scale + QStringLiteral("</SCALE>");
            out << indent12 + QStringLiteral("<COLOR>") + QString::number(t.color) + QStringLiteral("</COLOR>");
        }
        out << indent8 + QStringLiteral("</") + tag + QLatin1Char('>');
    }
}

QString polar_structure(const char* rec, const char* entry)
{
    const QString r = QString::fromLatin1(rec);
    // entry carries its blank, so "T4 " repeated gives " T1 T4 T4 ... T4 </POLAR>" with one blank
    // before the closing tag.
    return indent8 + QLatin1Char('<') + r + QStringLiteral("><POLAR> T1 ")
        + QString::fromLatin1(entry).repeated(logged_curve_points) + QStringLiteral("</POLAR></") + r + QLatin1Char('>');
}

// 7 gives "07".
QString two_digits(int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }

} // namespace

QString firing_order_item(int32_t entry)
{
    const QString caption = firing_entry_caption(entry);
    // An entry without caption adds nothing, not even the blank.
    return caption.isEmpty() ? caption : QLatin1Char(' ') + caption;
}

QStringList log_header_lines(const sensor_channel& ch, const log_header_context& context)
{
    const QDate day = context.created.date();
    QStringList out;
    out << QStringLiteral("<?xml version=\"1.0\"?>") << QStringLiteral("<!DOCTYPE LOG >") << QStringLiteral("<HEADER>")
        << QStringLiteral("    <INFO>");
    out << indent8 + QStringLiteral("<VERSION> MKestra ") + QString::fromLatin1(log_program_version) + QStringLiteral("  ")
            + QString::fromLatin1(log_build_date) + QStringLiteral(" </VERSION> ");
    out << indent8 + QStringLiteral("<LOGNAME> ") + context.log_name + QStringLiteral(" </LOGNAME> ");
    // LOGDATE is the creation date as a four-digit year followed by two-digit month and day, with
    // no separators.
    out << indent8 + QStringLiteral("<LOGDATE> ") + QString::number(day.year()).rightJustified(4, QLatin1Char('0'))
            + two_digits(day.month()) + two_digits(day.day()) + QStringLiteral(" </LOGDATE>");
    // LOGHOUR only for hourly logs, from the creation hour.
    if (context.hourly)
        out << indent8 + QStringLiteral("<LOGHOUR> ") + two_digits(context.created.time().hour())
                + QStringLiteral(" </LOGHOUR>");
    out << QStringLiteral("    </INFO>") << QStringLiteral("    <PARAMETER>");
    add_chart(out, context.chart);
    add_evaluator(out, ch);
    out << cylinder_line("FIRINGORDER", ch, ch.FIRINGORDER, firing_order_item);
    out << cylinder_line("FIRINGANGLE", ch, ch.FIRINGANGLE,
                         [](int32_t angle) { return QLatin1Char(' ') + QString::number(angle); });
    out << QStringLiteral("    </PARAMETER>") << QStringLiteral("    <ENTRYTYPES>");
    add_entry_types(out, ch, context);
    // The body lines must match this STRUCTURE: REC1 with the time T1 and five values, REC2 and
    // REC3 with the time and logged_curve_points samples of T4 and T5.
    out << QStringLiteral("    </ENTRYTYPES>") << QStringLiteral("    <STRUCTURE>")
        << indent8 + QStringLiteral("<REC1><LINEAR> T1 T2 T3 T6 T7 T8 </LINEAR></REC1>")
        << polar_structure("REC2", "T4 ") << polar_structure("REC3", "T5 ") << QStringLiteral("    </STRUCTURE>")
        << QStringLiteral("</HEADER>") << QStringLiteral("<LOG>");
    return out;
}

} // namespace kestra
