#pragma once
#include "access/roles.h"
#include "access/security_settings.h"
#include "access/user_account.h"
#include "access/user_admin.h"
#include "access/user_lockout.h"
#include "access/users_file.h"
#include "platform/background_worker.h"
#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

namespace kestra {

// What a login came to.
struct login_result {
    enum class outcome { accepted, refused, locked, busy };
    outcome result = outcome::refused;
    QString user;
    kestra::role role = kestra::role::viewer;
    // For the person at the form: why not, in a sentence.
    QString message;
    bool accepted() const { return result == outcome::accepted; }
};

// Who may do what at this station: the users file, the logins at the station's screen and the
// browser view's password checks. Every password is checked on a worker thread of its own, so a
// login never delays a frame or an alarm; the answer comes back through the event loop. Without
// a users file there are no accounts, and everything is as it was before them (the station
// password guards the stop).
class access_control final : public QObject {
    Q_OBJECT
public:
    static constexpr int users_check_ms = 2000;
    static constexpr int idle_check_ms = 1000;
    // Checks waiting for the worker beyond this are refused as busy, so a flood of browser
    // logins cannot queue hours of hashing in front of the operator's.
    static constexpr int max_waiting_checks = 8;

    struct hooks {
        // Monotonic milliseconds (idle lapse, lockout); tests step it.
        std::function<qint64()> now_ms;
        // Wall-clock time for created/changed stamps only.
        std::function<QDateTime()> wall;
        // A line for the event file and the trace.
        std::function<void(const QString&)> event;
        // A status line for the operator.
        std::function<void(const QString&)> status;
    };

    access_control(security_settings settings, hooks h, QObject* parent = nullptr);
    ~access_control() override;

    // Reads the users file once at start-up (before the loop runs), and takes the browser
    // view's older "name:hash" users as viewers. Says once how the station runs.
    void load(const QStringList& legacy_web_users);
    // A users file exists: logins are asked for. When it cannot be trusted nobody can log in,
    // rather than everything being open.
    bool accounts() const { return accounts_; }
    const users_table& table() const { return table_; }
    const security_settings& settings() const { return settings_; }

    // Checks a password on the worker; done runs on the event loop. where names the place for
    // the event file ("at the station screen", "from 10.0.0.5"). The user's role must allow
    // needed, when given.
    void check(const QString& name, const QString& password, std::optional<action> needed, const QString& where,
               std::function<void(const login_result&)> done);

    // The station's screen: log in (any role), out, and who is there.
    void log_in(const QString& name, const QString& password, std::function<void(const login_result&)> done);
    void log_out(const QString& why);
    struct session {
        QString user;
        kestra::role role;
    };
    const std::optional<session>& logged_in() const { return logged_in_; }
    // May the person at the station's screen do this now (without asking)?
    bool may(action what) const;
    // The name written as who acknowledged an alarm.
    QString acknowledger() const;
    // The status bar's text about the login.
    QString login_text() const;

    // A key or mouse event in a station window.
    void activity();
    // Its timer calls this every idle_check_ms: a login without activity for idle_logout_s lapses.
    void idle_tick();
    // View -> Lock.
    void lock_screen();
    // Its timer calls this every users_check_ms: a change of the file by a shell command is
    // read on the worker and taken over.
    void users_file_tick();

    // The Users window: runs change on the users file on the worker, then reads the file anew;
    // done runs on the event loop. by names who did it, for the event file.
    void change_users(const QString& by, std::function<admin_result(users_table&)> change, std::function<void(const admin_result&)> done);

    // Tests: waits until the worker is idle and its answers are delivered.
    void wait_for_worker();

signals:
    void login_changed();
    void users_changed();
    // Every browser session must end (an administrator asked, here or from a shell).
    void web_sessions_end_requested();
    // These users may no longer be logged in anywhere (removed or disabled).
    void users_withdrawn(const QStringList& names);

private:
    void take_over(const users_load& loaded, bool at_start);
    void tell(const QString& text);
    void say_status(const QString& text);
    std::optional<user_account> account_for(const QString& name) const;

    security_settings settings_;
    hooks hooks_;
    bool accounts_ = false;
    users_table table_;
    users_table legacy_;
    file_stamp stamp_;
    bool reading_ = false;
    int waiting_checks_ = 0;
    user_lockout lockout_;
    std::optional<session> logged_in_;
    qint64 last_activity_ms_ = 0;
    // Last: joined first, while everything its jobs post back to still exists.
    background_worker worker_;
};

} // namespace kestra
