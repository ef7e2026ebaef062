/*
 * Keeps the list of alarms that are not normal and moves each one through next_alarm_step as
 * status words, link reports and acknowledgements arrive. Every entry point goes through apply,
 * which creates, updates or erases a row and announces the transition. The callers then re-derive
 * the sound and engineer-call flags with refresh_sound and refresh_call, and emit changed once per
 * batch. tick drives both the resound after a silence and the engineer call's timeout from the
 * monotonic clock. silenced_ is shared by silence, tick, apply and refresh_sound.
 */
#include "alarms/alarm_list.h"
#include "link/status_conditions.h"
#include "platform/clock.h"
#include <algorithm>

namespace kestra {

namespace {

bool is_main_alarm(const QString& alarm_id)
{
    // Exact comparison against three ids: acknowledge_main_alarms picks only rows whose id is one
    // of them.
    return alarm_id == QLatin1StringView("main_alarm_dc") || alarm_id == QLatin1StringView("main_alarm_ac")
           || alarm_id == QLatin1StringView("main_alarm");
}

// Predicate for acknowledge_system: every unacknowledged row of the system qualifies.
bool any_alarm(const QString&) { return true; }

} // namespace

alarm_list::alarm_list(const clock& clk, QObject* parent) : QObject(parent), clock_(clk) {}

alarm_entry* alarm_list::find(int system, const QString& alarm_id)
{
    // At most one row exists per system and alarm_id, since apply adds a row only when this
    // returns null. The pointer aims into rows_, so any later push_back or erase invalidates it.
    const auto it = std::find_if(rows_.begin(), rows_.end(),
                                 [&](const alarm_entry& e) { return e.system == system && e.alarm_id == alarm_id; });
    return it == rows_.end() ? nullptr : &*it;
}

void alarm_list::update(int system, int32_t status_word1, int32_t status_word2, bool connected, const QString& location)
{
    // Set when at least one alarm changed, so the refreshes and changed() run once per update, and
    // not at all when nothing moved.
    bool any = false;
    for (const status_condition& condition : status_conditions()) {
        // Every condition gets an event on every update; next_alarm_step leaves a repeated event's
        // state as it is, so a steady word announces nothing.
        const alarm_event event = condition.active(status_word1, status_word2) ? alarm_event::activate : alarm_event::clear;
        any |= apply(system, QLatin1StringView(condition.alarm_id), alarm_text(condition), location, event);
    }
    // The lost link is driven like any condition: a lost connection activates it and a restored
    // one clears it.
    any |= apply(system, QLatin1StringView(link_lost_alarm_id), QLatin1StringView(link_lost_alarm_text), location,
                 connected ? alarm_event::clear : alarm_event::activate);
    if (!any)
        return;
    refresh_sound();
    refresh_call();
    emit changed();
}

bool alarm_list::apply(int system, const QString& alarm_id, const QString& text, const QString& location, alarm_event event,
                       const QString& by)
{
    alarm_entry* entry = find(system, alarm_id);
    // A missing row means normal, because rows hold only alarms that are not normal.
    const alarm_state current = entry ? entry->state : alarm_state::normal;
    const alarm_step step = next_alarm_step(current, event);
    // No row is created or touched and nothing is announced; for example, a clear of a normal
    // alarm stops here.
    if (step.next == current)
        return false;
    if (!entry) {
        alarm_entry fresh;
        fresh.system = system;
        fresh.alarm_id = alarm_id;
        fresh.text = text;
        fresh.location = location;
        rows_.push_back(fresh);
        // push_back may reallocate, so the pointer is taken afresh from back().
        entry = &rows_.back();
    }
    const QDateTime now = clock_.now();
    if (event == alarm_event::activate) {
        entry->raised = now;
        entry->cleared = QDateTime();
        entry->location = location;
    } else if (event == alarm_event::clear) {
        entry->cleared = now;
    }
    // Back from cleared-unacknowledged it was never acknowledged: its wait goes on.
    if (current == alarm_state::normal)
        entry->unacknowledged_since_ms = clock_.monotonic_ms();
    entry->state = step.next;
    // Copied before the erase below: an alarm returning to normal loses its row, yet its
    // transition must still carry its data and the new state.
    const alarm_entry changed_entry = *entry;
    if (step.next == alarm_state::normal)
        rows_.erase(rows_.begin() + (entry - rows_.data()));
    // A new alarm lifts any silence; the caller's refresh_sound then turns the sound on.
    if (step.announces)
        silenced_ = false;
    // Listeners may act on the list at once: nothing of it is held past here.
    announce(changed_entry, by);
    if (step.announces)
        emit alarm_raised(system, alarm_id);
    return true;
}

void alarm_list::announce(const alarm_entry& entry, const QString& by)
{
    // The time is read anew rather than taken from raised, so an acknowledgement carries its own
    // instant and that instant's UTC offset.
    const QDateTime now = clock_.now();
    alarm_transition change;
    change.utc_ms = now.toMSecsSinceEpoch();
    change.utc_offset_s = now.offsetFromUtc();
    change.system = entry.system;
    change.location = entry.location;
    change.alarm_id = entry.alarm_id;
    change.text = entry.text;
    change.state = entry.state;
    change.by = by;
    emit transition(change);
}

bool alarm_list::acknowledge(int system, const QString& alarm_id, const QString& by)
{
    const alarm_entry* entry = find(system, alarm_id);
    if (!entry)
        return false;
    // Copied first because apply may erase the row, leaving entry dangling.
    const QString text = entry->text;
    const QString location = entry->location;
    if (!apply(system, alarm_id, text, location, alarm_event::acknowledge, by))
        return false;
    refresh_sound();
    refresh_call();
    emit changed();
    return true;
}

int alarm_list::acknowledge_where(int system, const QString& by, bool (*pick)(const QString& alarm_id))
{
    // Ids, texts and locations are gathered first because apply adds to and erases from rows_,
    // which would break iteration over it.
    std::vector<std::pair<QString, std::pair<QString, QString>>> chosen;
    for (const alarm_entry& e : rows_)
        if (e.system == system && unacknowledged(e.state) && pick(e.alarm_id))
            chosen.push_back({e.alarm_id, {e.text, e.location}});
    int count = 0;
    for (const auto& [id, what] : chosen)
        count += apply(system, id, what.first, what.second, alarm_event::acknowledge, by) ? 1 : 0;
    if (count == 0)
        return 0;
    refresh_sound();
    refresh_call();
    emit changed();
    return count;
}

int alarm_list::acknowledge_system(int system, const QString& by) { return acknowledge_where(system, by, any_alarm); }

int alarm_list::acknowledge_main_alarms(int system, const QString& by) { return acknowledge_where(system, by, is_main_alarm); }

void alarm_list::silence()
{
    // With nothing active and unacknowledged, the call does nothing: silenced_at_ms_ stays unset
    // and changed() is not emitted.
    if (!any_active_unacknowledged())
        return;
    silenced_ = true;
    silenced_at_ms_ = clock_.monotonic_ms();
    refresh_sound();
    emit changed();
}

void alarm_list::tick()
{
    // Example: silenced at 10000 ms, the first tick at 40000 ms or later lifts it, and
    // refresh_sound re-sounds only if an alarm is still active and unacknowledged.
    if (silenced_ && clock_.monotonic_ms() - silenced_at_ms_ >= resound_after_ms) {
        silenced_ = false;
        refresh_sound();
        emit changed();
    }
    // Runs on every tick because the call's timeout ends with no other event.
    refresh_call();
}

bool alarm_list::any_active_unacknowledged() const
{
    return std::any_of(rows_.begin(), rows_.end(),
                       [](const alarm_entry& e) { return e.state == alarm_state::active_unacknowledged; });
}

void alarm_list::refresh_sound()
{
    // Only active-unacknowledged alarms sound; a cleared-unacknowledged alarm waits silently for
    // its acknowledgement.
    const bool pending = any_active_unacknowledged();
    // Nothing left to hear: the next alarm starts with the sound on.
    if (!pending)
        silenced_ = false;
    const bool wanted = pending && !silenced_;
    // sound_wanted is emitted only when the wanted state flips.
    if (wanted == sounding_)
        return;
    sounding_ = wanted;
    emit sound_wanted(wanted);
}

void alarm_list::refresh_call()
{
    const qint64 now = clock_.monotonic_ms();
    // Both unacknowledged states count. Example: with 60 s, an alarm waiting since monotonic 5000
    // ms makes the call overdue from 65000 ms.
    const bool overdue = call_after_ms_ > 0 && std::any_of(rows_.begin(), rows_.end(), [&](const alarm_entry& e) {
                             return unacknowledged(e.state) && now - e.unacknowledged_since_ms >= call_after_ms_;
                         });
    if (overdue == call_)
        return;
    call_ = overdue;
    emit engineer_call_changed(overdue);
}

} // namespace kestra
