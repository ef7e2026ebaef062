/*
 * Turns merged log lines into up to three CSV tables, records, curves and events, written to the
 * devices given to the constructor. declare gathers the value columns of every file beforehand;
 * add then sends each line by its kind to a table, builds once per file a plan of its location,
 * scales and target columns, writes the table's column row before its first row, and appends rows
 * to a buffer that is written out in large blocks. finish gives each table still without rows its
 * column row, writes every buffer and reports whether any write failed. One sequence counter
 * numbers the rows of all tables in the order add sees them.
 */
#include "logging/log_csv_export.h"
#include "channel/value_units.h"
#include "logging/csv_row.h"
#include "logging/wall_clock_zone.h"
#include <charconv>

namespace kestra {

namespace {

// A table's buffer is written once it holds 256 KiB, so a long export needs few device writes.
constexpr size_t flush_at = 256 * 1024;
// The value tags of a REC1 line when the header gives no usable REC1 structure, in the order the
// header writer lists them after T1.
const QStringList default_fields = {QStringLiteral("T2"), QStringLiteral("T3"), QStringLiteral("T6"), QStringLiteral("T7"),
                                    QStringLiteral("T8")};

QString column_name(const log_entry_type& type)
{
    // The station's own values carry their physical unit; the header's UNIT is the chart's.
    const value_unit* known = unit_of_log_name(type.name);
    const QString unit = known ? unit_text(known->unit) : type.unit.trimmed();
    // Without a unit just the name; name "Speed" with unit "rpm" gives "Speed [rpm]".
    return unit.isEmpty() ? type.name : type.name + QStringLiteral(" [") + unit + QLatin1Char(']');
}

// What a recorded whole number is multiplied by in the export.
double export_factor(const log_entry_type* type)
{
    // A value without its entry type stays as recorded; a value the station knows uses the
    // physical size of one recorded unit, any other the header's SCALE, or 1 without one.
    if (!type)
        return 1;
    if (const value_unit* known = unit_of_log_name(type->name))
        return physical_value(*known, 1);
    return type->scale ? *type->scale : 1;
}

void append_two(std::string& out, int value)
{
    // value must lie in 0..99; 7 gives "07".
    out += char('0' + value / 10);
    out += char('0' + value % 10);
}

void append_number(std::string& out, int64_t value)
{
    // 24 characters hold any int64_t: at most 19 digits and a sign.
    char text[24];
    const auto r = std::to_chars(text, text + sizeof text, value);
    out.append(text, r.ptr);
}

} // namespace

log_csv_export::log_csv_export(QIODevice& records, QIODevice* curves, QIODevice* events, const csv_dialect& dialect)
    : dialect_(dialect)
{
    records_.out = &records;
    curves_.out = curves;
    events_.out = events;
}

std::string log_csv_export::field(const QString& text) const
{
    std::string out;
    append_csv_field(out, text, dialect_);
    return out;
}

void log_csv_export::append_value(std::string& row, const scaled_value& scale, int32_t raw) const
{
    const size_t from = row.size();
    // scale writes with '.'; only the characters it appended get the dialect's decimal, so "1.5"
    // becomes "1,5" and nothing earlier in the row is touched.
    scale.append(row, raw);
    if (dialect_.decimal != '.')
        for (size_t i = from; i < row.size(); ++i)
            if (row[i] == '.')
                row[i] = dialect_.decimal;
}

QStringList log_csv_export::record_columns(const log_header_info& h)
{
    QStringList columns;
    const log_structure* rec1 = h.record_structure(QStringLiteral("REC1"));
    // The first REC1 field is the time, so the values start at the second; a missing or time-only
    // structure falls back to default_fields.
    const QStringList fields = rec1 && rec1->fields.size() > 1 ? rec1->fields.mid(1) : default_fields;
    for (int i = 0; i < log_linear_values; ++i) {
        const QString tag = i < fields.size() ? fields[i] : QString();
        const log_entry_type* type = h.entry_type(tag);
        // Without its entry type (a header cut short) a value stands as recorded, and says so.
        columns << (type ? column_name(*type)
                         : (tag.isEmpty() ? QStringLiteral("value %1").arg(i + 1) : tag) + QStringLiteral(" (unscaled)"));
    }
    return columns;
}

int log_csv_export::column_index(const QString& name, const QString& file)
{
    qsizetype at = columns_.indexOf(name);
    if (at < 0) {
        // Once the column row is written it cannot name a new column, hence the warning; before
        // that the name simply joins the row of names.
        if (records_.started)
            warnings_ << file + QStringLiteral(": its column \"") + name
                             + QStringLiteral("\" was not declared; its values stand at the end of the rows, without a name");
        at = columns_.size();
        columns_ << name;
    }
    return int(at);
}

void log_csv_export::declare(const log_header_info& header)
{
    // A name already present is not added again, so files with equal NAME [UNIT] share a column
    // and the first declared order holds.
    for (const QString& c : record_columns(header))
        if (!columns_.contains(c))
            columns_ << c;
}

const log_csv_export::file_plan& log_csv_export::plan_for(const log_merge::item& item)
{
    // plans_ is indexed by item.file and grows on demand; the returned reference lasts only until
    // plans_ grows again.
    if (size_t(item.file) >= plans_.size())
        plans_.resize(size_t(item.file) + 1);
    file_plan& plan = plans_[size_t(item.file)];
    if (plan.ready)
        return plan;
    plan.ready = true;
    const log_header_info& h = item.source->header();
    plan.location = field(h.location());
    const log_structure* rec1 = h.record_structure(QStringLiteral("REC1"));
    const QStringList fields = rec1 && rec1->fields.size() > 1 ? rec1->fields.mid(1) : default_fields;
    const QStringList columns = record_columns(h);
    for (int i = 0; i < log_linear_values; ++i) {
        const log_entry_type* type = h.entry_type(i < fields.size() ? fields[i] : QString());
        plan.scales[size_t(i)] = scaled_value(export_factor(type));
        plan.column[size_t(i)] = column_index(columns[i], item.source->name());
    }
    const char* const curve_records[] = {"REC2", "REC3"};
    for (size_t k = 0; k < 2; ++k) {
        const QString record = QString::fromLatin1(curve_records[k]);
        const log_structure* s = h.record_structure(record);
        // The second field of a curve structure names its entry type: "<REC2><POLAR> T1 T4 ..."
        // with T4 named "Angular Signal" gives the kind "REC2 Angular Signal".
        const log_entry_type* type = s && s->fields.size() > 1 ? h.entry_type(s->fields[1]) : nullptr;
        plan.curve_kinds[k] = field(type ? record + QLatin1Char(' ') + type->name : record);
    }
    return plan;
}

void log_csv_export::start(table& t, const std::string& column_row)
{
    if (t.started)
        return;
    t.started = true;
    // The column row goes in front of whatever the buffer holds, once per table, with the byte
    // order mark first when the dialect asks for it.
    t.buffer.insert(0, dialect_.byte_order_mark ? "\xEF\xBB\xBF" + column_row : column_row);
}

void log_csv_export::append_time(std::string& row, log_time at)
{
    const auto day = std::chrono::floor<std::chrono::days>(at);
    // The date text is rebuilt only when the day changes; the empty test covers the first call,
    // when cached_day_ still holds its default.
    if (day != cached_day_ || cached_date_.empty()) {
        cached_day_ = day;
        const std::chrono::year_month_day ymd{day};
        cached_date_.clear();
        append_number(cached_date_, int(ymd.year()));
        cached_date_ += '-';
        append_two(cached_date_, int(unsigned(ymd.month())));
        cached_date_ += '-';
        append_two(cached_date_, int(unsigned(ymd.day())));
        // 'T' joins date and time into one ISO 8601 field; a blank when the offset gets a column
        // of its own.
        cached_date_ += dialect_.split_offset ? ' ' : 'T';
    }
    // Seconds since local midnight: 45296 gives "12:34:56".
    const int seconds = int((at - day).count());
    row += cached_date_;
    append_two(row, seconds / 3600);
    row += ':';
    append_two(row, seconds / 60 % 60);
    row += ':';
    append_two(row, seconds % 60);
}

void log_csv_export::add(const log_merge::item& item)
{
    const log_line& line = *item.line;
    table* t = nullptr;
    switch (line.kind) {
    case log_line_kind::linear:
        t = &records_;
        break;
    case log_line_kind::thermo_curve:
    case log_line_kind::angular_curve:
        // A table without device takes no rows: its lines are dropped.
        t = curves_.out ? &curves_ : nullptr;
        break;
    case log_line_kind::comment:
    case log_line_kind::marker:
        t = events_.out ? &events_ : nullptr;
        break;
    }
    if (!t)
        return;
    const file_plan& plan = plan_for(item);
    const char sep = dialect_.separator;
    // The column row is made on the table's first row, so the records' names are the columns_
    // known by then.
    if (!t->started) {
        std::string columns = leading_columns();
        if (t == &records_) {
            for (const QString& c : columns_)
                append_csv_field(columns += sep, c, dialect_);
        } else if (t == &curves_) {
            columns += sep + std::string("kind");
            for (int i = 1; i <= log_curve_points; ++i)
                columns += sep + ("p" + std::to_string(i));
        } else {
            columns += sep + std::string("kind") + sep + "text";
        }
        end_csv_row(columns);
        start(*t, columns);
    }
    std::string& row = t->buffer;
    append_time(row, line.at);
    // Without split_offset the offset follows the time in the same field.
    if (dialect_.split_offset)
        row += sep;
    append_utc_offset(row, line.utc_offset);
    row += sep;
    // One counter for all three tables, the first row getting 1.
    append_number(row, ++sequence_);
    row += sep;
    row += plan.location;
    if (line.kind == log_line_kind::linear) {
        // Each value in the column of its name and unit; the other systems' columns stay empty.
        for (int c = 0; c < int(columns_.size()); ++c) {
            row += sep;
            for (int i = 0; i < line.value_count; ++i)
                if (plan.column[size_t(i)] == c)
                    append_value(row, plan.scales[size_t(i)], line.values[size_t(i)]);
        }
        ++record_rows_;
    } else if (is_curve(line.kind)) {
        row += sep;
        row += plan.curve_kinds[line.kind == log_line_kind::thermo_curve ? 0 : 1];
        for (const int32_t p : line.points) {
            row += sep;
            append_number(row, p);
        }
        ++curve_rows_;
    } else {
        row += sep;
        row += line.kind == log_line_kind::comment ? "comment" : "marker";
        row += sep;
        append_csv_field(row, line.text, dialect_);
        ++event_rows_;
    }
    end_csv_row(row);
    flush_if_full(*t);
}

std::string log_csv_export::leading_columns() const
{
    const std::string sep(1, dialect_.separator);
    return "time" + (dialect_.split_offset ? sep + "utc_offset" : std::string()) + sep + "seq" + sep + "location";
}

void log_csv_export::flush_if_full(table& t)
{
    if (t.buffer.size() >= flush_at)
        flush(t);
}

bool log_csv_export::flush(table& t)
{
    // A table without device or without pending bytes counts as written.
    if (!t.out || t.buffer.empty())
        return true;
    const bool ok = t.out->write(t.buffer.data(), qint64(t.buffer.size())) == qint64(t.buffer.size());
    // The buffer is dropped even after a failed write and write_failed_ stays set, so finish
    // reports any failure of the whole export.
    t.buffer.clear();
    if (!ok)
        write_failed_ = true;
    return ok;
}

bool log_csv_export::finish()
{
    // A table without rows still gets its column row, so an empty export opens as a table.
    const std::string sep(1, dialect_.separator);
    if (!records_.started) {
        std::string columns = leading_columns();
        // With no file declared, the default tags stand as names.
        for (const QString& c : columns_.isEmpty() ? default_fields : columns_)
            append_csv_field(columns += sep, c, dialect_);
        end_csv_row(columns);
        start(records_, columns);
    }
    if (curves_.out && !curves_.started)
        start(curves_, leading_columns() + sep + "kind\r\n");
    if (events_.out && !events_.started)
        start(events_, leading_columns() + sep + "kind" + sep + "text\r\n");
    // Every table is flushed even after one fails.
    for (table* t : {&records_, &curves_, &events_})
        flush(*t);
    return !write_failed_;
}

} // namespace kestra
