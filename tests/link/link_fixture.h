#pragma once
#include "channel/sensor_channel.h"
#include "channel/station_globals.h"
#include "config/ini_store.h"
#include "link/commands.h"
#include "link/evaluator_link.h"
#include "logging/event_file.h"
#include "platform/clock.h"
#include "station/link_panel_reports.h"
#include "station/panel_model.h"
#include "station/status_text.h"
#include "support/recording_link_sinks.h"
#include "support/recording_prompts.h"
#include "support/temp_workdir.h"
#include "support/trace_capture.h"
#include <gtest/gtest.h>

namespace kestra::test {

// A complete frame: body + its LRC + CR LF.
inline QByteArray frame(const QByteArray& body) { return body + compute_lrc(body) + "\r\n"; }

// A frame of exactly `length` characters (CR LF included): body padded with "0" digits.
inline QByteArray frame_of_length(QByteArray body, qsizetype length)
{
    if (body.size() < length - 4)
        body += QByteArray(length - 4 - body.size(), '0');
    body.truncate(length - 4);
    return frame(body);
}

// The Evaluator link of six channels, reporting onto the station's panel models and status text,
// with the event file switched on in a temporary directory and everything it writes recorded in
// one journal, in the order it happened:
// "status:<text after date and time>", "comment <c> <text>", "event:<text after date;time;>".
struct link_fixture : ::testing::Test {
    temp_workdir dir;
    manual_clock clk;
    recording_prompts prompts;
    sensor_channel_table channels;
    station_globals globals;
    station_panels panels;
    status_text status;
    event_file events{clk, prompts};
    recording_channel_log log;
    recording_curve_evaluation curves;
    link_panel_reports reports{panels, status, clk};
    evaluator_link link{channels, globals, reports, events};
    trace_capture trace;
    QStringList journal;
    qsizetype events_seen = 0;

    void SetUp() override
    {
        const ini_store ini(dir.file(QStringLiteral("Kestra-Logger.ini")), QStringLiteral("Kestra-Logger"));
        ini.write_setting(QStringLiteral("evtpath"), dir.path() + QLatin1Char('/'));
        events.init_eventfile(ini, 1);
        link.set_channel_log(&log);
        link.set_curve_evaluation(&curves);
        globals.sensor_count = 2;
        QObject::connect(&status, &status_text::line_appended, [this](const QString& line) {
            sync_events();
            journal << QStringLiteral("status:") + line.mid(20);
        });
        log.on_call = [this](const QString& call) {
            sync_events();
            journal << call;
        };
    }

    QStringList event_lines() const
    {
        const QString text = QString::fromLatin1(dir.get(QStringLiteral("KS_all_events.txt")));
        QStringList lines = text.split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    void sync_events()
    {
        const QStringList lines = event_lines();
        for (qsizetype i = events_seen; i < lines.size(); ++i)
            journal << QStringLiteral("event:") + lines[i].mid(23);
        events_seen = lines.size();
    }

    QStringList take_journal()
    {
        sync_events();
        QStringList out;
        out.swap(journal);
        return out;
    }

    // The status lines of a journal, without date and time.
    static QStringList reported_after_time(const QStringList& journal)
    {
        QStringList out;
        for (const QString& e : journal)
            if (e.startsWith(QStringLiteral("status:")))
                out << e.mid(7);
        return out;
    }

    sensor_channel& ch(int c = 0) { return channels.at(c); }
    evaluator_link::decode_result decode(const QByteArray& f, int c = 0) { return link.decode_frame(f, c); }

    // A status frame with both words, evaluator mode 1 and the inhibit fields.
    static QByteArray status_frame(int word1, int word2, int inhibit_state = 0, int remaining = 0)
    {
        return frame(":08V2.31" + hex4(word1) + hex4(word2) + "0000" + "01" + hex4(inhibit_state) + hex4(remaining) + "00");
    }
};

} // namespace kestra::test
