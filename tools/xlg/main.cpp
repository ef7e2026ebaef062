#include "checked_output.h"
#include "input_files.h"
#include "xlg_alarms.h"
#include "xlg_arguments.h"
#include "xlg_export.h"
#include "xlg_info.h"
#include "xlg_plot.h"
#include <QStringList>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

using namespace kestra::xlg;

int main(int argc, char** argv)
{
    QStringList argv_list;
    for (int i = 0; i < argc; ++i)
        argv_list << QString::fromLocal8Bit(argv[i]);
    QTextStream err(stderr);
    checked_output standard_output;
    if (!standard_output.open(QString(), err))
        return 1;
    QTextStream out(&standard_output.device());
    // What goes to standard output counts as written only once it is: a full disk or a closed
    // pipe turns a finished command into a failed one.
    auto finished = [&](int code) {
        out.flush();
        err.flush();
        if (!standard_output.close(err))
            code = std::max(code, 1);
        err.flush();
        return code;
    };
    const parsed_arguments parsed = parse_arguments(argv_list);
    if (!parsed.args) {
        err << "kestra-xlg: " << parsed.error << "\n\n" << usage_text();
        return 2;
    }
    const arguments& args = *parsed.args;
    if (args.what == command::help) {
        out << usage_text();
        return finished(0);
    }
    // A journal is one database file, not logs to gather from directories.
    if (args.what == command::alarms)
        return finished(run_alarms(args, err));
    QStringList missing;
    const QStringList files = input_files(args.inputs, missing);
    for (const QString& m : missing)
        err << m << ": no such file or directory\n";
    err.flush();
    int code = missing.isEmpty() ? 0 : 1;
    if (files.isEmpty()) {
        err << "kestra-xlg: no log files to read\n";
        return 1;
    }
    int result = 0;
    switch (args.what) {
    case command::info:
        result = run_info(files, out, err);
        break;
    case command::export_csv:
        result = run_export(args, files, err);
        break;
    case command::plot:
        result = run_plot(argc, argv, args, files, err);
        break;
    case command::help:
    case command::alarms:
        break;
    }
    return finished(std::max(code, result));
}
