#include "xlg_export.h"
#include "logging/log_csv_export.h"
#include "logging/log_merge.h"
#include "progress_bar.h"
#include <QFile>
#include <cstdio>
#include <memory>

namespace kestra::xlg {

namespace {

std::unique_ptr<QFile> open_output(const QString& path, QTextStream& err)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        err << path << ": cannot write: " << file->errorString() << '\n';
        return nullptr;
    }
    return file;
}

} // namespace

QString side_table_name(const QString& output, const char* what)
{
    QString base = output;
    if (base.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
        base.chop(4);
    return base + QLatin1Char('_') + QString::fromLatin1(what) + QStringLiteral(".csv");
}

int run_export(const arguments& args, const QStringList& files, QTextStream& err)
{
    int code = 0;
    auto report = [&](const log_read_problem& p) {
        err << p.message() << '\n';
        code = 1;
    };
    log_merge merge(files, report);
    merge.limit_periods(args.from, args.to);

    std::unique_ptr<QFile> records;
    if (args.output.isEmpty()) {
        records = std::make_unique<QFile>();
        if (!records->open(stdout, QIODevice::WriteOnly)) {
            err << "cannot write to standard output\n";
            return 1;
        }
    } else if (!(records = open_output(args.output, err))) {
        return 1;
    }
    std::unique_ptr<QFile> curves;
    std::unique_ptr<QFile> events;
    if (args.curves && !(curves = open_output(side_table_name(args.output, "curves"), err)))
        return 1;
    if (args.events && !(events = open_output(side_table_name(args.output, "events"), err)))
        return 1;

    log_csv_export table(*records, curves.get(), events.get());
    progress_bar progress(merge.total_bytes());
    log_merge::item item;
    int64_t count = 0;
    while (merge.next(item)) {
        if ((++count & 4095) == 0)
            progress.update(merge.consumed_bytes());
        if (args.from && item.line->at < *args.from)
            continue;
        // Merged lines come in time order: nothing after this one is in range either.
        if (args.to && item.line->at > *args.to)
            break;
        table.add(item);
    }
    progress.done();
    if (!table.finish()) {
        err << "the CSV could not be written completely\n";
        code = 1;
    }
    for (const QString& w : table.warnings())
        err << w << '\n';
    err.flush();
    return code;
}

} // namespace kestra::xlg
