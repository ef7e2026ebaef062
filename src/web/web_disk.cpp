/*
 * Serves the disk side of the browser view. It finds a day's measurement logs by file name and
 * merges them into a CSV through pipe_device. It streams a day's lines of the event file into a
 * chunk pipe in batches, and lists which days exist for each system and in the event file. Dates
 * come from file names and from the "##;MM-DD-YYYY;" prefix of event lines.
 */
#include "web/web_disk.h"
#include "logging/log_csv_export.h"
#include "logging/log_merge.h"
#include "logging/log_reader.h"
#include "platform/text_codec.h"
#include "platform/trace.h"
#include "web/chunk_pipe.h"
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <set>

namespace kestra {

namespace {

// Event lines are gathered into batches of at least this size before each pipe write.
constexpr qint64 event_chunk_bytes = 64 * 1024;

// "##;MM-DD-YYYY;" opens every line of the event file.
QDate event_line_day(const QByteArray& line)
{
    // The 14-byte prefix is "##;", ten characters of date, and ';' at index 13; anything shorter
    // or different is no event line.
    if (line.size() < 14 || !line.startsWith("##;") || line[13] != ';')
        return {};
    return QDate::fromString(QString::fromLatin1(line.mid(3, 10)), QStringLiteral("MM-dd-yyyy"));
}

QRegularExpression log_name_pattern(const QString& label)
{
    // Eight digits of day, then two optional digits of hour, then "Or_", the escaped label and
    // ".xlg"; capture 1 is the day.
    return QRegularExpression(QStringLiteral("^(\\d{8})(\\d{2})?Or_%1\\.xlg$").arg(QRegularExpression::escape(label)));
}

QJsonArray newest_first(const std::set<QDate>& days)
{
    QJsonArray out;
    for (auto it = days.rbegin(); it != days.rend(); ++it)
        out.append(it->toString(Qt::ISODate));
    return out;
}

} // namespace

QDate parse_iso_day(const QString& text)
{
    // Only the exact shape passes; fromString then refuses impossible days such as month 13.
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!form.match(text).hasMatch())
        return {};
    return QDate::fromString(text, Qt::ISODate);
}

QStringList day_log_files(const web_log_place& place, QDate day)
{
    if (place.directory.isEmpty() || !day.isValid())
        return {};
    const QRegularExpression pattern = log_name_pattern(place.label);
    const QString stamp = day.toString(QStringLiteral("yyyyMMdd"));
    const QDir dir(place.directory);
    QStringList files;
    // Sorted by name, so a day's hourly files come in hour order.
    for (const QString& name : dir.entryList({QStringLiteral("*.xlg")}, QDir::Files, QDir::Name)) {
        const auto m = pattern.match(name);
        if (m.hasMatch() && m.captured(1) == stamp)
            files << dir.filePath(name);
    }
    return files;
}

bool write_day_csv(const QStringList& files, QIODevice& out)
{
    bool ok = true;
    // Problems marked as notes are traced but do not make the export fail.
    log_merge merge(files, [&ok](const log_read_problem& p) {
        trace_line(QStringLiteral("Web: ") + p.message());
        if (!p.note)
            ok = false;
    });
    // Text from the logs (a location, a comment) never runs as a formula in the spreadsheet that opens it.
    csv_dialect dialect;
    dialect.guard_formulas = true;
    log_csv_export table(out, nullptr, nullptr, dialect);
    // Every file's header is declared before the first row is added.
    for (const QString& path : merge.files()) {
        const log_reader header(path);
        if (header.ok())
            table.declare(header.header());
    }
    log_merge::item item;
    while (merge.next(item))
        table.add(item);
    // finish is called even after a problem was seen; the result is then false.
    return table.finish() && ok;
}

bool stream_event_day(const QString& event_path, QDate day, chunk_pipe& pipe)
{
    QFile file(event_path);
    // An empty path or a missing file is no error: the pipe begins with found false and true comes
    // back. A file that exists but cannot be opened returns false.
    if (event_path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        pipe.begin(false);
        return !file.exists();
    }
    bool begun = false;
    QByteArray chunk;
    // The file is in time order only as far as the clock was; every line of the day is taken.
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (event_line_day(line) != day)
            continue;
        // The pipe begins with found only once a first line of the day turns up, so a day without
        // lines still begins with found false.
        if (!begun) {
            pipe.begin(true);
            begun = true;
        }
        // A last line without a newline gets CR LF; each line is converted from CP1252 to UTF-8.
        chunk += from_cp1252(line.endsWith('\n') ? line : line + crlf).toUtf8();
        if (chunk.size() >= event_chunk_bytes) {
            // A refused write means the pipe was cancelled, so reading stops.
            if (!pipe.write(chunk.constData(), chunk.size()))
                return false;
            chunk.clear();
        }
    }
    // The whole file was read without a line of the day.
    if (!begun) {
        pipe.begin(false);
        return file.error() == QFileDevice::NoError;
    }
    // The remainder, below the batch size, goes out last.
    return (chunk.isEmpty() || pipe.write(chunk.constData(), chunk.size())) && file.error() == QFileDevice::NoError;
}

QJsonObject list_logs(const std::vector<web_log_place>& places, const QString& event_path)
{
    QJsonArray systems;
    for (const web_log_place& place : places) {
        std::set<QDate> days;
        if (!place.directory.isEmpty()) {
            const QRegularExpression pattern = log_name_pattern(place.label);
            for (const QString& name : QDir(place.directory).entryList({QStringLiteral("*.xlg")}, QDir::Files)) {
                const auto m = pattern.match(name);
                // A matching name with an impossible date gives an invalid date and is skipped.
                const QDate d = m.hasMatch() ? QDate::fromString(m.captured(1), QStringLiteral("yyyyMMdd")) : QDate();
                if (d.isValid())
                    days.insert(d);
            }
        }
        systems.append(QJsonObject{{QStringLiteral("system"), place.system},
                                   {QStringLiteral("location"), place.label},
                                   {QStringLiteral("days"), newest_first(days)}});
    }
    std::set<QDate> event_days;
    QFile file(event_path);
    if (!event_path.isEmpty() && file.open(QIODevice::ReadOnly)) {
        while (!file.atEnd())
            if (const QDate d = event_line_day(file.readLine()); d.isValid())
                event_days.insert(d);
    }
    return {{QStringLiteral("systems"), systems}, {QStringLiteral("events"), newest_first(event_days)}};
}

qint64 pipe_device::writeData(const char* data, qint64 size)
{
    // Returning -1 reports the failed write to the QIODevice caller.
    return pipe_.write(data, size) ? size : -1;
}

} // namespace kestra
