#pragma once
#include "logging/log_record.h"
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

namespace kestra::xlg {

enum class command { help, info, export_csv, plot, alarms };

struct arguments {
    command what = command::help;
    QStringList inputs; // files and directories as given
    std::optional<log_time> from;
    std::optional<log_time> to; // inclusive
    QString output;             // -o, empty: standard output (export only)
    bool curves = false;
    bool events = false;
    bool excel = false; // for a spreadsheet of a decimal-comma locale: ';', ',', a byte-order mark
    QSize size{1600, 500};
    int system = 0;      // alarms: 1..6, 0 every system
    QString alarm_id;    // alarms: one alarm, empty every one
};

// The command line, or the reason it is not one (a usage error, exit code 2).
struct parsed_arguments {
    std::optional<arguments> args;
    QString error;
};

parsed_arguments parse_arguments(const QStringList& argv);

// "2019-06-25", "2019-06-25T14:00", "2019-06-25 14:00:30"; a date alone means its midnight, or
// as an end its last second.
std::optional<log_time> parse_time(const QString& text, bool as_end);

// The --help text.
QString usage_text();

} // namespace kestra::xlg
