/*
 * Keeps the station's users, the login at its screen and every password check, and moves all slow
 * file and hashing work onto worker_ while the state itself changes only on the event loop. A
 * check or a file read is posted to the worker with copies of what it needs, then comes back
 * through a queued invokeMethod that updates the counters, the lockout and the table and calls the
 * caller's done. table_, stamp_ and accounts_ change only in take_over, whether the file was read
 * by load at start, by users_file_tick after its stamp moved, or by change_users after an edit.
 * legacy_ holds the older browser users as viewers and is consulted after the file's table.
 */
#include "access/access_control.h"
#include "config/password.h"
#include "platform/trace.h"
#include <QCoreApplication>

namespace kestra {

namespace {

// The where text for logins and logouts at the screen, in both the event lines and log_out.
const QString station_screen = QStringLiteral("at the station screen");

// Checked for a name nobody has, so that it costs what a known name costs.
const QString& decoy_hash()
{
    // A function-local static is built once, safely even on the worker, at the current iteration
    // count, so that an unknown name pays the same hash as a known one.
    static const QString hash = hash_password(QStringLiteral("no such user here"), user_hash_iterations);
    return hash;
}

// rehash_error stays empty unless an attempt to store a fresh hash failed with a message.
struct check_answer {
    bool match = false;
    QString rehash_error;
};

check_answer run_check(const std::optional<user_account>& account, bool in_file, const QString& password, const QString& users_path)
{
    check_answer a;
    // The password is compared even when no account exists. A disabled account with the right
    // password is refused exactly like a wrong one.
    const bool match = password_matches(account ? account->hash : decoy_hash(), password);
    a.match = match && account && !account->disabled;
    // A fresh hash is only written after a match, for an account in the users file (the legacy
    // list is not a file to write), and only when its stored cost is below user_hash_iterations.
    if (!a.match || !in_file || password_hash_cost(account->hash) >= user_hash_iterations)
        return a;
    // A hash of an earlier station's count: the right password is at hand now to give it the
    // current count. Left alone when the hash changed meanwhile.
    const QString name = account->name;
    const QString old_hash = account->hash;
    const QString fresh = hash_password(password, user_hash_iterations);
    const admin_result r = change_users_file(users_path, [&](users_table& t) {
        user_account* u = t.find(name);
        // Returning false with an empty message writes nothing and leaves rehash_error empty, so a
        // user removed or rehashed in between is not traced as a failure.
        if (!u || u->hash != old_hash)
            return admin_result{false, QString()};
        u->hash = fresh;
        return admin_result{true, QString()};
    });
    if (!r.ok)
        a.rehash_error = r.message;
    return a;
}

// Lists the names that were enabled before and are now missing or disabled. For example, before {a
// enabled, b disabled} and after {a disabled} gives only "a", because b was already out.
QStringList withdrawn_names(const users_table& before, const users_table& after)
{
    QStringList names;
    for (const user_account& u : before.users) {
        const user_account* now = after.find(u.name);
        if (!u.disabled && (!now || now->disabled))
            names << u.name;
    }
    return names;
}

} // namespace

access_control::access_control(security_settings settings, hooks h, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), hooks_(std::move(h))
{
}

access_control::~access_control() = default;

void access_control::tell(const QString& text)
{
    trace_line(text);
    if (hooks_.event)
        hooks_.event(text);
}

void access_control::say_status(const QString& text)
{
    if (hooks_.status)
        hooks_.status(text);
}

void access_control::load(const QStringList& legacy_web_users)
{
    QStringList names;
    for (const QString& entry : legacy_web_users) {
        const qsizetype colon = entry.indexOf(QLatin1Char(':'));
        const QString name = entry.left(colon).trimmed();
        const QString hash = entry.mid(colon + 1).trimmed();
        // Entries without a colon (indexOf gives -1) or with an empty name give colon <= 0 and are
        // skipped, as are bad names and values that are not a hash.
        if (colon <= 0 || !valid_user_name(name) || !is_password_hash(hash))
            continue;
        legacy_.users.push_back({name, role::viewer, hash, false, false, QString(), QString()});
        names << name;
    }
    // The stamp is taken before the read, so a write landing between the two makes the next
    // users_file_tick see a new stamp and read again.
    stamp_ = stamp_of(settings_.users_file);
    const users_load loaded = load_users_file(settings_.users_file);
    accounts_ = loaded.present;
    // accounts_ is already set, so take_over does not announce the file as new. at_start also
    // keeps back the "gone" status and the session-end signal.
    take_over(loaded, true);
    if (!accounts_)
        say_status(QStringLiteral("No users file (%1): the station runs without user accounts, the station password guards the "
                                  "stop of logging. Create the first administrator with kestra-logger --user add NAME --role "
                                  "administrator")
                       .arg(settings_.users_file));
    if (!names.isEmpty())
        say_status(QStringLiteral("Web: the [Web] users %1 are taken as viewers. Move each into the users file with kestra-logger "
                                  "--user add NAME --role viewer, then remove them from [Web] users")
                       .arg(names.join(QStringLiteral(", "))));
}

void access_control::take_over(const users_load& loaded, bool at_start)
{
    // accounts_ only ever turns on. Once a file has been seen, losing it leaves an empty table and
    // nobody can log in, rather than opening the station.
    if (loaded.present && !accounts_) {
        accounts_ = true;
        say_status(QStringLiteral("The users file %1 is there now: logins are asked for").arg(settings_.users_file));
    }
    for (const QString& p : loaded.problems)
        trace_line(p);
    users_table next = loaded.ok ? loaded.table : users_table{};
    if (loaded.present && !loaded.ok) {
        tell(loaded.error);
        say_status(loaded.error + QStringLiteral("; nobody can log in"));
    } else if (!loaded.present && accounts_ && !at_start) {
        say_status(QStringLiteral("The users file %1 is gone; nobody can log in").arg(settings_.users_file));
    }
    // This must run before table_ is replaced, because it compares the old table with the new one.
    const QStringList withdrawn = withdrawn_names(table_, next);
    // Only a table that loaded ok can ask for the end of sessions, so a broken file does not log
    // out every browser.
    const bool sessions_ended = !at_start && next.web_sessions_ended != table_.web_sessions_ended && loaded.ok;
    table_ = std::move(next);
    if (logged_in_) {
        // The session is looked up in the file table only. If the account is gone or disabled,
        // log_out runs; if only the role changed, the session keeps it and login_changed fires.
        const user_account* u = table_.find(logged_in_->user);
        if (!u || u->disabled)
            log_out(QStringLiteral("account removed or disabled"));
        else if (u->role != logged_in_->role) {
            logged_in_->role = u->role;
            emit login_changed();
        }
    }
    if (!withdrawn.isEmpty())
        emit users_withdrawn(withdrawn);
    if (sessions_ended)
        emit web_sessions_end_requested();
    emit users_changed();
}

std::optional<user_account> access_control::account_for(const QString& name) const
{
    // The file's account wins over a legacy entry of the same name.
    if (const user_account* u = table_.find(name))
        return *u;
    if (const user_account* u = legacy_.find(name))
        return *u;
    return std::nullopt;
}

void access_control::check(const QString& name, const QString& password, std::optional<action> needed, const QString& where,
                           std::function<void(const login_result&)> done)
{
    const qint64 now = hooks_.now_ms();
    // A locked name is answered at once, without spending a hash or a worker slot.
    if (lockout_.locked(name, now)) {
        done({login_result::outcome::locked, name, role::viewer,
              QStringLiteral("Too many wrong passwords for this user: try again in a minute.")});
        return;
    }
    // This caps the checks posted but not yet answered; waiting_checks_ only drops in the queued
    // answer.
    if (waiting_checks_ >= max_waiting_checks) {
        done({login_result::outcome::busy, name, role::viewer, QStringLiteral("The station is busy with other logins: try again.")});
        return;
    }
    lockout_.begin(name, now);
    ++waiting_checks_;
    // The account is copied and in_file is settled here on the event loop, so the worker never
    // reads table_, which take_over may replace meanwhile.
    const std::optional<user_account> account = account_for(name);
    const bool in_file = table_.find(name) != nullptr;
    worker_.post([this, account, in_file, password, name, needed, where, done = std::move(done), path = settings_.users_file] {
        const check_answer answer = run_check(account, in_file, password, path);
        QMetaObject::invokeMethod(
            this,
            [this, answer, account, name, needed, where, done] {
                // Runs on this object's thread, so the counter and the lockout are touched only
                // there.
                --waiting_checks_;
                const qint64 now = hooks_.now_ms();
                if (!answer.rehash_error.isEmpty())
                    trace_line(answer.rehash_error);
                if (answer.match) {
                    lockout_.succeeded(name);
                    // The role is checked only after the password matched, and the refusal carries
                    // the account's real role.
                    if (needed && !allowed(account->role, *needed)) {
                        tell(QStringLiteral("User %1 refused %2: role %3 has no access to %4")
                                 .arg(name, where, role_name(account->role), QString::fromLatin1(rule_of(*needed).name)));
                        done({login_result::outcome::refused, name, account->role,
                              QStringLiteral("User %1 (%2) has no access to %3.")
                                  .arg(name, role_name(account->role), QString::fromLatin1(rule_of(*needed).name))});
                        return;
                    }
                    tell(QStringLiteral("User %1 logged in %2 (%3)").arg(name, where, role_name(account->role)));
                    done({login_result::outcome::accepted, name, account->role, QString()});
                    return;
                }
                const bool known = account.has_value();
                tell(known ? QStringLiteral("Wrong password for user %1 %2").arg(name, where)
                           : QStringLiteral("Wrong login for an unknown user name %1").arg(where));
                // Unknown names are counted under the typed name as well, so guessing names also
                // ends in a lockout. The status line is shown only when failed reports that this
                // failure locked the name.
                if (lockout_.failed(name, now)) {
                    const QString who = known ? QStringLiteral("User ") + name : QStringLiteral("An unknown user name");
                    const QString text =
                        QStringLiteral("%1 locked for a minute after %2 wrong passwords within a minute").arg(who).arg(user_lockout::max_failures);
                    tell(text);
                    say_status(text);
                }
                done({login_result::outcome::refused, name, role::viewer, QStringLiteral("Wrong user or password.")});
            },
            Qt::QueuedConnection);
    });
}

void access_control::log_in(const QString& name, const QString& password, std::function<void(const login_result&)> done)
{
    // needed is nullopt, so any role may log in here. The session and the activity clock are only
    // set on acceptance.
    check(name, password, std::nullopt, station_screen, [this, done = std::move(done)](const login_result& r) {
        if (r.accepted()) {
            logged_in_ = session{r.user, r.role};
            last_activity_ms_ = hooks_.now_ms();
            emit login_changed();
        }
        done(r);
    });
}

void access_control::log_out(const QString& why)
{
    // Doing nothing without a session lets idle_tick, lock_screen and take_over call this freely.
    if (!logged_in_)
        return;
    tell(QStringLiteral("User %1 logged out %2 (%3)").arg(logged_in_->user, station_screen, why));
    logged_in_.reset();
    emit login_changed();
}

bool access_control::may(action what) const
{
    // Without a users file every action is allowed, and actions marked free_at_station are allowed
    // with nobody logged in.
    if (!accounts_ || rule_of(what).free_at_station)
        return true;
    return logged_in_ && allowed(logged_in_->role, what);
}

QString access_control::acknowledger() const { return logged_in_ ? logged_in_->user : QStringLiteral("station screen"); }

QString access_control::login_text() const
{
    if (!accounts_)
        return QStringLiteral("No user accounts");
    if (!logged_in_)
        return QStringLiteral("Not logged in");
    return QStringLiteral("Logged in: %1 (%2)").arg(logged_in_->user, role_name(logged_in_->role));
}

void access_control::activity() { last_activity_ms_ = hooks_.now_ms(); }

void access_control::idle_tick()
{
    // With idle_logout_s = 300, the first tick at least 300000 ms after the last activity logs
    // out.
    if (logged_in_ && hooks_.now_ms() - last_activity_ms_ >= qint64(settings_.idle_logout_s) * 1000)
        log_out(QStringLiteral("idle for %1 s").arg(settings_.idle_logout_s));
}

void access_control::lock_screen() { log_out(QStringLiteral("screen locked")); }

void access_control::users_file_tick()
{
    // Keeps at most one stamp check in flight. Both answers below clear the flag on the event
    // loop.
    if (reading_)
        return;
    reading_ = true;
    worker_.post([this, path = settings_.users_file, old = stamp_] {
        const file_stamp now = stamp_of(path);
        if (now == old) {
            QMetaObject::invokeMethod(this, [this] { reading_ = false; }, Qt::QueuedConnection);
            return;
        }
        users_load loaded = load_users_file(path);
        QMetaObject::invokeMethod(
            this,
            [this, now, loaded] {
                reading_ = false;
                stamp_ = now;
                take_over(loaded, false);
            },
            Qt::QueuedConnection);
    });
}

void access_control::change_users(const QString& by, std::function<admin_result(users_table&)> change,
                                  std::function<void(const admin_result&)> done)
{
    // The file is read again after the change, whether or not it succeeded, so table_ and stamp_
    // match the disk. done runs after take_over, so it sees the new table.
    worker_.post([this, by, change = std::move(change), done = std::move(done), path = settings_.users_file] {
        const admin_result result = change_users_file(path, change);
        const file_stamp now = stamp_of(path);
        users_load loaded = load_users_file(path);
        QMetaObject::invokeMethod(
            this,
            [this, by, result, now, loaded, done] {
                if (result.ok)
                    tell(QStringLiteral("%1 (by %2)").arg(result.message, by));
                stamp_ = now;
                take_over(loaded, false);
                done(result);
            },
            Qt::QueuedConnection);
    });
}

void access_control::wait_for_worker()
{
    worker_.wait_idle();
    // Delivers the queued answers the worker posted to this object, so the test sees their effects
    // once this returns.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

} // namespace kestra
