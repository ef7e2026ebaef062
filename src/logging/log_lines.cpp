/*
 * Formats the body lines of a measurement log. REC1 carries five of the channel's current values.
 * REC2 and REC3 carry the first 256 points of its thermo and angular curves. Comment and marker
 * lines frame a time and a text between different opening signs.
 */
#include "logging/log_lines.h"

namespace kestra {

namespace {

// Only this many points are written, so the curves must hold at least this many.
constexpr int logged_curve_points = 256;

QString curve_record(const char* tag, const std::array<int32_t, curve_points>& curve, const QString& time)
{
    const QString name = QString::fromLatin1(tag);
    QString line;
    // The reservation allows roughly seven characters per value plus the tags and the time.
    line.reserve(16 + logged_curve_points * 7);
    line += QLatin1Char('<') + name + QStringLiteral("> ") + time + QLatin1Char(' ');
    for (int i = 0; i < logged_curve_points; ++i) {
        line += QString::number(curve[static_cast<size_t>(i)]);
        line += QLatin1Char(' ');
    }
    // Each value is followed by a blank, and one more precedes the closing tag, so the line ends
    // in two blanks before it.
    line += QStringLiteral(" </") + name + QLatin1Char('>');
    return line;
}

QString framed_line(const char* opening, const QString& time, const QString& text)
{
    return QString::fromLatin1(opening) + time + QLatin1Char(' ') + text + QStringLiteral(" -->");
}

} // namespace

std::optional<QString> log_record_line(const sensor_channel& ch, int kind, const QString& time)
{
    switch (kind) {
    case record_linear:
        // Values appear as tsignal, speed, tvoltage, teff_dc, teff_ac, one blank apart.
        return QStringLiteral("<REC1> ") + time + QLatin1Char(' ') + QString::number(ch.tsignal) + QLatin1Char(' ')
            + QString::number(ch.speed) + QLatin1Char(' ') + QString::number(ch.tvoltage) + QLatin1Char(' ')
            + QString::number(ch.teff_dc) + QLatin1Char(' ') + QString::number(ch.teff_ac) + QStringLiteral(" </REC1>");
    case record_thermo:
        return curve_record("REC2", ch.thermo_curve, time);
    case record_angular:
        return curve_record("REC3", ch.angular_curve, time);
    // Any other kind, such as 2, yields no line.
    default:
        return std::nullopt;
    }
}

QString log_comment_line(const QString& time, const QString& text) { return framed_line("<!-- ", time, text); }

QString log_marker_line(const QString& time, const QString& text) { return framed_line("<#-- ", time, text); }

} // namespace kestra
