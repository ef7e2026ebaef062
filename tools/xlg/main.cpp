#include "checked_output.h"
#include "input_files.h"
#include "xlg_alarms.h"
#include "xlg_arguments.h"
#include "xlg_export.h"
#include "xlg_info.h"
#include "xlg_plot.h"
#include "log_systems.h"
#include <QFile>
#include <QStringList>
#include <QTemporaryFile>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

using namespace kestra::xlg;

namespace {

// The tool's own words go to standard error as text it wrote; what Qt says about its platform
// (XDG_RUNTIME_DIR, fonts) is no business of someone reading logs. Critical ones still show.
void quiet_library_messages(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "kestra-xlg: %s\n", qPrintable(text));
}

// A log read from standard input: the reader seeks in its file, so the stream is copied to a
// temporary file first, and the copy stands in for "-".
bool copy_standard_input(QTemporaryFile& copy, QTextStream& err)
{
    QFile in;
    if (!copy.open() || !in.open(STDIN_FILENO, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        err << "standard input: cannot read: " << (copy.isOpen() ? in.errorString() : copy.errorString()) << '\n';
        return false;
    }
    char buffer[65536];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) {
            err << "standard input: cannot read: " << in.errorString() << '\n';
            return false;
        }
        if (n == 0)
            break;
        if (copy.write(buffer, n) != n) {
            err << copy.fileName() << ": cannot write: " << copy.errorString() << '\n';
            return false;
        }
    }
    return copy.flush();
}

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(quiet_library_messages);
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
    arguments args = *parsed.args;
    if (args.what == command::help) {
        out << usage_text();
        return finished(0);
    }
    if (args.what == command::version) {
        out << "kestra-xlg " << KESTRA_VERSION << '\n';
        return finished(0);
    }
    QTemporaryFile standard_input;
    if (const qsizetype dash = args.inputs.indexOf(QStringLiteral("-")); dash >= 0) {
        if (!copy_standard_input(standard_input, err))
            return finished(1);
        args.inputs[dash] = standard_input.fileName();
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
        result = run_info(files, standard_input.fileName(), out, err);
        if (const std::vector<log_system> systems = log_systems(files); !systems.empty())
            out << "\nsystems: " << log_systems_text(systems) << '\n';
        break;
    case command::export_csv:
        result = run_export(args, files, err);
        break;
    case command::plot:
        result = run_plot(argc, argv, args, files, err);
        break;
    case command::help:
    case command::version:
    case command::alarms:
        break;
    }
    return finished(std::max(code, result));
}
