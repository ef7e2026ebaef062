// The register map in docs/integration.md is what integrators wire their systems by: every row
// must say what the gateway's own register image writes there, and every register it writes
// must have its row.
#include "gateway/register_image.h"
#include <QFile>
#include <QRegularExpression>
#include <map>
#include <gtest/gtest.h>

using namespace kestra;

namespace {

QString integration_doc()
{
    QFile file(QStringLiteral(KESTRA_SOURCE_DIR "/docs/integration.md"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Every field gets a value no other field has, so a value found in a register names its field.
constexpr int32_t system_number = 3;
struct filled_channel {
    sensor_channel ch;
    std::map<QString, int32_t> field_values{{QStringLiteral("system"), system_number}, {QStringLiteral("engineer_call"), 1}};

    filled_channel()
    {
        const std::pair<const char*, int32_t sensor_channel::*> scalars[] = {
            {"tsignal", &sensor_channel::tsignal},       {"speed", &sensor_channel::speed},
            {"tvoltage", &sensor_channel::tvoltage},     {"teff_dc", &sensor_channel::teff_dc},
            {"teff_ac", &sensor_channel::teff_ac},       {"status_word1", &sensor_channel::status_word1},
            {"status_word2", &sensor_channel::status_word2}, {"NUMZYL", &sensor_channel::NUMZYL},
        };
        int32_t next = 100;
        for (const auto& [name, field] : scalars)
            field_values[QString::fromLatin1(name)] = ch.*field = next++;
        for (int c = 0; c < max_cylinders; ++c) {
            const auto i = static_cast<size_t>(c);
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
std::map<int, QString> documented_offsets(const QString& doc, QStringList& errors)
{
    const qsizetype from = doc.indexOf(QStringLiteral("<!-- register map"));
    const qsizetype to = doc.indexOf(QStringLiteral("<!-- end of register map -->"));
    std::map<int, QString> offsets;
    if (from < 0 || to < from) {
        errors << QStringLiteral("no register map between its markers");
        return offsets;
    }
    static const QRegularExpression row(QStringLiteral(
        "^\\|\\s*(\\d+)(?:–(\\d+))?\\s*\\|\\s*`(\\w+)(?:\\[(\\d+)\\.\\.(\\d+)\\])?`\\s*\\|"));
    for (const QString& line : doc.mid(from, to - from).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = row.match(line);
        if (!m.hasMatch())
            continue;
        const int first = m.captured(1).toInt();
        const int last = m.captured(2).isEmpty() ? first : m.captured(2).toInt();
        const bool indexed = !m.captured(4).isEmpty();
        const int index_first = indexed ? m.captured(4).toInt() : 0;
        if (indexed && m.captured(5).toInt() - index_first != last - first)
            errors << QStringLiteral("row \"%1\": the offsets and the indices differ in number").arg(line);
        for (int offset = first; offset <= last; ++offset) {
            const QString field = indexed ? m.captured(3) + QStringLiteral("[%1]").arg(index_first + offset - first) : m.captured(3);
            if (!offsets.emplace(offset, field).second)
                errors << QStringLiteral("offset %1 has two rows").arg(offset);
        }
    }
    return offsets;
}

} // namespace

TEST(register_map_doc, every_row_says_what_the_register_image_writes_there_and_none_is_missing)
{
    const QString doc = integration_doc();
    ASSERT_FALSE(doc.isEmpty());
    EXPECT_TRUE(doc.contains(QStringLiteral("**`REGBase` + %1·s**").arg(registers_per_sensor)));
    EXPECT_TRUE(doc.contains(QStringLiteral("(0..%1, so all six blocks fit").arg(max_register_base)));

    const filled_channel filled;
    constexpr int32_t base = 1000;
    constexpr int index = system_number - 1;
    std::map<int, int32_t> written; // offset in the system's block -> value
    for (const int kind : {kind_linear, kind_status, kind_cyl_speed, kind_cyl_thermo}) {
        const auto part = build_register_part(filled.ch, index, kind, base, true);
        ASSERT_TRUE(part.has_value()) << kind;
        for (size_t i = 0; i < part->values.size(); ++i)
            written[part->start - base - registers_per_sensor * index + static_cast<int>(i)] = part->values[i];
    }

    QStringList errors;
    const std::map<int, QString> documented = documented_offsets(doc, errors);
    for (const auto& [offset, field] : documented) {
        const auto value = filled.field_values.find(field);
        if (value == filled.field_values.end())
            errors << QStringLiteral("offset %1: `%2` is no field of the register image").arg(offset).arg(field);
        else if (!written.contains(offset))
            errors << QStringLiteral("offset %1: documented as `%2`, never written").arg(offset).arg(field);
        else if (written.at(offset) != value->second)
            errors << QStringLiteral("offset %1: documented as `%2`, but the image writes another field there").arg(offset).arg(field);
    }
    for (const auto& [offset, value] : written)
        if (!documented.contains(offset))
            errors << QStringLiteral("offset %1 is written (value %2) but has no row").arg(offset).arg(value);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(documented.size(), 110u);
}
