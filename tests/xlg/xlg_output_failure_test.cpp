/*
 * Runs each command whose output can fail against a full device and expects exit 1 plus a message
 * naming that output with the system's reason. A case passes /dev/full as -o, sends the tool's
 * standard output there, or places a symbolic link in the test directory. That link is named like
 * a side table or image, so the tool opens /dev/full when it writes that file. Placeholders in the
 * arguments and in the expected name are filled from the test directory at run time.
 */
#include "xlg_fixture.h"
#include <QFile>

using namespace kestra;
using namespace kestra::test;

namespace {

struct output_case {
    const char* name;
    QStringList args;
    const char* full;   // a name in the test directory that leads to /dev/full, or nullptr
    bool stdout_full;   // standard output goes to /dev/full
    const char* named;  // the output the message names
};

// gtest shows the case's name rather than its raw bytes.
void PrintTo(const output_case& c, std::ostream* os) { *os << c.name; }

struct output_failure_test : xlg_fixture, testing::WithParamInterface<output_case> {};

// A full disk is never reported as done: the output is named with the system's reason, exit 1.
TEST_P(output_failure_test, a_write_that_fails_is_named_and_fails_the_command)
{
    const output_case& c = GetParam();
    if (c.full) {
        // Writes to this path reach /dev/full and fail with ENOSPC; the link must exist before the
        // tool runs.
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), out(c.full)));
    }
    QStringList args = c.args;
    for (QString& a : args) {
        a.replace(QStringLiteral("{dir}"), dir.path());
        // {out} carries a trailing slash, so "{out}day.csv" becomes a path inside the directory.
        a.replace(QStringLiteral("{out}"), dir.path() + QLatin1Char('/'));
    }
    const run_result r = run_xlg(args, c.stdout_full ? QStringLiteral("/dev/full") : QString());
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    // Expands {out} the same way, giving for example the full path of day_events.csv.
    const QString named = QString::fromLatin1(c.named).replace(QStringLiteral("{out}"), dir.path() + QLatin1Char('/'));
    // The tool's message ends with the system's text for ENOSPC.
    EXPECT_TRUE(r.err.contains(named + QStringLiteral(": cannot write: No space left on device"))) << r.err.toStdString();
}

// The lambda makes each case's name the test name suffix, so it must be a valid identifier.
INSTANTIATE_TEST_SUITE_P(
    outputs, output_failure_test,
    testing::Values(
        output_case{"export_to_a_full_file", {QStringLiteral("export"), QStringLiteral("{dir}"), QStringLiteral("-o"), QStringLiteral("/dev/full")}, nullptr, false, "/dev/full"},
        output_case{"export_to_a_full_standard_output", {QStringLiteral("export"), QStringLiteral("{dir}")}, nullptr, true, "standard output"},
        output_case{"export_events_to_a_full_disk", {QStringLiteral("export"), QStringLiteral("{dir}"), QStringLiteral("-o"), QStringLiteral("{out}day.csv"), QStringLiteral("--events")}, "day_events.csv", false, "{out}day_events.csv"},
        output_case{"export_curves_to_a_full_disk", {QStringLiteral("export"), QStringLiteral("{dir}"), QStringLiteral("-o"), QStringLiteral("{out}day.csv"), QStringLiteral("--curves")}, "day_curves.csv", false, "{out}day_curves.csv"},
        output_case{"info_to_a_full_standard_output", {QStringLiteral("info"), QStringLiteral("{dir}")}, nullptr, true, "standard output"},
        output_case{"help_to_a_full_standard_output", {QStringLiteral("--help")}, nullptr, true, "standard output"},
        output_case{"plot_to_a_full_disk", {QStringLiteral("plot"), QStringLiteral("{dir}/Aft, port"), QStringLiteral("-o"), QStringLiteral("{out}day.png")}, "day.png", false, "{out}day.png"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
