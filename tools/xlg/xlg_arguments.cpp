/*
 * Parses the kestra-xlg command line into an arguments record and turns --from and --to texts into
 * wall-clock times. parse_arguments reads the command word first, then walks the remaining words
 * once, accepting each option only for the commands it belongs to and calling parse_time for time
 * values; whole-line checks run after the loop. The result carries the arguments, or an error text
 * for main to print before usage_text.
 */
#include "xlg_arguments.h"
#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

namespace kestra::xlg {

namespace {

// "...T21:52:17+00:00", "...T21:52:17Z", "+0100": an instant, given back as the station's
// wall-clock time.
std::optional<log_time> parse_instant(const QString& text)
{
    // Only full date-times ending in Z or a numeric offset count as instants; seconds and a
    // fraction are optional, a space may stand for the T, and anything else falls through to
    // parse_time's wall-clock path.
    static const QRegularExpression with_offset(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}[T ]\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?(Z|[+-]\\d{2}:?\\d{2})$"));
    if (!with_offset.match(text).hasMatch())
        return std::nullopt;
    QString iso = text;
    // Position 10 is the separator the pattern just checked; making it T lets Qt's ISO parser read
    // the space form too.
    iso[10] = QLatin1Char('T');
    // Values the pattern lets through but no calendar has, such as month 13 or hour 25, come back
    // invalid and are refused.
    const QDateTime at = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!at.isValid())
        return std::nullopt;
    // The instant is converted to the local zone of the machine running the tool, then its date
    // and time of day are rebuilt as a zone-free value.
    const QDateTime local = at.toLocalTime();
    const QDate day = local.date();
    const std::chrono::local_days midnight{std::chrono::year{day.year()} / std::chrono::month{unsigned(day.month())}
                                           / std::chrono::day{unsigned(day.day())}};
    // Fractions are dropped by the integer division: 14:00:30.750 local gives midnight plus 50430
    // seconds.
    return midnight + std::chrono::seconds{local.time().msecsSinceStartOfDay() / 1000};
}

} // namespace

// Tries the offset form first, then a date with an optional time of day; as_end matters only for a
// date alone.
std::optional<log_time> parse_time(const QString& text, bool as_end)
{
    if (const auto instant = parse_instant(text))
        return instant;
    // The wall-clock time as written, never through the zone: a time the clock skipped is still
    // a time to start or stop at.
    const QDate day = QDate::fromString(text.left(10), Qt::ISODate);
    if (!day.isValid())
        return std::nullopt;
    const std::chrono::local_days midnight{std::chrono::year{day.year()} / std::chrono::month{unsigned(day.month())}
                                           / std::chrono::day{unsigned(day.day())}};
    // A date alone: midnight for --from, or for --to one day minus one second later, the 23:59:59
    // of that day.
    if (text.size() == 10)
        return as_end ? midnight + std::chrono::days{1} - std::chrono::seconds{1} : log_time{midnight};
    // Only a T or a space may follow the date, so a date with trailing text is refused rather than
    // cut.
    if (text[10] != QLatin1Char('T') && text[10] != QLatin1Char(' '))
        return std::nullopt;
    const QString clock = text.mid(11);
    // Seconds are tried first: 14:00 fails that format and gives midnight plus 50400 seconds;
    // anything else, such as a fraction, refuses the whole text.
    for (const char* format : {"HH:mm:ss", "HH:mm"}) {
        const QTime at = QTime::fromString(clock, QString::fromLatin1(format));
        if (at.isValid())
            return midnight + std::chrono::seconds{at.msecsSinceStartOfDay() / 1000};
    }
    return std::nullopt;
}

