// Every scenario of the Evaluator simulator, as the station sees it: a simulated minute of the
// frames its model sends, each its own read through the station's framing and decoder, gives
// the condition the scenario is for and nothing else.
#include "evaluator_model.h"
#include "link/link_fixture.h"
#include <algorithm>

using namespace kestra;
using namespace kestra::test;
using kestra::sim::scenario;

namespace {

// What the station showed during a run, beyond its status lines.
struct seen {
    bool alarm_lamp = false;
    bool prealarm_lamp = false;
    bool ready_lost = false;
    bool inhibit_labels = false;
    bool over_overspeed = false;   // speed above the parameter set's overspeed limit
    bool over_alarm_level = false; // thermosignal above 100 % of alarm

    friend bool operator==(const seen&, const seen&) = default;
};

void PrintTo(const seen& s, std::ostream* os)
{
    *os << "{alarm " << s.alarm_lamp << ", prealarm " << s.prealarm_lamp << ", ready lost " << s.ready_lost
        << ", inhibit " << s.inhibit_labels << ", overspeed " << s.over_overspeed << ", hot " << s.over_alarm_level << "}";
}

struct scenario_case {
    const char* name;
    QStringList reports;   // status lines after date and time, in order
    QStringList markers;   // log markers
    seen shown;
};

void PrintTo(const scenario_case& c, std::ostream* os) { *os << c.name; }

constexpr seen quiet{};

const scenario_case cases[] = {
    {"normal", {}, {}, quiet},
    {"alarm-dc",
     {"SRE 1 Prealarm DC ON", "SRE 1 Prealarm ON", "SRE 1 Main Alarm DC ON", "SRE 1 Main Alarm ON",
      "SRE 1 Main Alarm DC OFF", "SRE 1 Main Alarm OFF", "SRE 1 Prealarm DC OFF", "SRE 1 Prealarm OFF"},
     {},
     {.alarm_lamp = true, .prealarm_lamp = true, .over_alarm_level = true}},
    {"alarm-ac",
     {"SRE 1 Prealarm AC ON", "SRE 1 Prealarm ON", "SRE 1 Main Alarm AC ON", "SRE 1 Main Alarm ON",
      "SRE 1 Main Alarm AC OFF", "SRE 1 Main Alarm OFF", "SRE 1 Prealarm AC OFF", "SRE 1 Prealarm OFF"},
     {},
     {.alarm_lamp = true, .prealarm_lamp = true, .over_alarm_level = true}},
    // Its end, after the parameter set's inhibit time, is the countdown test's.
    {"inhibit", {"SRE 1 Alarm Inhibit ON"}, {}, {.inhibit_labels = true}},
    {"sensor-fault", {"SRE 1 INCA signal Error", "SRE 1 Sync signal Error"}, {}, {.ready_lost = true}},
    {"silent", {"Evaluator 1 not connected", "Evaluator 1 connected"}, {}, quiet},
    {"unplug", {"Evaluator 1 not connected", "Evaluator 1 connected"}, {}, quiet},
    {"test-signal", {}, {"Testsignal1 ON", "Testsignal2 ON", "Testsignal OFF"}, quiet},
    {"test-signal-error", {"SRE 1 Test signal Error"}, {}, {.ready_lost = true}},
    {"overspeed", {"SRE 1 Overspeed Alarm ON", "SRE 1 Overspeed Alarm OFF"}, {}, {.over_overspeed = true}},
    {"main-error", {"SRE 1 Main Error"}, {}, {.ready_lost = true}},
    {"memory-overflow", {"Evaluator 1 Memory Overflow"}, {}, {.ready_lost = true}},
    {"crc-error", {"Evaluator 1 CRC Error"}, {}, {.ready_lost = true}},
    {"memory-timeout", {"Evaluator 1 Memory Timeout"}, {}, {.ready_lost = true}},
    {"memory-error", {"Evaluator 1 Memory Error"}, {}, {.ready_lost = true}},
    {"inca", {"SRE 1 INCA signal Error"}, {}, {.ready_lost = true}},
    {"incb", {"SRE 1 INCB signal Error"}, {}, {.ready_lost = true}},
    {"sync", {"SRE 1 Sync signal Error"}, {}, {.ready_lost = true}},
    {"sensor-not-connected", {"SRE 1 Not connected", "SRE 1 Test signal Error"}, {}, {.ready_lost = true}},
};

// The station's link fed by one simulated Evaluator on channel 0, on a clock of tenths of a
// second. The line, the pacing and the station's watchdog timer are played here as the
// simulator and the station play them: frames go out while the line is open and speaking, the
// parameter set first when it opens again, and three seconds without a frame are a lost
// Evaluator.
struct simulated_line : link_fixture {
    sim::evaluator_options options;
    std::unique_ptr<sim::evaluator_model> model;
    int alarm_windows = 0;
    QStringList alarm_captions;
    QStringList inhibit_captions;
    QStringList reports;
    QStringList markers;
    seen shown;
    int tenth = 0;
    int last_frame_tenth = 0;
    bool line_was_open = true;
    bool watchdog_fired = false;

