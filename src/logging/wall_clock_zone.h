#pragma once
#include "logging/log_record.h"
#include <QTimeZone>
#include <array>
#include <chrono>
#include <vector>

namespace kestra {

using utc_time = std::chrono::sys_seconds;

// What the station's wall-clock times mean as instants, around the few days of one period: the
// zone's offsets from UTC and where they change, read once so each line costs a few compares.
// A wall-clock time stands for two instants in the hour a clock put back repeats (autumn), and
// for none in the hour a clock put forward skips (spring).
class wall_clock_zone {
public:
    // Covers from two days before around to three days after it; outside, the nearest offset.
    wall_clock_zone(const QTimeZone& zone, log_time around);
    // The zone the station's clock shows: the system's (TZ).
    explicit wall_clock_zone(log_time around) : wall_clock_zone(QTimeZone::systemTimeZone(), around) {}

    std::chrono::seconds offset_at(utc_time instant) const;

    // The instants t stands for, earliest first; how many (0 in a skipped hour).
    int instants(log_time t, std::array<utc_time, 2>& out) const;
    // The earliest instant t stands for; in a skipped hour, the first instant after it.
    utc_time earliest(log_time t) const;
    // The latest instant t stands for; in a skipped hour, the first instant after it.
    utc_time latest(log_time t) const;

private:
    struct change {
        utc_time at;
        std::chrono::seconds offset; // from at on
    };
    utc_time gap_end(log_time t) const;

    std::chrono::seconds first_offset_{0};
    std::vector<change> changes_;
    std::array<std::chrono::seconds, 3> offsets_{}; // the distinct offsets in force, first ones
    int offset_count_ = 1;
};

// "+02:00", "-05:00": an offset as ISO 8601 writes it after a time.
void append_utc_offset(std::string& out, std::chrono::seconds offset);

// "2026-10-25T02:30:00+01:00"
QString iso_text(log_time t, std::chrono::seconds utc_offset);

} // namespace kestra
