/*
 * Runs the alarms command: builds a journal filter from the time, system and alarm arguments,
 * opens the journal read-only and streams each matching row into a CSV table on a checked output.
 * A failed query still finishes the table with the rows already read, and any failure gives exit
 * code 1.
 */
#include "xlg_alarms.h"
#include "alarms/alarm_journal_csv.h"
#include "alarms/alarm_journal_store.h"
#include "logging/wall_clock_zone.h"
#include "checked_output.h"
#include <QFileInfo>

namespace kestra::xlg {

namespace {

qint64 utc_ms_of(utc_time t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

} // namespace

int run_alarms(const arguments& args, QTextStream& err)
{
    // parse_arguments lets alarms through only with exactly one input.
    const QString& path = args.inputs.front();
    if (!QFileInfo(path).isFile()) {
        err << path << ": no such file\n";
        return 1;
    }
    alarm_journal_filter filter;
    // The range as instants, as for the logs: a repeated hour's two passes are told apart.
    if (args.from)
        filter.from_utc_ms = utc_ms_of(wall_clock_zone(*args.from).earliest(*args.from));
    // --to is widened to the last millisecond of its second: latest() takes the later pass of a
    // repeated wall-clock time, and the added 999 ms keep rows inside that second.
    if (args.to)
        filter.to_utc_ms = utc_ms_of(wall_clock_zone(*args.to).latest(*args.to)) + 999;
    filter.system = args.system;
    filter.alarm_id = args.alarm_id;

    alarm_journal_store journal;
    if (!journal.open(path, alarm_journal_store::access::read_only)) {
        err << journal.error() << '\n';
        return 1;
    }
    checked_output out;
    if (!out.open(args.output, err))
        return 1;
    alarm_journal_csv table(out.device(), args.excel ? csv_dialect::spreadsheet() : csv_dialect{});
    int code = 0;
    if (!journal.query(filter, [&](const alarm_journal_row& row) {
            table.add(row);
            return true;
        })) {
        err << journal.error() << '\n';
        code = 1;
    }
    table.finish();
    if (!out.close(err))
        code = 1;
    return code;
}

} // namespace kestra::xlg