    void SetUp() override
    {
        link_fixture::SetUp();
        ch().location = QStringLiteral("Engine 1");
        // The window reports itself open as the station's alarm window does.
        QObject::connect(&link, &evaluator_link::alarm_window_requested, [this] {
            ++alarm_windows;
            globals.alarm_window_open = true;
        });
        QObject::connect(&link, &evaluator_link::alarm_line_caption_changed,
                         [this](int, const QString& caption) { alarm_captions << caption; });
    }

    void start(scenario s)
    {
        options.play = s;
        model = std::make_unique<sim::evaluator_model>(options);
        send(model->started());
    }

    // One read of the line: a curve block arrives in two reads, as a slow line delivers it.
    void send(const QByteArray& frame)
    {
        if (frame.size() > 100) {
            link.receive_chunk(0, frame.left(100));
            link.receive_chunk(0, frame.mid(100));
        } else {
            link.receive_chunk(0, frame);
        }
        last_frame_tenth = tenth;
        watchdog_fired = false;
    }

    void run_seconds(int seconds)
    {
        for (const int end = tenth + seconds * 10; tenth < end;) {
            ++tenth;
            const double now = tenth / 10.0;
            const sim::scenario_moment m = model->moment(now);
            if (m.line_open && !line_was_open)
                send(model->started());
            line_was_open = m.line_open;
            if (m.line_open && m.speaking) {
                send(model->measurement(now));
                if (tenth % 10 == 0) {
                    for (const QByteArray& f : model->second(now))
                        send(f);
                    for (const QByteArray& f : model->curves())
                        send(f);
                }
            }
            if (tenth - last_frame_tenth >= 30 && !watchdog_fired) {
                link.watchdog_tick(0);
                watchdog_fired = true;
            }
            observe();
        }
    }

    void observe()
    {
        for (const QString& e : take_journal()) {
            if (e.startsWith(QStringLiteral("status:")))
                reports << e.mid(7);
            else if (e.startsWith(QStringLiteral("marker 0 ")))
                markers << e.mid(9);
        }
        const panel_model& p = panels.at(0);
        shown.alarm_lamp |= p.LED_Alarm;
        shown.prealarm_lamp |= p.LED_prealarm;
        shown.ready_lost |= ch().status_received && ch().connected && !p.LED_Rdy;
        shown.inhibit_labels |= p.Lbl_alminhibit_visible;
        shown.over_overspeed |= ch().params_loaded && ch().speed > ch().OVERSPEED;
        shown.over_alarm_level |= ch().tsignal > 100;
        if (p.Lbl_inhtime_visible && (inhibit_captions.isEmpty() || inhibit_captions.last() != p.Lbl_inhtime_caption))
            inhibit_captions << p.Lbl_inhtime_caption;
    }
};

class every_scenario : public simulated_line, public ::testing::WithParamInterface<scenario_case> {};

} // namespace

