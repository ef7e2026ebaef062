#pragma once
#include "channel/sensor_channel.h"
#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>

namespace kestra {

// What the lamps and labels of a system's panel show after a status evaluation.
struct published_lamps {
    bool alarm = false;
    bool prealarm = false;
    bool ready = false;
    bool inhibit_active = false;
    int32_t inhibit_remaining = 0;
};

// "2026-12-13T07:30:00.250+01:00": local time with its offset from UTC, never "Z", so every
// reader sees the station's own clock and how it relates to UTC.
QString iso_time_with_offset(const QDateTime& t);

// The JSON bodies of the topics under sys<n>/ for system number n (1..6). Each carries the
// time, the system and its location; the rest is the record as the log and the panels see it.

// The values of a REC1 line under the log header's names, each in its physical unit.
QByteArray measurement_payload(const sensor_channel& ch, int n, const QDateTime& time);
// Both 256-point curves of an engine cycle and the per-cylinder speeds and thermosignals
// (with their deviations) of the block evaluation, for the record's cylinders.
QByteArray curves_payload(const sensor_channel& ch, int n, const QDateTime& time);
// Status words, lamps, alarm and inhibit state and whether the Evaluator is heard; without the
// time, so that the owner can publish it only when something changed.
// stopped: the operator stopped the system's channel (nothing is heard from it then).
QJsonObject status_body(const sensor_channel& ch, int n, const published_lamps& lamps, bool alarm_latched, bool stopped = false);
QByteArray with_time(QJsonObject body, const QDateTime& time);
// "online" while connected: true, with what waits in the queue, what it dropped since the start,
// and whether it drops now ("dropping") or not ("ok").
QByteArray online_body(qint64 queued, qint64 dropped, bool dropping);
// The engineer call raised (active) or ended, with the wait that raises it.
QByteArray engineer_call_payload(bool active, int call_after_s, const QDateTime& time);
// One line of the event file: its system, kind and text, the line unchanged, and its time.
QByteArray event_payload(const QString& line, const QDateTime& time);
// A JSON payload marked as sent from the backlog: "queued" holds when it was queued.
QByteArray marked_queued(const QByteArray& payload, const QDateTime& queued);
// The last parameter set the Evaluator sent.
QByteArray parameters_payload(const sensor_channel& ch, int n, const QDateTime& time);

} // namespace kestra
