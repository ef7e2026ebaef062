// The station's alarms: the status frames and the link's reports drive the alarm list, and an
// alarm nobody acknowledges calls the engineers in the status text, the event file and the
// status registers.
#include "gateway/register_image.h"
#include "link/commands.h"
#include "station/whole_station.h"
#include <gtest/gtest.h>

using namespace kestra;
using namespace kestra::test;

namespace {

QByteArray status_frame(int32_t word1, int32_t word2)
{
    // Builds a status frame with the ":08V2.31" header followed by the two status words as four
    // hex digits each and fixed zero fields. The frame's LRC and a CRLF are appended.
    const QByteArray body = ":08V2.31" + hex4(word1) + hex4(word2) + "0000" + "00" + hex4(0) + hex4(0) + "00";
    return body + compute_lrc(body) + "\r\n";
}

struct station_alarms : whole_station {
    QStringList status_lines() const
    {
        QStringList lines;
        // Empty lines are skipped and the first 20 characters of each line are dropped, so the
        // tests compare only the message text.
        for (const QString& l : st->status().text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            lines << l.mid(20);
        return lines;
    }
};

TEST_F(station_alarms, status_words_and_the_lost_link_become_alarms_of_their_system)
{
    make("[Kestra-Logger]\nmax_sensors= 2\ncomport 1= 3\ncomport 2= 4\neventfile_ena= 1\nevtpath=ev/\nlocation 2=Engine2\n");
    ASSERT_EQ(st->open_port(1), 0);
    // The frame arrives on port index 1, and the alarm belongs to system 2 (systems count from 1).
    // It takes its location from "location 2".
    ports[1]->receive(status_frame(0x0082, 0));
    ASSERT_EQ(st->alarms().rows().size(), 1u);
    const alarm_entry& row = st->alarms().rows().front();
    EXPECT_EQ(row.system, 2);
    EXPECT_EQ(row.alarm_id, QStringLiteral("main_alarm_dc"));
    EXPECT_EQ(row.location, QStringLiteral("Engine2"));
    EXPECT_TRUE(st->alarms().sounding());

    // A watchdog tick on the silent channel adds a link_lost alarm after the status alarm.
    st->watchdog_tick(1);
    ASSERT_EQ(st->alarms().rows().size(), 2u);
    EXPECT_EQ(st->alarms().rows().back().alarm_id, QStringLiteral("link_lost"));
    // A status frame with both words zero clears both alarms, the status one and the lost link.
    // They stay in the list until someone acknowledges them.
    ports[1]->receive(status_frame(0, 0));
    EXPECT_EQ(st->alarms().rows().front().state, alarm_state::cleared_unacknowledged);
    EXPECT_EQ(st->alarms().rows().back().state, alarm_state::cleared_unacknowledged);
}

TEST_F(station_alarms, the_engineer_call_comes_after_call_after_s_on_the_monotonic_clock_and_ends_with_the_acknowledgement)
{
    make("[Kestra-Logger]\nmax_sensors= 1\ncomport 1= 3\neventfile_ena= 1\nevtpath=ev/\nlocation 1=Engine1\n"
         "[Alarms]\ncall_after_s= 60\n");
    ASSERT_EQ(st->open_port(0), 0);
    ports[0]->receive(status_frame(0x0001, 0));
    // Somebody sets the wall clock an hour on: no time has passed for the alarm.
    clk.step_wall_ms(3600 * 1000);
    st->alarm_tick();
    EXPECT_FALSE(st->alarms().engineer_call());
    // After 59 s the call is still off. One more second reaches call_after_s = 60 and raises it.
    clk.advance_ms(59000);
    st->alarm_tick();
    EXPECT_FALSE(st->globals().engineer_call);
    clk.advance_ms(1000);
    st->alarm_tick();
    EXPECT_TRUE(st->globals().engineer_call);
    const QString raised = QStringLiteral("Engineer call: an alarm has waited 60 s for its acknowledgement");
    // The call is reported in four places: the status text, the event file's last line after a
    // ';', the gateway's link state, and the last value of the link register part.
    EXPECT_EQ(status_lines().last(), raised);
    EXPECT_TRUE(events().last().endsWith(QLatin1Char(';') + raised)) << events().last().toStdString();
    EXPECT_EQ(st->gateway().link_state(0).engineer_call, true);
    EXPECT_EQ(build_register_part(st->channels().at(0), 0, kind_link, 0, st->gateway().link_state(0))->values.back(), 1);

    // Acknowledging every alarm of system 1 ends the call and reports that in the status text and
    // the event file.
    st->alarms().acknowledge_system(1, QStringLiteral("operator"));
    EXPECT_FALSE(st->globals().engineer_call);
    const QString ended = QStringLiteral("Engineer call ended: the alarms are acknowledged");
    EXPECT_EQ(status_lines().last(), ended);
    EXPECT_TRUE(events().last().endsWith(QLatin1Char(';') + ended));
}

TEST_F(station_alarms, call_after_s_defaults_to_180_and_a_bad_value_keeps_it)
{
    // 180 is used when the key is missing, when it is not a number and when it is negative.
    for (const char* ini : {"[Kestra-Logger]\nmax_sensors= 1\n", "[Kestra-Logger]\nmax_sensors= 1\n[Alarms]\ncall_after_s= soon\n",
                            "[Kestra-Logger]\nmax_sensors= 1\n[Alarms]\ncall_after_s= -5\n"}) {
        make(ini);
        EXPECT_EQ(st->alarms().call_after_s(), 180) << ini;
    }
    // 0 is accepted.
    make("[Kestra-Logger]\nmax_sensors= 1\n[Alarms]\ncall_after_s= 0\n");
    EXPECT_EQ(st->alarms().call_after_s(), 0);
}

} // namespace
