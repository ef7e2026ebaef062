/*
 * Tests the alarm state machine and the alarm list that turns per-system status words and link
 * state into alarms. A table first checks next_alarm_step for every state and event. The fixture
 * then drives an alarm_list on a manual clock: it feeds words through update, advances time before
 * calling tick, and records each transition signal as "system id state by" text, while spies catch
 * the sound and engineer-call signals. The tests cover acknowledgement, silence and the 30 s
 * re-sound, the engineer-call timer, row timestamps, and a listener that acknowledges from inside
 * the raised signal.
 */
#include "alarms/alarm_life.h"
#include "alarms/alarm_list.h"
#include "link/status_conditions.h"
#include "platform/clock.h"
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace kestra::test {
namespace {

using s = alarm_state;
using e = alarm_event;

// Twelve rows cover three events in each of four states. announces is true only where an alarm
// newly becomes active-unacknowledged, from normal or from cleared-unacknowledged, so
// re-activating an alarm that is already unacknowledged stays silent.
TEST(alarm_life, every_state_and_event)
{
    struct row {
        s from;
        e on;
        s to;
        bool announces;
    };
    const row table[] = {
        {s::normal, e::activate, s::active_unacknowledged, true},
        {s::normal, e::clear, s::normal, false},
        {s::normal, e::acknowledge, s::normal, false},
        {s::active_unacknowledged, e::activate, s::active_unacknowledged, false},
        {s::active_unacknowledged, e::clear, s::cleared_unacknowledged, false},
        {s::active_unacknowledged, e::acknowledge, s::active_acknowledged, false},
        {s::active_acknowledged, e::activate, s::active_acknowledged, false},
        {s::active_acknowledged, e::clear, s::normal, false},
        {s::active_acknowledged, e::acknowledge, s::active_acknowledged, false},
        {s::cleared_unacknowledged, e::activate, s::active_unacknowledged, true},
        {s::cleared_unacknowledged, e::clear, s::cleared_unacknowledged, false},
        {s::cleared_unacknowledged, e::acknowledge, s::normal, false},
    };
    for (const row& r : table) {
        const alarm_step step = next_alarm_step(r.from, r.on);
        // The event is printed as an int because no name function for alarm_event is used here.
        EXPECT_EQ(step.next, r.to) << alarm_state_name(r.from).toStdString() << " event " << int(r.on);
        EXPECT_EQ(step.announces, r.announces) << alarm_state_name(r.from).toStdString() << " event " << int(r.on);
    }
}

// These are bit masks in the first status word. The walk below shows main_dc raising main_alarm_dc
// and pre_dc raising prealarm_dc, and main_ac surfaces as main_alarm_ac with the text "SRE Main
// Alarm AC".
constexpr int32_t main_dc = 0x0002;
constexpr int32_t pre_dc = 0x0001;
constexpr int32_t main_ac = 0x0008;

// The list on a manual clock, every transition written "system id state by".
struct alarm_list_fixture : ::testing::Test {
    // The clock sits at a fixed local time one hour ahead of UTC, and it moves only when
    // advance_ms is called, so row times and transition utc_ms can be compared with exact values.
    manual_clock clk{QDateTime(QDate(2026, 12, 13), QTime(10, 0, 0), Qt::OffsetFromUTC, 3600)};
    alarm_list list{clk};
    QStringList seen;
    // The spies are members declared after list, so they are attached before any test step runs;
    // sound later supplies every sound_wanted argument in order.
    QSignalSpy sound{&list, &alarm_list::sound_wanted};
    QSignalSpy call{&list, &alarm_list::engineer_call_changed};

    void SetUp() override
    {
        // The handler is connected once in SetUp, so transitions are appended in the order they
        // are emitted. An empty by adds nothing, which gives "3 link_lost active-unacknowledged"
        // but "2 prealarm_dc normal remote".
        QObject::connect(&list, &alarm_list::transition, [this](const alarm_transition& t) {
            seen << QString::number(t.system) + QLatin1Char(' ') + t.alarm_id + QLatin1Char(' ') + alarm_state_name(t.state)
                        + (t.by.isEmpty() ? QString() : QLatin1Char(' ') + t.by);
        });
    }
    // w2 defaults to 0 and connected to true. Passing connected false is what raises link_lost for
    // that system, and the "Engine N" text becomes the row location.
    void words(int system, int32_t w1, int32_t w2 = 0, bool connected = true)
    {
        list.update(system, w1, w2, connected, QStringLiteral("Engine ") + QString::number(system));
    }
    // Returning and clearing lets each step compare only the transitions it caused itself.
    QStringList take()
    {
        QStringList out = seen;
        seen.clear();
        return out;
    }
    // Seconds are truncated to whole milliseconds, so 29.9 gives 29900 ms. Only tick lets the list
    // act on elapsed time; advancing the clock without it, as the timestamp test does, moves row
    // times but fires no timer.
    void after_s(double seconds)
    {
        clk.advance_ms(qint64(seconds * 1000));
        list.tick();
    }
};

// The steps run in order on one list, and each expects its exact transitions in emission order.
// Repeating an unchanged frame emits nothing. When both alarms clear, the acknowledged main alarm
// goes straight to normal while the unacknowledged pre-alarm waits in cleared-unacknowledged, as
// the table above requires.
TEST_F(alarm_list_fixture, status_words_and_acknowledgements_walk_each_alarm_through_its_states)
{
    struct step {
        const char* what;
        std::function<void(alarm_list_fixture&)> act;
        QStringList expected;
    };
    const step steps[] = {
        {"pre-alarm and main alarm DC come", [](auto& f) { f.words(2, pre_dc | main_dc); },
         {"2 main_alarm_dc active-unacknowledged", "2 prealarm_dc active-unacknowledged"}},
        {"the same frame again changes nothing", [](auto& f) { f.words(2, pre_dc | main_dc); }, {}},
        {"main alarm acknowledged", [](auto& f) { f.list.acknowledge(2, QStringLiteral("main_alarm_dc"), QStringLiteral("operator")); },
         {"2 main_alarm_dc active-acknowledged operator"}},
        {"acknowledged twice: nothing", [](auto& f) { f.list.acknowledge(2, QStringLiteral("main_alarm_dc"), QStringLiteral("operator")); }, {}},
        {"both clear", [](auto& f) { f.words(2, 0); },
         {"2 main_alarm_dc normal", "2 prealarm_dc cleared-unacknowledged"}},
        {"the cleared pre-alarm comes back unseen", [](auto& f) { f.words(2, pre_dc); },
         {"2 prealarm_dc active-unacknowledged"}},
        {"it clears again", [](auto& f) { f.words(2, 0); }, {"2 prealarm_dc cleared-unacknowledged"}},
        {"acknowledging the cleared one ends it", [](auto& f) { f.list.acknowledge(2, QStringLiteral("prealarm_dc"), QStringLiteral("remote")); },
         {"2 prealarm_dc normal remote"}},
        {"the link goes", [](auto& f) { f.words(3, 0, 0, false); }, {"3 link_lost active-unacknowledged"}},
        {"and comes back", [](auto& f) { f.words(3, 0, 0, true); }, {"3 link_lost cleared-unacknowledged"}},
        {"a fault word of 0x0063 is two alarms, as it is two reports", [](auto& f) { f.words(1, 0, 0x0063); },
         {"1 sre_not_connected active-unacknowledged", "1 test_signal active-unacknowledged"}},
    };
    for (const step& st : steps) {
        st.act(*this);
        EXPECT_EQ(take(), st.expected) << st.what;
    }
    // Alarms that reached normal leave the list, so three rows remain. link_lost of system 3 comes
    // first because it was raised before the two fault-word alarms of system 1: rows follow the
    // order they were raised in, not the system number.
    ASSERT_EQ(list.rows().size(), 3u);
    EXPECT_EQ(list.rows()[0].text, QStringLiteral("Evaluator not connected"));
    EXPECT_EQ(list.rows()[1].text, QStringLiteral("SRE Not connected"));
    EXPECT_EQ(list.rows()[2].text, QStringLiteral("SRE Test signal Error"));
}

// alarm_text gives the display text of each of the 17 status_conditions. Setting every bit of both
// words must raise exactly one row per condition, so each condition is reachable from those bits
// and nothing else is raised.
TEST_F(alarm_list_fixture, every_reported_condition_is_an_alarm_with_its_text)
{
    QStringList texts;
    for (const status_condition& c : status_conditions())
        texts << alarm_text(c);
    EXPECT_EQ(texts, (QStringList{"Evaluator Memory Overflow", "Evaluator CRC Error", "Evaluator Memory Timeout",
                                  "Evaluator Memory Error", "SRE INCA signal Error", "SRE INCB signal Error",
                                  "SRE Sync signal Error", "SRE Not connected", "SRE Test signal Error",
                                  "SRE Overspeed Alarm", "SRE Main Error", "SRE Main Alarm DC", "SRE Prealarm DC",
                                  "SRE Main Alarm AC", "SRE Prealarm AC", "SRE Main Alarm", "SRE Prealarm"}));
    words(4, 0xFFFF, 0xFFFF);
    EXPECT_EQ(list.rows().size(), status_conditions().size());
}

TEST_F(alarm_list_fixture, rows_keep_their_times_from_the_clock)
{
    // A local spy is used here because the test needs the whole alarm_transition payload, not the
    // fixture's text.
    QSignalSpy transitions(&list, &alarm_list::transition);
    words(1, main_ac);
    clk.advance_ms(65000);
    words(1, 0);
    // The row survives the clear because nobody acknowledged it, so it sits in
    // cleared-unacknowledged with both times set.
    ASSERT_EQ(list.rows().size(), 1u);
    const alarm_entry& row = list.rows().front();
    EXPECT_EQ(row.raised, QDateTime(QDate(2026, 12, 13), QTime(10, 0, 0), Qt::OffsetFromUTC, 3600));
    EXPECT_EQ(row.cleared, QDateTime(QDate(2026, 12, 13), QTime(10, 1, 5), Qt::OffsetFromUTC, 3600));
    EXPECT_EQ(row.location, QStringLiteral("Engine 1"));
    ASSERT_EQ(transitions.size(), 2);
    const auto last = transitions.at(1).at(0).value<alarm_transition>();
    // The row shows local time 10:01:05, while the transition carries UTC, 09:01:05, with the 3600
    // s offset kept separately.
    EXPECT_EQ(last.utc_ms, QDateTime(QDate(2026, 12, 13), QTime(9, 1, 5), Qt::UTC).toMSecsSinceEpoch());
    EXPECT_EQ(last.utc_offset_s, 3600);
    EXPECT_EQ(last.text, QStringLiteral("SRE Main Alarm AC"));
}

// The alarm sounds when raised, and silence quiets it without acknowledging it. The re-sound comes
// at exactly 30 s: 29.9 s is still quiet, and 0.1 s more reaches the limit.
TEST_F(alarm_list_fixture, silence_stops_the_sound_and_an_alarm_still_unacknowledged_sounds_again_after_30_s)
{
    words(1, main_dc);
    EXPECT_TRUE(list.sounding());
    list.silence();
    EXPECT_FALSE(list.sounding());
    EXPECT_EQ(list.rows().front().state, s::active_unacknowledged) << "silence is no acknowledgement";
    after_s(29.9);
    EXPECT_FALSE(list.sounding());
    after_s(0.1);
    EXPECT_TRUE(list.sounding());

    // Acknowledged within the 30 s: it stays quiet.
    list.silence();
    // An acknowledgement inside the 30 s window cancels the re-sound, so waiting another 30 s
    // stays quiet.
    after_s(10);
    list.acknowledge(1, QStringLiteral("main_alarm_dc"), QStringLiteral("operator"));
    after_s(30);
    EXPECT_FALSE(list.sounding());

    // A new alarm is heard at once, silence or not.
    words(1, main_dc | pre_dc);
    EXPECT_TRUE(list.sounding());
    list.silence();
    words(2, main_ac);
    EXPECT_TRUE(list.sounding());

    // A cleared alarm is no longer heard, though it waits for its acknowledgement.
    list.acknowledge_system(1, QStringLiteral("operator"));
    // After system 1 is acknowledged, system 2's main_alarm_ac is the only alarm still sounding;
    // clearing it leaves it cleared-unacknowledged, and the sound stops.
    words(2, 0);
    EXPECT_FALSE(list.sounding());
    EXPECT_EQ(list.rows().back().state, s::cleared_unacknowledged);
    QList<bool> heard;
    for (const auto& args : sound)
        heard << args.at(0).toBool();
    // The spy holds one entry per change of sound: raise, silence, the 30 s re-sound, silence,
    // pre-alarm, silence, system 2's alarm, and the clear, eight in all.
    EXPECT_EQ(heard, (QList<bool>{true, false, true, false, true, false, true, false}));
}

// Each row gets its own clock and list, so no state carries between rows. 179.5 s of a 180 s limit
// does not call but 180 s does, a cleared but unacknowledged alarm still counts, and 0 never
// calls, even after an hour. When a call happens, its start and its end on acknowledgement give
// two signals.
TEST_F(alarm_list_fixture, an_alarm_unacknowledged_for_call_after_s_calls_the_engineer_until_it_is_acknowledged)
{
    struct row {
        int call_after_s;
        bool clear_first; // a cleared alarm still waits for somebody
        double wait_s;
        bool calls;
    };
    for (const row r : {row{180, false, 179.5, false}, row{180, false, 180, true}, row{180, true, 180, true},
                        row{60, false, 60, true}, row{0, false, 3600, false}}) {
        manual_clock clock;
        alarm_list alarms(clock);
        alarms.set_call_after_s(r.call_after_s);
        QSignalSpy calls(&alarms, &alarm_list::engineer_call_changed);
        alarms.update(5, pre_dc, 0, true, QStringLiteral("Engine 5"));
        if (r.clear_first)
            alarms.update(5, 0, 0, true, QStringLiteral("Engine 5"));
        clock.advance_ms(qint64(r.wait_s * 1000));
        alarms.tick();
        EXPECT_EQ(alarms.engineer_call(), r.calls) << r.call_after_s << " s, waited " << r.wait_s;
        alarms.acknowledge(5, QStringLiteral("prealarm_dc"), QStringLiteral("operator"));
        EXPECT_FALSE(alarms.engineer_call());
        EXPECT_EQ(calls.size(), r.calls ? 2 : 0);
    }
}

// The fixture never sets call_after_s, yet the call comes after 180 s. The wait runs from the
// first unacknowledged moment: 100 s plus 80 s reaches 180 s even though the alarm cleared and
// returned in between. After the acknowledgement, system 2's new alarm starts its own wait, quiet
// at 179 s and calling at 180 s.
TEST_F(alarm_list_fixture, the_call_counts_from_the_first_moment_nobody_acknowledged_and_a_new_alarm_starts_its_own_wait)
{
    words(1, pre_dc);
    after_s(100);
    words(1, 0);
    words(1, pre_dc); // back before anybody acknowledged it: still the same wait
    after_s(80);
    EXPECT_TRUE(list.engineer_call());
    list.acknowledge_system(1, QStringLiteral("operator"));
    EXPECT_FALSE(list.engineer_call());
    words(2, main_ac);
    after_s(179);
    EXPECT_FALSE(list.engineer_call());
    after_s(1);
    EXPECT_TRUE(list.engineer_call());
}

// acknowledge_main_alarms returns how many it acknowledged and leaves prealarm_dc alone.
// acknowledge_system then takes the one left, and a second call finds nothing and returns 0.
// System 2 stays active-unacknowledged, and acknowledging on a system with no such alarm returns
// false.
TEST_F(alarm_list_fixture, acknowledging_a_system_or_its_main_alarms_leaves_the_others)
{
    words(1, main_dc | main_ac | pre_dc | 0x8000);
    words(2, main_dc);
    take();
    EXPECT_EQ(list.acknowledge_main_alarms(1, QStringLiteral("operator")), 3);
    EXPECT_EQ(take(), (QStringList{"1 main_alarm_dc active-acknowledged operator", "1 main_alarm_ac active-acknowledged operator",
                                   "1 main_alarm active-acknowledged operator"}));
    EXPECT_EQ(list.acknowledge_system(1, QStringLiteral("operator")), 1);
    EXPECT_EQ(take(), QStringList{"1 prealarm_dc active-acknowledged operator"});
    EXPECT_EQ(list.acknowledge_system(1, QStringLiteral("operator")), 0);
    EXPECT_EQ(list.rows().back().state, s::active_unacknowledged);
    EXPECT_FALSE(list.acknowledge(6, QStringLiteral("main_alarm_dc"), QStringLiteral("operator")));
}

// The listener acknowledges from inside alarm_raised, so update must allow re-entry. Both alarms
// are then acknowledged, and clearing them takes them to normal, which leaves no rows and no
// sound.
TEST_F(alarm_list_fixture, a_listener_that_acknowledges_at_once_leaves_the_list_whole)
{
    QObject::connect(&list, &alarm_list::alarm_raised,
                     [this](int system, const QString& id) { list.acknowledge(system, id, QStringLiteral("operator")); });
    words(1, main_dc | pre_dc);
    words(1, 0);
    EXPECT_TRUE(list.rows().empty());
    EXPECT_FALSE(list.sounding());
}

} // namespace
} // namespace kestra::test