QString usage_text()
{
    return QStringLiteral(
        "Usage: kestra-xlg COMMAND FILE... [OPTION]...\n"
        "Reads the station's measurement logs (.xlg) and its alarm journal.\n"
        "\n"
        "Commands:\n"
        "  kestra-xlg info FILE...\n"
        "      location, period, Evaluator parameters, how many lines of each kind, first and\n"
        "      last time, per file; then the systems found, numbered as plot --system takes them\n"
        "  kestra-xlg export FILE|DIR... [--from T] [--to T] [-o OUT.csv] [--curves] [--events] [--excel]\n"
        "      the REC1 records as CSV (RFC 4180, UTF-8): time, seq (the order of the lines), location\n"
        "      and the values in their physical units; files and directories (their .xlg files, all levels\n"
        "      down) merged in time order across periods and systems. Without -o to standard\n"
        "      output. --curves writes the REC2/REC3 curves to OUT_curves.csv, --events the\n"
        "      comment and marker lines to OUT_events.csv (both need -o). --excel writes the\n"
        "      tables for a spreadsheet of a decimal-comma locale: the local date-time as a date and\n"
        "      the UTC offset in a column of its own, semicolons, decimal commas, a UTF-8 byte-order\n"
        "      mark, and a ' before any text that starts with = + - @ so it never runs as a formula\n"
        "  kestra-xlg plot FILE|DIR... -o OUT.png|OUT.svg [--from T] [--to T] [--size WxH] [--system N]\n"
        "      the trend chart of one system as the station draws it, with comments and markers\n"
        "      marked on the time axis; by default the whole period of the files. Files of\n"
        "      several systems need --system N, N as info numbers them. -o - writes PNG to\n"
        "      standard output\n"
        "  kestra-xlg alarms JOURNAL [--from T] [--to T] [--system N] [--alarm ID] [-o OUT.csv] [--excel]\n"
        "      the station's alarm journal (alarm_journal.db in its working directory) as CSV,\n"
        "      one row per alarm state change, oldest first: local time with its UTC offset, UTC\n"
        "      time, system, location, alarm, text, state and who acknowledged. --system 1 to 6\n"
        "      keeps one system's rows, --alarm one alarm's (main_alarm_dc, pre_alarm...). The\n"
        "      journal is only read, also while the station writes it. Without -o to standard\n"
        "      output; --excel as for export\n"
        "\n"
        "  kestra-xlg --help | --version\n"
        "\n"
        "  FILE - reads a log from standard input; -o - writes to standard output. Every option\n"
        "  that takes a value takes it as --opt VALUE or --opt=VALUE.\n"
        "\n"
        "  T is a local date-time: 2019-06-25, 2019-06-25T14:00 or \"2019-06-25 14:00:30\", or a\n"
        "  time with its UTC offset as the tool writes them (2026-12-13T21:52:17+00:00); --to\n"
        "  includes its time (a date alone: the whole day). In the hour a clock put back repeats,\n"
        "  --from starts at its first pass and --to ends after its second; a time the clock skipped\n"
        "  means the first instant after the skipped hour. Times written carry their UTC offset.\n"
        "\n"
        "Options:\n"
        "  --from T          start at T (export, plot, alarms)\n"
        "  --to T            end after T (export, plot, alarms)\n"
        "  -o FILE           write FILE; -o - writes to standard output (export, plot, alarms)\n"
        "  --curves          export the REC2/REC3 curves to OUT_curves.csv (export)\n"
        "  --events          export the comment and marker lines to OUT_events.csv (export)\n"
        "  --excel           tables for a spreadsheet of a decimal-comma locale (export, alarms)\n"
        "  --size WxH        the chart's size in pixels, default 1600x500 (plot)\n"
        "  --system N        one system: N as info numbers them (plot), 1 to 6 (alarms)\n"
        "  --alarm ID        one alarm, such as main_alarm_dc (alarms)\n"
        "  -h, --help        print this help\n"
        "  -V, --version     print the version\n"
        "\n"
        "Exit codes: 0 done, 1 bad input (a file that is no log, lines passed over, an output\n"
        "that cannot be written; what could be read is still written), 2 usage.\n");
}

