#pragma once
#include "alarms/alarm_life.h"
#include "alarms/alarm_transition.h"
#include "config/alarm_settings.h"
#include <QDateTime>
#include <QObject>
#include <QString>
#include <cstdint>
#include <vector>

namespace kestra {

class clock;

// One alarm that is not normal, as the list shows it.
struct alarm_entry {
    int system = 0; // 1..6
    QString alarm_id;
    QString text;
    QString location;
    alarm_state state = alarm_state::normal;
    QDateTime raised;  // when it last became active
    QDateTime cleared; // invalid while active
    // On the monotonic clock: since when nobody acknowledged it (the engineer call counts this).
    qint64 unacknowledged_since_ms = 0;
};

// Every alarm of every system, one per source: each condition of the status words and the lost
// link. The status words and the link's reports drive them through update(); the operator
// acknowledges them. Sound: a new alarm is heard until silenced or acknowledged, and an alarm
// still active and unacknowledged resound_after_ms after the silence is heard again. The engineer
// call stands while an alarm has waited call_after_s for its acknowledgement. Every state change
// is announced in order; times come from the station's clock, intervals from its monotonic one.
class alarm_list : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 resound_after_ms = 30000;
    // What tick() needs to be called at most this far apart for the figures above to hold.
    static constexpr int tick_ms = 500;

    explicit alarm_list(const clock& clk, QObject* parent = nullptr);

    // 0 or less: no engineer call.
    void set_call_after_s(int seconds) { call_after_ms_ = qint64(seconds) * 1000; }
    int call_after_s() const { return int(call_after_ms_ / 1000); }

    // The stored words and link state of a system (1..6) after its status evaluation.
    void update(int system, int32_t status_word1, int32_t status_word2, bool connected, const QString& location);

    // Returns whether the alarm's state changed.
    bool acknowledge(int system, const QString& alarm_id, const QString& by);
    // Every unacknowledged alarm of the system; returns how many changed.
    int acknowledge_system(int system, const QString& by);
    // The main alarms (DC, AC and the general one) of the system: what the alarm window lists.
    int acknowledge_main_alarms(int system, const QString& by);
    // Stops the sound; it comes back with a new alarm or resound_after_ms later.
    void silence();

    // Re-sound and engineer call; its timer calls it every tick_ms.
    void tick();

    // The alarms not normal, in the order they were raised.
    const std::vector<alarm_entry>& rows() const { return rows_; }
    bool sounding() const { return sounding_; }
    bool silenced() const { return silenced_; }
    bool engineer_call() const { return call_; }

signals:
    void transition(const kestra::alarm_transition& change);
    void changed();
    void sound_wanted(bool on);
    void engineer_call_changed(bool on);
    // A new alarm came: the list shows itself.
    void alarm_raised(int system, const QString& alarm_id);

private:
    // Returns whether the state changed.
    bool apply(int system, const QString& alarm_id, const QString& text, const QString& location, alarm_event event,
               const QString& by = QString());
    void announce(const alarm_entry& entry, const QString& by);
    alarm_entry* find(int system, const QString& alarm_id);
    bool any_active_unacknowledged() const;
    void refresh_sound();
    void refresh_call();
    int acknowledge_where(int system, const QString& by, bool (*pick)(const QString& alarm_id));

    const clock& clock_;
    std::vector<alarm_entry> rows_;
    qint64 call_after_ms_ = qint64(alarm_settings{}.call_after_s) * 1000;
    bool silenced_ = false;
    qint64 silenced_at_ms_ = 0;
    bool sounding_ = false;
    bool call_ = false;
};

} // namespace kestra
