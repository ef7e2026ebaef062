/*
 * Shared helpers for the kestra-xlg tests: run_xlg starts the built tool as a child process and
 * collects its exit code and output. Before each test, xlg_fixture writes two systems' logs across
 * midnight into the test directory through the logging fixture. Tests then run the tool on
 * dir.path() or on one written file and read back the tables it produces through table() and
 * column(). Each record's values derive from one base number, so a test can recompute every
 * expected field.
 */
#pragma once
#include "logging/log_fixture.h"
#include "logging/log_lines.h"
#include "support/csv_table.h"
#include <QProcess>
#include <gtest/gtest.h>

namespace kestra::test {

// code stays -1 when the tool timed out or did not exit normally; out and err are then empty.
struct run_result {
    int code = -1;
    QString out;
    QString err;
};

// kestra-xlg with args; standard output to stdout_file when one is given (its text is then not
// in the result).
inline run_result run_xlg(const QStringList& args, const QString& stdout_file = {})
{
    QProcess p;
    // The logs' wall-clock times are read in the station's zone: one with summer time.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Berlin"));
    p.setProcessEnvironment(env);
    if (!stdout_file.isEmpty())
        p.setStandardOutputFile(stdout_file);
    p.start(QStringLiteral(KESTRA_XLG_PATH), args);
    run_result r;
    // Sixty-second limit; a hung tool is killed and reaped before the -1 result is returned.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Two systems logging across midnight with the station's writer: "Aft, port" (a comma to quote)
// at speed scale 1, "Süd" at RPM /20 (scale .05).
struct xlg_fixture : log_fixture {
    const QString aft = QStringLiteral("Aft, port");
    const QString sud = QStringLiteral("S\u00FCd");
    void SetUp() override
    {
        configure(0, aft);
        configure(1, sud);
        channels[1].speed_unit = QStringLiteral("RPM /20");
        channels[1].speed_scale = 0.05;
        channels[1].OVERSPEED = 3000;
        // Six records in all: Aft 10 and Süd 20 at 23:59:58, Süd 21 and Aft 11 at 23:59:59, then
        // Aft 12 at 00:00:01 and Süd 23 at 00:30:00 of the next day.
        at(23, 59, 58);
        start_logging(0);
        start_logging(1);
        record(0, 10);
        record(1, 20);
        log.write_log_comment(1, QStringLiteral("Evaluator \"CRC\" Error, 5 \u00B0C"));
        curves(1);
        at(23, 59, 59);
        record(1, 21);
        record(0, 11);
        log.write_log_marker(0, QStringLiteral("Testsignal1 ON"));
        at(0, 0, 1, 26);
        record(0, 12);
        at(0, 30, 0, 26);
        record(1, 23);
    }
    void record(int channel, int32_t base)
    {
        sensor_channel& ch = channels[channel];
        ch.tsignal = base;
        // For base 20: tsignal 20, speed 2003, tvoltage 21, teff_dc -20 and teff_ac 0, which
        // export shows as 2003 rpm and 0.21 mV.
        ch.speed = base * 100 + 3;
        ch.tvoltage = base + 1;
        ch.teff_dc = -base;
        ch.teff_ac = 0;
        log.write_log_record(channel, record_linear);
    }
    void curves(int channel)
    {
        // Point i holds i on the thermo curve and -i on the angular one, so point 255 reads 255
        // and -255.
        for (size_t i = 0; i < curve_points; ++i) {
            channels[channel].thermo_curve[i] = int32_t(i);
            channels[channel].angular_curve[i] = -int32_t(i);
        }
        log.write_log_record(channel, record_thermo);
        log.write_log_record(channel, record_angular);
    }
    // Path of a file in the test directory, for -o arguments.
    QString out(const char* name) const { return dir.file(QString::fromLatin1(name)); }
    std::vector<csv_row> table(const char* name) const
    {
        const auto rows = parse_csv(dir.get(QString::fromLatin1(name)));
        EXPECT_TRUE(rows.has_value()) << name << " is no RFC 4180 table";
        return rows.value_or(std::vector<csv_row>{});
    }
};

inline std::vector<QString> column(const std::vector<csv_row>& rows, size_t index)
{
    std::vector<QString> out;
    for (size_t i = 1; i < rows.size(); ++i)
        out.push_back(index < rows[i].size() ? rows[i][index] : QStringLiteral("<none>"));
    return out;
}

} // namespace kestra::test
