#pragma once
#include <QString>

namespace kestra {

class ini_store;

// The station password lives in the settings key passwd as a salted PBKDF2-SHA256 hash:
// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>". A value written by an earlier station is
// the password itself; it is still accepted and replaced by its hash at the next change. An
// empty value means no password.
//
// The check runs at every keystroke of the stop and change dialogs and must stay under 30 ms.
// Qt's PBKDF2 costs about 3.4 microseconds per iteration on the station's machines, so 6000
// iterations keep one check near 20 ms (bench_password_check). The count travels with every
// stored value: raising it later leaves the values already written valid.
inline constexpr int password_hash_iterations = 6000;

// A stored value for password with a fresh random salt; "" for the empty password (no
// protection, nothing to hide).
QString hash_password(const QString& password, int iterations = password_hash_iterations);

// True when typed is the password the stored value stands for. A well-formed hash is compared
// by derived key in constant time; any other value is an earlier station's plain password.
bool password_matches(const QString& stored, const QString& typed);

// True for a value of the hash form (a legacy plain value gives false).
bool is_password_hash(const QString& stored);

// The iteration count of a stored hash; 0 for anything else.
int password_hash_cost(const QString& stored);

// The protected stop: the password comes once at start-up and stays for the run, so a change
// takes effect at the next start.
class protected_stop {
public:
    // The value of passwd as loaded at start-up.
    void SetPassword(const QString& stored) { stored_ = stored; }

    // A new question: the stop status starts false.
    void begin() { stop_status_ = false; }
    // "Stop Logging" is enabled exactly when the typed text is the password (at once for the
    // empty password).
    bool stop_enabled(const QString& typed) const { return password_matches(stored_, typed); }
    // "Stop Logging" pressed with typed in the field: confirmed only when it is the password,
    // whatever state the button was drawn in.
    void stop(const QString& typed) { stop_status_ = stop_enabled(typed); }
    // "Continue Logging", or the dialog closed any other way.
    void continue_logging() { stop_status_ = false; }
    bool GetStatus() const { return stop_status_; }

private:
    QString stored_;
    bool stop_status_ = false;
};

enum class password_change_result { written, old_password_wrong, new_passwords_differ, write_failed };

// The change-password flow: checks the old password against the settings file at every call
// and writes the new password's hash.
class password_change {
public:
    explicit password_change(const ini_store& ini, int iterations = password_hash_iterations);

    // OK is enabled exactly when old_typed is the password in the file now.
    bool old_password_ok(const QString& old_typed) const;

    // OK pressed. Writes passwd only when the old password is right and both new texts are
    // equal; an empty new password removes the protection.
    password_change_result apply(const QString& old_typed, const QString& new_password, const QString& confirmation) const;

    // The file the password lives in, for saying which one could not be written.
    QString settings_file() const;

private:
    const ini_store& ini_;
    int iterations_;
};

// The message for differing new passwords (error icon, OK, the program's title).
inline constexpr char password_mismatch_text[] = "New password inputs different !! \nPlease enter password again ! ";

} // namespace kestra
