#pragma once
#include "logging/log_record.h"
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

namespace kestra::xlg {

enum class command { help, version, info, export_csv, plot, alarms };

struct arguments {
    command what = command::help;
    QStringList inputs; // files and directories as given
    std::optional<log_time> from;
    std::optional<log_time> to; // inclusive
    QString output;             // -o, empty or "-": standard output
    bool curves = false;
    bool events = false;
    bool excel = false; // for a spreadsheet of a decimal-comma locale: ';', ',', a byte-order mark
    QSize size{1600, 500};
    int system = 0;      // alarms: 1..6; plot: the n-th system info lists; 0 every system
    QString alarm_id;    // alarms: one alarm, empty every one
};

// The command line, or the reason it is not one (a usage error, exit code 2).
struct parsed_arguments {
    std::optional<arguments> args;
    QString error;
};

parsed_arguments parse_arguments(const QStringList& argv);

// "2019-06-25", "2019-06-25T14:00", "2019-06-25 14:00:30"; a date alone means its midnight, or
// as an end its last second. A time with its UTC offset or Z, as the tool writes them
// ("2026-12-13T21:52:17+00:00"), is that instant in the station's zone.
std::optional<log_time> parse_time(const QString& text, bool as_end);

// The --help text.
QString usage_text();

// Whether the name of an output or input is "-": standard output or standard input.
inline bool is_standard_stream(const QString& name) { return name == QStringLiteral("-"); }

} // namespace kestra::xlg
