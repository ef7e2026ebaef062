#include "xlg_export.h"
#include "logging/log_csv_export.h"
#include "logging/log_merge.h"
#include "logging/wall_clock_zone.h"
#include "checked_output.h"
#include "progress_bar.h"
#include <memory>

namespace kestra::xlg {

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
        if (!p.note)
            code = 1;
    };
    log_merge merge(files, report);
    merge.limit_periods(args.from, args.to);

    checked_output records;
    if (!records.open(args.output, err))
        return 1;
    std::unique_ptr<checked_output> curves;
    std::unique_ptr<checked_output> events;
    if (args.curves && !(curves = std::make_unique<checked_output>())->open(side_table_name(args.output, "curves"), err))
        return 1;
    if (args.events && !(events = std::make_unique<checked_output>())->open(side_table_name(args.output, "events"), err))
        return 1;

    // The range as instants: the two passes of a repeated hour are told apart by them.
    const utc_time from = args.from ? wall_clock_zone(*args.from).earliest(*args.from) : utc_time::min();
    const utc_time to = args.to ? wall_clock_zone(*args.to).latest(*args.to) : utc_time::max();
    log_csv_export table(records.device(), curves ? &curves->device() : nullptr, events ? &events->device() : nullptr,
                         args.excel ? csv_dialect::spreadsheet() : csv_dialect{});
    // The column row names the values of every file to come; their headers say which.
    for (const QString& path : merge.files()) {
        const log_reader header(path);
        if (header.ok())
            table.declare(header.header());
    }
    progress_bar progress(merge.total_bytes());
    log_merge::item item;
    int64_t count = 0;
    while (merge.next(item)) {
        if ((++count & 4095) == 0)
            progress.update(merge.consumed_bytes());
        const utc_time at = instant_of(*item.line);
        if (at < from)
            continue;
        // Merged lines come in time order: nothing after this one is in range either.
        if (at > to)
            break;
        table.add(item);
    }
    progress.done();
    table.finish();
    // Each output is closed and judged on its own, so every one that failed is named.
    for (checked_output* out : {&records, curves.get(), events.get()})
        if (out && !out->close(err))
            code = 1;
    for (const QString& w : table.warnings())
        err << w << '\n';
    err.flush();
    return code;
}

} // namespace kestra::xlg
