// What a trainer types on the simulator's standard input and what it is taken for.
#include "trainer_command.h"
#include <gtest/gtest.h>

using namespace kestra::sim;
using action = trainer_command::action;

namespace {

// One typed line and what it must parse to. evaluator is 0 for lines naming none, for "all" and
// for errors. play stays normal except for scenario commands. error is compared only as a prefix.
struct typed {
    const char* line;
    action what;
    int evaluator;
    scenario play;
    const char* error;   // the start of the answer to a line not understood
};

void PrintTo(const typed& t, std::ostream* os) { *os << '"' << t.line << '"'; }

// Valid Evaluator numbers are 1 to 3. Rows with 4, 0 and -1 test both ends of that range, and
// "two" tests a value that is not a number.
constexpr int evaluators = 3;

// These rows show that surrounding and inner spaces are ignored, and that a command's case does
// not matter ("Alarm-AC", "REPLUG"). "?" is taken for help, and "all" gives evaluator 0.
const typed lines[] = {
    {"", action::none, 0, scenario::normal, ""},
    {"   ", action::none, 0, scenario::normal, ""},
    {"help", action::help, 0, scenario::normal, ""},
    {"?", action::help, 0, scenario::normal, ""},
    {"sent", action::sent, 0, scenario::normal, ""},
    {"alarm-dc 2", action::play, 2, scenario::alarm_dc, ""},
    {"  Alarm-AC   3 ", action::play, 3, scenario::alarm_ac, ""},
    {"normal 2", action::play, 2, scenario::normal, ""},
    {"normal all", action::play, 0, scenario::normal, ""},
    {"inhibit 1", action::play, 1, scenario::inhibit, ""},
    {"sensor-not-connected 1", action::play, 1, scenario::sensor_not_connected, ""},
    {"unplug 1", action::unplug, 1, scenario::normal, ""},
    {"replug 1", action::replug, 1, scenario::normal, ""},
    {"REPLUG all", action::replug, 0, scenario::normal, ""},
    {"alarm 2", action::error, 0, scenario::normal, "unknown command \"alarm\"; \"help\" lists"},
    {"alarm-dc", action::error, 0, scenario::normal, "\"alarm-dc\" takes one Evaluator number, 1 to 3, or all"},
    {"alarm-dc 2 3", action::error, 0, scenario::normal, "\"alarm-dc\" takes one Evaluator number"},
    {"alarm-dc 4", action::error, 0, scenario::normal, "no Evaluator \"4\": they are numbered 1 to 3"},
    {"unplug 0", action::error, 0, scenario::normal, "no Evaluator \"0\""},
    {"replug two", action::error, 0, scenario::normal, "no Evaluator \"two\""},
    {"alarm-dc -1", action::error, 0, scenario::normal, "no Evaluator \"-1\""},
};

class trainer_lines : public ::testing::TestWithParam<typed> {};

} // namespace

TEST_P(trainer_lines, are_taken_for_what_they_say)
{
    const typed& t = GetParam();
    const trainer_command c = parse_trainer_command(QString::fromLatin1(t.line), evaluators);
    EXPECT_EQ(c.what, t.what);
    EXPECT_EQ(c.evaluator, t.evaluator);
    EXPECT_EQ(c.play, t.play);
    // For error rows, only the start of the message is fixed. Every other row must leave error
    // empty.
    if (t.what == action::error)
        EXPECT_TRUE(c.error.startsWith(QLatin1String(t.error))) << c.error.toStdString();
    else
        EXPECT_TRUE(c.error.isEmpty()) << c.error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(simulator, trainer_lines, ::testing::ValuesIn(lines));

TEST(trainer_commands, a_single_evaluator_is_named_as_such_and_help_lists_every_command_and_scenario)
{
    // With a single Evaluator, the range reads "numbered 1" rather than "1 to 1".
    EXPECT_EQ(parse_trainer_command(u"overspeed 2", 1).error, QStringLiteral("no Evaluator \"2\": they are numbered 1"));
    const QString help = trainer_help().join(QLatin1Char('\n'));
    for (const char* command : {"unplug k", "replug k", "sent", "help"})
        EXPECT_TRUE(help.contains(QLatin1String(command))) << command;
    // Every scenario except unplug must appear in the help followed by a space. Unplug is reached
    // through the "unplug k" command checked above.
    for (const scenario_info& s : scenarios())
        if (s.value != scenario::unplug) {
            EXPECT_TRUE(help.contains(QLatin1String(s.name) + QLatin1Char(' '))) << s.name;
        }
}
