// The register map in docs/integration.md is what integrators wire their systems by: every row
// must say what the gateway's own register image writes there, and every register it writes
// must have its row.
#include "channel/value_units.h"
#include "config/station_settings.h"
#include "gateway/register_image.h"
#include <QFile>
#include <QRegularExpression>
#include <map>
#include <gtest/gtest.h>

using namespace kestra;

namespace {

// An unreadable file gives an empty string, which the first two tests reject before parsing.
QString integration_doc()
{
    QFile file(QStringLiteral(KESTRA_SOURCE_DIR "/docs/integration.md"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Every field gets a value no other field has, so a value found in a register names its field.
constexpr int32_t system_number = 3;
// field_values maps each name the document rows use to the value its register must hold. "system"
// is the sensor number, which the tests below place at index system_number - 1.
struct filled_channel {
    sensor_channel ch;
    std::map<QString, int32_t> field_values{{QStringLiteral("system"), system_number}};

    filled_channel()
    {
        const std::pair<const char*, int32_t sensor_channel::*> scalars[] = {
            {"tsignal", &sensor_channel::tsignal},       {"speed", &sensor_channel::speed},
            {"tvoltage", &sensor_channel::tvoltage},     {"teff_dc", &sensor_channel::teff_dc},
            {"teff_ac", &sensor_channel::teff_ac},       {"status_word1", &sensor_channel::status_word1},
            {"status_word2", &sensor_channel::status_word2}, {"NUMZYL", &sensor_channel::NUMZYL},
        };
        // Scalars take 100 to 107 in table order. Speeds take 1000 + c, speed deviations 2000 + c,
        // thermos 3000 + c and thermo deviations 4000 + c, so the ranges stay apart for fewer than
        // 1000 cylinders.
        int32_t next = 100;
        for (const auto& [name, field] : scalars)
            field_values[QString::fromLatin1(name)] = ch.*field = next++;
        for (int c = 0; c < max_cylinders; ++c) {
            const auto i = static_cast<size_t>(c);
            // The document counts cylinders from 1, so array index c is named [c + 1].
            const QString n = QStringLiteral("[%1]").arg(c + 1);
            field_values[QStringLiteral("cyl_speed") + n] = ch.cyl_speed[i] = 1000 + c;
            field_values[QStringLiteral("cyl_thermo") + n] = ch.cyl_thermo[i] = 3000 + c;
            // Deviations go out rounded.
            ch.cyl_speed_dev[i] = 2000 + c + 0.25;
            field_values[QStringLiteral("cyl_speed_dev") + n] = 2000 + c;
            ch.cyl_thermo_dev[i] = 4000 + c - 0.25;
            field_values[QStringLiteral("cyl_thermo_dev") + n] = 4000 + c;
        }
    }
};

// Offset -> field name as the document's rows state them: "12–35 | `cyl_speed[1..24]`" stands
// for 24 rows.
std::map<int, QString> documented_offsets(const QString& doc, const QString& table, QStringList& errors)
{
    // A table is the text between "<!-- name" and "<!-- end of name -->". A missing marker or
    // reversed markers give an error and no rows.
    const qsizetype from = doc.indexOf(QStringLiteral("<!-- ") + table);
    const qsizetype to = doc.indexOf(QStringLiteral("<!-- end of ") + table + QStringLiteral(" -->"));
    std::map<int, QString> offsets;
    if (from < 0 || to < from) {
        errors << QStringLiteral("no %1 between its markers").arg(table);
        return offsets;
    }
    // The pattern matches a first cell with an offset or an en-dash range, then a backticked field
    // with an optional [a..b] index range. Headers, separators and prose do not match and are
    // skipped.
    static const QRegularExpression row(QStringLiteral(
        "^\\|\\s*(\\d+)(?:–(\\d+))?\\s*\\|\\s*`(\\w+)(?:\\[(\\d+)\\.\\.(\\d+)\\])?`\\s*\\|"));
    for (const QString& line : doc.mid(from, to - from).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = row.match(line);
        if (!m.hasMatch())
            continue;
        const int first = m.captured(1).toInt();
        // A single offset is a range of one.
        const int last = m.captured(2).isEmpty() ? first : m.captured(2).toInt();
        const bool indexed = !m.captured(4).isEmpty();
        const int index_first = indexed ? m.captured(4).toInt() : 0;
        // "12–35" against [1..24] gives 23 = 23. A mismatch is reported, but the row is still
        // expanded.
        if (indexed && m.captured(5).toInt() - index_first != last - first)
            errors << QStringLiteral("row \"%1\": the offsets and the indices differ in number").arg(line);
        for (int offset = first; offset <= last; ++offset) {
            // For "12–35 | `cyl_speed[1..24]`", offset 12 gives cyl_speed[1] and offset 35 gives
            // cyl_speed[24].
            const QString field = indexed ? m.captured(3) + QStringLiteral("[%1]").arg(index_first + offset - first) : m.captured(3);
            // emplace keeps the first row's field, so a later duplicate only adds an error.
            if (!offsets.emplace(offset, field).second)
                errors << QStringLiteral("offset %1 has two rows").arg(offset);
        }
    }
    return offsets;
}

// Because every field's value is unique, finding the field's value at an offset proves the image
// writes that field there.
void compare(const std::map<int, QString>& documented, const std::map<int, int32_t>& written,
             const std::map<QString, int32_t>& field_values, QStringList& errors)
{
    for (const auto& [offset, field] : documented) {
        const auto value = field_values.find(field);
        if (value == field_values.end())
            errors << QStringLiteral("offset %1: `%2` is no field of the register image").arg(offset).arg(field);
        else if (!written.contains(offset))
            errors << QStringLiteral("offset %1: documented as `%2`, never written").arg(offset).arg(field);
        else if (written.at(offset) != value->second)
            errors << QStringLiteral("offset %1: documented as `%2`, but the image writes another field there").arg(offset).arg(field);
    }
    // Checks the reverse direction, so a register the image writes with no row is caught.
    for (const auto& [offset, value] : written)
        if (!documented.contains(offset))
            errors << QStringLiteral("offset %1 is written (value %2) but has no row").arg(offset).arg(value);
}

} // namespace

TEST(register_map_doc, every_row_says_what_the_register_image_writes_there_and_none_is_missing)
{
    const QString doc = integration_doc();
    ASSERT_FALSE(doc.isEmpty());
    // The document's prose must state the block size and the highest base as the code defines
    // them.
    EXPECT_TRUE(doc.contains(QStringLiteral("**`REGBase` + %1·s**").arg(registers_per_sensor)));
    EXPECT_TRUE(doc.contains(QStringLiteral("(0..%1, so all six blocks and their link state fit").arg(max_register_base)));

    const filled_channel filled;
    constexpr int32_t base = 1000;
    // Sensor index 2 is system 3. A nonzero index makes the block subtraction below count.
    constexpr int index = system_number - 1;
    std::map<int, int32_t> written; // offset in the system's block -> value
    for (const int kind : {kind_linear, kind_status, kind_cyl_speed, kind_cyl_thermo}) {
        const auto part = build_register_part(filled.ch, index, kind, base);
        ASSERT_TRUE(part.has_value()) << kind;
        for (size_t i = 0; i < part->values.size(); ++i)
            written[part->start - base - registers_per_sensor * index + static_cast<int>(i)] = part->values[i];
    }

    QStringList errors;
    const std::map<int, QString> documented = documented_offsets(doc, QStringLiteral("register map"), errors);
    compare(documented, written, filled.field_values, errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    // 110 registers minus the unused B+9.
    EXPECT_EQ(documented.size(), 109u) << "every register of the block but B+9";
}

TEST(register_map_doc, the_link_state_rows_say_what_each_system_writes_after_the_six_blocks)
{
    const QString doc = integration_doc();
    ASSERT_FALSE(doc.isEmpty());
    // The link-state formula in the prose must carry the code's link offset and per-sensor count.
    EXPECT_TRUE(doc.contains(QStringLiteral("**`REGBase` + %1 + %2·s**").arg(link_block_offset).arg(link_registers_per_sensor)));
    QStringList errors;
    const std::map<int, QString> documented = documented_offsets(doc, QStringLiteral("link state"), errors);
    EXPECT_EQ(documented.size(), size_t(link_registers_per_sensor));
    // Two states, so the flags that are 0 or 1 are told apart too.
    const filled_channel filled;
    for (const bool valid : {true, false}) {
        // The heartbeat 7001 and age 7002 values clash with no flag or system number.
        const link_view link{valid, 7001, 7002, !valid};
        const std::map<QString, int32_t> fields{{QStringLiteral("system"), system_number},
                                                {QStringLiteral("data_valid"), valid ? 1 : 0},
                                                {QStringLiteral("heartbeat"), 7001},
                                                {QStringLiteral("age_s"), 7002},
                                                {QStringLiteral("engineer_call"), valid ? 0 : 1}};
        constexpr int32_t base = 1000;
        const auto part = build_register_part(filled.ch, system_number - 1, kind_link, base, link);
        ASSERT_TRUE(part.has_value());
        std::map<int, int32_t> written;
        for (size_t i = 0; i < part->values.size(); ++i)
            written[part->start - base - link_block_offset - link_registers_per_sensor * (system_number - 1) + int(i)] = part->values[i];
        // Errors build up over both states, so a row that is wrong in either one is reported.
        compare(documented, written, fields, errors);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// A SCADA set up from the reference alone must get data: every key the cycle needs is listed
// with the default a missing key takes.
TEST(register_map_doc, the_modbus_keys_the_cycle_needs_are_listed_with_their_defaults)
{
    const QString doc = integration_doc();
    const station_settings defaults;
    // IPAdr has no default and is shown as a dash. Every other default comes from a
    // default-constructed station_settings, so the document has to follow the code's defaults.
    const std::pair<const char*, QString> keys[] = {
        {"IPAdr", QStringLiteral("—")},
        {"IPPort", QString::number(defaults.IPport)},
        {"IPAutoC", QString::number(defaults.IPAutoC)},
        {"REGBase", QString::number(defaults.REGBase)},
        {"IpenaTRS", QString::number(defaults.IPenaTRS)},
        {"Ipsysstat", QString::number(defaults.IPsysstat)},
        {"Ippolar", QString::number(defaults.IPpolar)},
        {"IPlinkstat", QString::number(defaults.IPlinkstat)},
        {"IPRefresh", QString::number(defaults.IPRefresh)},
    };
    for (const auto& [key, value] : keys)
        EXPECT_TRUE(doc.contains(QStringLiteral("| `%1` | %2 |").arg(QString::fromLatin1(key), value))) << key;
    // The document must name the Modbus unit identifier the code uses.
    EXPECT_TRUE(doc.contains(QStringLiteral("unit identifier **%1**").arg(int(modbus_unit_id))));
}

// The register table names each measurement's unit as the one table of units does, so the
// registers, MQTT and the CSV export cannot drift apart.
TEST(register_map_doc, the_measurement_rows_name_the_units_of_the_station_table)
{
    const QString doc = integration_doc();
    const char* const fields[] = {"tsignal", "speed", "tvoltage", "teff_dc", "teff_ac"};
    for (size_t i = 0; i < measurement_units.size(); ++i) {
        // Offset 0 holds the system number, so measurement i sits on row i + 1 and pairs with
        // fields[i]. The fourth cell holds the unit.
        const QRegularExpression row(QStringLiteral("^\\| %1 \\| `%2` \\| [^|]+ \\| ([^|]+) \\|").arg(i + 1).arg(QString::fromLatin1(fields[i])),
                                     QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = row.match(doc);
        ASSERT_TRUE(m.hasMatch()) << fields[i];
        // startsWith lets the unit cell carry more text after the unit taken from the station
        // table.
        EXPECT_TRUE(m.captured(1).trimmed().startsWith(unit_text(measurement_units[i].register_unit))) << fields[i] << ": " << m.captured(1).toStdString();
    }
}