// Stops at the first problem found; the command must be argv[1], so an option before it is refused
// as an unknown command.
parsed_arguments parse_arguments(const QStringList& argv)
{
    parsed_arguments out;
    // fail clears any arguments already stored, so a caller testing args alone never sees a
    // half-parsed command.
    auto fail = [&](const QString& text) {
        out.args.reset();
        out.error = text;
        return out;
    };
    if (argv.size() < 2)
        return fail(QStringLiteral("no command given"));
    arguments a;
    const QString& name = argv[1];
    // Help and version as the first word return at once, needing no input; for help the arguments
    // are returned unchanged.
    if (name == QStringLiteral("--help") || name == QStringLiteral("-h") || name == QStringLiteral("help")) {
        out.args = a;
        return out;
    }
    if (name == QStringLiteral("--version") || name == QStringLiteral("-V") || name == QStringLiteral("version")) {
        a.what = command::version;
        out.args = a;
        return out;
    }
    if (name == QStringLiteral("info"))
        a.what = command::info;
    else if (name == QStringLiteral("export"))
        a.what = command::export_csv;
    else if (name == QStringLiteral("plot"))
        a.what = command::plot;
    else if (name == QStringLiteral("alarms"))
        a.what = command::alarms;
    else
        return fail(QStringLiteral("unknown command \"%1\"").arg(name));

    // Each word after the command is taken as an option or else as an input; words consumed as
    // values advance i inside value().
    for (qsizetype i = 2; i < argv.size(); ++i) {
        // --opt=VALUE is --opt VALUE.
        QString arg = argv[i];
        std::optional<QString> inline_value;
        // Only long options split at the first '=': eq > 2 needs a name after the dashes, so --=x
        // stays whole and is refused as unknown.
        if (const qsizetype eq = arg.indexOf(QLatin1Char('=')); arg.startsWith(QStringLiteral("--")) && eq > 2) {
            inline_value = arg.mid(eq + 1);
            arg.truncate(eq);
        }
        bool value_taken = false;
        // value() prefers the inline part, else consumes the next word whatever it looks like, so
        // --from --to reads --to as the time and fails there; at the end of the line it gives
        // nullopt.
        auto value = [&]() -> std::optional<QString> {
            value_taken = true;
            if (inline_value)
                return inline_value;
            if (i + 1 >= argv.size())
                return std::nullopt;
            return argv[++i];
        };
        // --help anywhere after the command ends parsing, ahead of later errors such as a missing
        // file.
        if (arg == QStringLiteral("--help") || arg == QStringLiteral("-h")) {
            a.what = command::help;
            out.args = a;
            return out;
        }
        const bool takes_time = arg == QStringLiteral("--from") || arg == QStringLiteral("--to");
        // info takes neither times nor -o, so for info these words reach the unknown-option
        // branch.
        if (a.what != command::info && takes_time) {
            const auto text = value();
            // --to passes as_end so a date alone covers its whole day; a missing and an unreadable
            // value get the same message.
            const auto t = text ? parse_time(*text, arg == QStringLiteral("--to")) : std::nullopt;
            if (!t)
                return fail(arg + QStringLiteral(" needs a date-time such as 2019-06-25T14:00"));
            (arg == QStringLiteral("--from") ? a.from : a.to) = t;
        } else if (a.what != command::info && arg == QStringLiteral("-o")) {
            const auto text = value();
            if (!text || text->isEmpty())
                return fail(QStringLiteral("-o needs a file name"));
            a.output = *text;
        } else if (a.what == command::export_csv && arg == QStringLiteral("--curves")) {
            a.curves = true;
        } else if (a.what == command::export_csv && arg == QStringLiteral("--events")) {
            a.events = true;
        } else if ((a.what == command::export_csv || a.what == command::alarms) && arg == QStringLiteral("--excel")) {
            // --excel is shared by export and alarms; under info or plot it is an unknown option.
            a.excel = true;
        } else if (a.what == command::plot && arg == QStringLiteral("--size")) {
            const auto text = value();
            const QStringList wh = text ? text->split(QLatin1Char('x')) : QStringList();
            bool ok_w = false;
            bool ok_h = false;
            // Both parts must be whole numbers: 1600x500 passes, while 1600x, 1600x500x2 or abc
            // leave ok_w or ok_h false.
            const int w = wh.size() == 2 ? wh[0].toInt(&ok_w) : 0;
            const int h = wh.size() == 2 ? wh[1].toInt(&ok_h) : 0;
            if (!ok_w || !ok_h || w < 200 || h < 100 || w > 20000 || h > 20000)
                return fail(QStringLiteral("--size needs WIDTHxHEIGHT in pixels, from 200x100 to 20000x20000"));
            a.size = QSize(w, h);
        } else if (a.what == command::alarms && arg == QStringLiteral("--system")) {
            const auto text = value();
            bool ok = false;
            const int n = text ? text->toInt(&ok) : 0;
            // For alarms --system is checked against 1 to 6 here; for plot it is the number info
            // gives, checked here only to be at least one.
            if (!ok || n < 1 || n > 6)
                return fail(QStringLiteral("--system needs a system number from 1 to 6"));
            a.system = n;
        } else if (a.what == command::plot && arg == QStringLiteral("--system")) {
            const auto text = value();
            bool ok = false;
            const int n = text ? text->toInt(&ok) : 0;
            if (!ok || n < 1)
                return fail(QStringLiteral("--system needs the number info gives the system, from 1"));
            a.system = n;
        } else if (a.what == command::alarms && arg == QStringLiteral("--alarm")) {
            const auto text = value();
            if (!text || text->isEmpty())
                return fail(QStringLiteral("--alarm needs an alarm such as main_alarm_dc"));
            a.alarm_id = *text;
        } else if (arg.startsWith(QLatin1Char('-')) && arg != QStringLiteral("-")) {
            // Any other word starting with '-' is unknown for this command; a lone - is an input
            // meaning standard input.
            return fail(QStringLiteral("unknown option \"%1\" for %2").arg(arg, name));
        } else {
            a.inputs << arg;
        }
        // Checked after the branch ran: a flag given a value inline, such as --curves=yes, is
        // refused here.
        if (inline_value && !value_taken)
            return fail(arg + QStringLiteral(" takes no value"));
    }
    // Whole-line checks run once every word is read, so options may come in any order.
    if (a.inputs.isEmpty())
        return fail(name + QStringLiteral(" needs at least one file"));
    // run_alarms reads only inputs.front().
    if (a.what == command::alarms && a.inputs.size() > 1)
        return fail(QStringLiteral("alarms reads one journal"));
    if (a.from && a.to && *a.to < *a.from)
        return fail(QStringLiteral("--to is before --from"));
    // The extra tables are named after the -o file, so --curves or --events without -o, or with a
    // name is_standard_stream accepts, are refused.
    if (a.what == command::export_csv && (a.curves || a.events) && (a.output.isEmpty() || is_standard_stream(a.output)))
        return fail(QStringLiteral("--curves and --events need -o FILE, the other tables are named after it"));
    if (a.what == command::plot) {
        const QString lower = a.output.toLower();
        if (!lower.endsWith(QStringLiteral(".png")) && !lower.endsWith(QStringLiteral(".svg")) && !is_standard_stream(a.output))
            return fail(QStringLiteral("plot needs -o FILE.png, -o FILE.svg or -o - (PNG)"));
    }
    // main copies standard input once and replaces only the first -, so a second one is refused.
    if (a.inputs.count(QStringLiteral("-")) > 1)
        return fail(QStringLiteral("standard input (-) can be read once"));
    out.args = a;
    return out;
}

} // namespace kestra::xlg
