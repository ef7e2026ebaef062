#pragma once
#include "logging/log_record.h"
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace kestra {

// One entry type of the ENTRYTYPES block: what a value of a record means.
struct log_entry_type {
    QString tag;  // "T1".."T8"
    QString name; // "Speed"
    QString unit; // as written, leading blanks included ("  % alarm")
    std::optional<double> scale;
    std::optional<int32_t> color; // 0xBBGGRR
};

// One record layout of the STRUCTURE block: "<REC1><LINEAR> T1 T2 T3 T6 T7 T8 </LINEAR></REC1>".
struct log_structure {
    QString record; // "REC1"
    QString layout; // "LINEAR", "POLAR"
    QStringList fields;
};

// Everything a measurement log header says, as read back.
struct log_header_info {
    QString version;  // "MKestra Version 2.09    25.06.2019"
    QString log_name; // "20190625Or_Engine2.xlg"
    QDate log_date;
    std::optional<int> log_hour; // hourly logs only
    // The PARAMETER elements in file order (chart presentation, then the Evaluator), values
    // without the blanks around them. FIRINGORDER and FIRINGANGLE are also below, as items.
    std::vector<std::pair<QString, QString>> parameters;
    QStringList firing_order;         // "3", "A1", "B1"
    std::vector<int32_t> firing_angle;
    std::vector<log_entry_type> entry_types;
    std::vector<log_structure> structure;
    int line_count = 0; // lines up to and including "<LOG>"

    // The value of a PARAMETER element, nullopt when the header has none (the conditional ones).
    std::optional<QString> parameter(const QString& tag) const;
    const log_entry_type* entry_type(const QString& tag) const;
    const log_structure* record_structure(const QString& record) const;
    // The location the file belongs to, from LOGNAME "<stamp>Or_<location>.xlg".
    QString location() const;
    // Midnight of LOGDATE, or LOGHOUR:00 of it.
    log_time period_start() const;
    // "2019-06-25" or "2019-06-25 14:00"
    QString period_text() const;
};

} // namespace kestra