TEST_P(every_scenario, shows_the_station_its_condition_in_its_first_minute)
{
    const scenario_case& c = GetParam();
    const std::optional<scenario> s = sim::scenario_from_name(QString::fromLatin1(c.name));
    ASSERT_TRUE(s);
    start(*s);
    run_seconds(59);   // at 60 s the next minute begins with the same again
    EXPECT_EQ(reports, c.reports);
    EXPECT_EQ(markers, c.markers);
    EXPECT_EQ(shown, c.shown);
    EXPECT_FALSE(trace.lines.contains(QStringLiteral("LRC Error")));
    // The rest of the line went on as usual: the parameter set and whole curves came through.
    EXPECT_TRUE(ch().params_loaded);
    EXPECT_EQ(ch().NUMZYL, 6);
    EXPECT_GE(curves.calls.count(QStringLiteral("disp_thermosignal 0")), 40);
    EXPECT_GE(curves.calls.count(QStringLiteral("disp_angular 0")), 40);
}

INSTANTIATE_TEST_SUITE_P(simulator, every_scenario, ::testing::ValuesIn(cases),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

TEST(simulator_scenarios, each_one_is_in_the_table_of_what_the_station_sees)
{
    for (const sim::scenario_info& s : sim::scenarios())
        EXPECT_TRUE(std::any_of(std::begin(cases), std::end(cases),
                                [&](const scenario_case& c) { return QLatin1String(c.name) == QLatin1String(s.name); }))
            << s.name;
}

TEST_F(simulated_line, a_main_alarm_opens_the_alarm_window_once_with_its_kind_and_again_next_minute)
{
    start(scenario::alarm_dc);
    run_seconds(60);
    EXPECT_EQ(alarm_windows, 1);
    EXPECT_EQ(alarm_captions, QStringList{"Engine 1  Mainalarm DC"});
    run_seconds(60);
    EXPECT_EQ(alarm_windows, 1) << "the window is still open";
    globals.alarm_window_open = false;   // the operator closed it
    run_seconds(60);
    EXPECT_EQ(alarm_windows, 2);

    model->play(scenario::alarm_ac, tenth / 10.0);
    run_seconds(30);
    EXPECT_EQ(alarm_captions.last(), QStringLiteral("Engine 1  Mainalarm AC"));
}

TEST_F(simulated_line, the_inhibit_counts_down_second_by_second_and_restarts_on_the_command)
{
    start(scenario::inhibit);
    run_seconds(10);
    ASSERT_GE(inhibit_captions.size(), 9);
    for (qsizetype i = 0; i < inhibit_captions.size(); ++i)
        EXPECT_EQ(inhibit_captions[i].toInt(), options.eng.inhibit_time - 1 - i) << inhibit_captions.join(' ').toStdString();

    // The station's restart command reaches the Evaluator: the count starts from the top again.
    model->restart_inhibit();
    run_seconds(1);
    EXPECT_EQ(inhibit_captions.last().toInt(), options.eng.inhibit_time - 1);
    run_seconds(60);
    EXPECT_EQ(reports, (QStringList{"SRE 1 Alarm Inhibit ON", "SRE 1 Alarm Inhibit OFF"}));
    EXPECT_FALSE(panels.at(0).Lbl_alminhibit_visible);
}

TEST_F(simulated_line, a_scenario_begun_mid_run_counts_its_minute_from_then)
{
    start(scenario::normal);
    run_seconds(37);
    EXPECT_TRUE(reports.isEmpty());
    model->play(scenario::overspeed, tenth / 10.0);
    run_seconds(2);
    EXPECT_EQ(reports, QStringList{"SRE 1 Overspeed Alarm ON"});
    model->play(scenario::normal, tenth / 10.0);
    run_seconds(2);
    EXPECT_EQ(reports, (QStringList{"SRE 1 Overspeed Alarm ON", "SRE 1 Overspeed Alarm OFF"}));
}

TEST_F(simulated_line, an_older_evaluator_without_inhibit_fields_still_shows_its_alarms)
{
    options.short_frames = true;
    start(scenario::alarm_dc);
    run_seconds(20);
    EXPECT_EQ(reports.mid(0, 4), (QStringList{"SRE 1 Prealarm DC ON", "SRE 1 Prealarm ON", "SRE 1 Main Alarm DC ON",
                                              "SRE 1 Main Alarm ON"}));
    EXPECT_EQ(ch().inhibit_state, 0);
    EXPECT_EQ(ch().ALMINHIBIT_TIME, inhibit_time_not_supplied);
}
