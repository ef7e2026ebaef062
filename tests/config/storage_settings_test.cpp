/*
 * Checks that read_storage_settings takes its values from the [Storage] section of an INI file in
 * a fresh temporary directory, and traces each value it rejects. It also checks that the storage
 * key table in the integration reference lists exactly the keys and defaults of a default
 * storage_settings.
 */
#include "config/ini_store.h"
#include "config/storage_settings.h"
#include "support/temp_workdir.h"
#include "support/trace_capture.h"
#include <QFile>
#include <QRegularExpression>
#include <map>
#include <gtest/gtest.h>

using namespace kestra;
using namespace kestra::test;

// [Storage] beside the station's own section; a value that is no count keeps its default.
TEST(storage_settings, reads_the_storage_section_and_keeps_defaults_for_bad_values)
{
    // Each row is INI text and what it must yield: min_free_mb 500 and keep_days 0 are the
    // defaults, and traces counts one line per rejected value.
    struct row {
        const char* ini;
        qint64 min_free_mb;
        int keep_days;
        int traces;
    };
    const row rows[] = {
        {"[Kestra-Logger]\nmax_sensors= 2\n", 500, 0, 0},
        {"[Kestra-Logger]\nkeep_days=9\n[Storage]\nmin_free_mb= 2000\nkeep_days = 90\n", 2000, 90, 0},
        {"[Storage]\nmin_free_mb=0\n", 0, 0, 0},
        {"[Storage]\nmin_free_mb=lots\nkeep_days=-3\n", 500, 0, 2},
        {"[Storage]\nkeep_days=99999999999\n", 500, 0, 1},
    };
    for (const row& r : rows) {
        temp_workdir dir;
        dir.put(QStringLiteral("Kestra-Logger.ini"), crlf_lines(r.ini));
        const ini_store ini(dir.file(QStringLiteral("Kestra-Logger.ini")), QStringLiteral("Kestra-Logger"));
        // Made before the read, so each row counts only the traces its own file causes; row four
        // has two bad values and expects two.
        trace_capture traces;
        const storage_settings s = read_storage_settings(ini);
        EXPECT_EQ(s.min_free_mb, r.min_free_mb) << r.ini;
        EXPECT_EQ(s.keep_days, r.keep_days) << r.ini;
        EXPECT_EQ(traces.lines.size(), r.traces) << r.ini;
    }
}

// The integrator's reference names every [Storage] key with the default the station uses.
TEST(storage_settings, the_integration_reference_states_the_keys_and_their_defaults)
{
    QFile file(QStringLiteral(KESTRA_SOURCE_DIR "/docs/integration.md"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString doc = QString::fromUtf8(file.readAll());
    const qsizetype table = doc.indexOf(QStringLiteral("<!-- storage keys"));
    ASSERT_GE(table, 0);
    std::map<QString, QString> documented;
    static const QRegularExpression row(QStringLiteral("^\\| `(\\w+)` \\| (\\S+) \\|"));
    // mid(1) skips the marker line itself.
    for (const QString& line : doc.mid(table).split(QLatin1Char('\n')).mid(1)) {
        // A blank line ends the table only once a row has matched, so blank lines between the
        // marker and the table are passed over.
        if (line.isEmpty() && !documented.empty())
            break;
        if (const QRegularExpressionMatch m = row.match(line); m.hasMatch())
            documented[m.captured(1)] = m.captured(2);
    }
    const storage_settings defaults;
    // Comparing whole maps makes a key that is documented but not read, or read but not
    // documented, fail as surely as a wrong default.
    EXPECT_EQ(documented, (std::map<QString, QString>{{"min_free_mb", QString::number(defaults.min_free_mb)},
                                                       {"keep_days", QString::number(defaults.keep_days)}}));
}
