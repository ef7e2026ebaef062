#include "xlg_arguments.h"
#include <QDateTime>

namespace kestra::xlg {

std::optional<log_time> parse_time(const QString& text, bool as_end)
{
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (day.isValid() && text.size() == 10) {
        const log_time midnight = to_log_time(QDateTime(day, QTime(0, 0)));
        return as_end ? midnight + std::chrono::days{1} - std::chrono::seconds{1} : midnight;
    }
    QString t = text;
    if (t.size() > 10 && t[10] == QLatin1Char(' '))
        t[10] = QLatin1Char('T');
    for (const char* format : {"yyyy-MM-ddTHH:mm:ss", "yyyy-MM-ddTHH:mm"}) {
        const QDateTime at = QDateTime::fromString(t, QString::fromLatin1(format));
        if (at.isValid())
            return to_log_time(at);
    }
    return std::nullopt;
}

QString usage_text()
{
    return QStringLiteral(
        "kestra-xlg: reads the station's measurement logs (.xlg)\n"
        "\n"
        "  kestra-xlg info FILE...\n"
        "      location, period, Evaluator parameters, how many lines of each kind, first and\n"
        "      last time, per file\n"
        "  kestra-xlg export FILE|DIR... [--from T] [--to T] [-o OUT.csv] [--curves] [--events]\n"
        "      the REC1 records as CSV (RFC 4180, UTF-8): time, location and the values named and\n"
        "      scaled as each header says; files and directories (their .xlg files, all levels\n"
        "      down) merged in time order across periods and systems. Without -o to standard\n"
        "      output. --curves writes the REC2/REC3 curves to OUT_curves.csv, --events the\n"
        "      comment and marker lines to OUT_events.csv (both need -o)\n"
        "  kestra-xlg plot FILE|DIR... -o OUT.png|OUT.svg [--from T] [--to T] [--size WxH]\n"
        "      the trend chart of one system as the station draws it, with comments and markers\n"
        "      marked on the time axis; by default the whole period of the files\n"
        "\n"
        "  T is a local date-time: 2019-06-25, 2019-06-25T14:00 or \"2019-06-25 14:00:30\"; --to\n"
        "  includes its time (a date alone: the whole day).\n"
        "\n"
        "Exit codes: 0 done, 1 bad input (a file that is no log, lines passed over, an output\n"
        "that cannot be written; what could be read is still written), 2 usage.\n");
}

parsed_arguments parse_arguments(const QStringList& argv)
{
    parsed_arguments out;
    auto fail = [&](const QString& text) {
        out.args.reset();
        out.error = text;
        return out;
    };
    if (argv.size() < 2)
        return fail(QStringLiteral("no command given"));
    arguments a;
    const QString& name = argv[1];
    if (name == QStringLiteral("--help") || name == QStringLiteral("-h") || name == QStringLiteral("help")) {
        out.args = a;
        return out;
    }
    if (name == QStringLiteral("info"))
        a.what = command::info;
    else if (name == QStringLiteral("export"))
        a.what = command::export_csv;
    else if (name == QStringLiteral("plot"))
        a.what = command::plot;
    else
        return fail(QStringLiteral("unknown command \"%1\"").arg(name));

    for (qsizetype i = 2; i < argv.size(); ++i) {
        const QString& arg = argv[i];
        auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= argv.size())
                return std::nullopt;
            return argv[++i];
        };
        if (arg == QStringLiteral("--help") || arg == QStringLiteral("-h")) {
            a.what = command::help;
            out.args = a;
            return out;
        }
        const bool takes_time = arg == QStringLiteral("--from") || arg == QStringLiteral("--to");
        if (a.what != command::info && takes_time) {
            const auto text = value();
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
        } else if (a.what == command::plot && arg == QStringLiteral("--size")) {
            const auto text = value();
            const QStringList wh = text ? text->split(QLatin1Char('x')) : QStringList();
            bool ok_w = false;
            bool ok_h = false;
            const int w = wh.size() == 2 ? wh[0].toInt(&ok_w) : 0;
            const int h = wh.size() == 2 ? wh[1].toInt(&ok_h) : 0;
            if (!ok_w || !ok_h || w < 200 || h < 100 || w > 20000 || h > 20000)
                return fail(QStringLiteral("--size needs WIDTHxHEIGHT in pixels, from 200x100 to 20000x20000"));
            a.size = QSize(w, h);
        } else if (arg.startsWith(QLatin1Char('-')) && arg != QStringLiteral("-")) {
            return fail(QStringLiteral("unknown option \"%1\" for %2").arg(arg, name));
        } else {
            a.inputs << arg;
        }
    }
    if (a.inputs.isEmpty())
        return fail(name + QStringLiteral(" needs at least one file"));
    if (a.from && a.to && *a.to < *a.from)
        return fail(QStringLiteral("--to is before --from"));
    if (a.what == command::export_csv && (a.curves || a.events) && a.output.isEmpty())
        return fail(QStringLiteral("--curves and --events need -o, the other tables are named after it"));
    if (a.what == command::plot) {
        const QString lower = a.output.toLower();
        if (!lower.endsWith(QStringLiteral(".png")) && !lower.endsWith(QStringLiteral(".svg")))
            return fail(QStringLiteral("plot needs -o FILE.png or -o FILE.svg"));
    }
    out.args = a;
    return out;
}

} // namespace kestra::xlg
