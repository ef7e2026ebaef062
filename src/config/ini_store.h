#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace kestra {

// The settings file: one section of key=value lines, read and written with the profile
// semantics the station has always relied on. There is no cache: every read goes to the file
// and every write replaces the file atomically, keeping all other bytes as they were. A UTF-8
// byte-order mark is skipped and a line whose bytes are UTF-8 (an editor's) is read as such;
// what the store writes is Windows-1252.
class ini_store {
public:
    // file_path: the INI file, fixed as an absolute path now so that a later change of the
    // process's current directory moves nothing; section: the one section the station uses.
    ini_store(const QString& file_path, QString section);

    // The value of key, "" when the file, the section or the key is missing. Leading and
    // trailing blanks and one pair of enclosing quotes are removed, then the value is cut to
    // 69 characters (not for passwd and the COM<n> device keys).
    QString read_setting(const QString& key) const;

    // Sets key=value, creating the file, section or key when needed; an existing key keeps its
    // spelling and place. CR, LF and NUL are dropped from the value so a typed text can never
    // become extra lines. Returns false when the file could not be written. A file that exists
    // but cannot be read is never written (a trace says so): its settings would be lost.
    bool write_setting(const QString& key, const QString& value) const;

    // Sets every key=value of values (in order, as write_setting would) in one replacement of
    // the file: a save that stops halfway (a kill, a full disk) leaves all of the old settings
    // or all of the new ones, never a mix.
    using key_values = std::vector<std::pair<QString, QString>>;
    bool write_settings(const key_values& values) const;

    // Why the last write_setting that returned false could not write (the system's reason);
    // empty before any failure.
    const QString& write_failure() const { return write_failure_; }

    // Why the file exists but cannot be read; empty when it can be read or does not exist.
    QString unreadable_reason() const;

    // A warning naming what was read other than as Windows-1252 (a UTF-8 byte-order mark, the
    // lines of UTF-8 text); empty for a plain file.
    QString encoding_warning() const;

    // Keys of the section, in file order, as spelled in the file (first of duplicates only).
    QStringList keys() const;

    const QString& file_path() const { return path_; }

    static constexpr int max_value_length = 69;

private:
    bool fail_write(const QString& reason) const;

    QString path_;
    QString section_;
    mutable QString write_failure_;
};

// The keys one operator's action saves together, collected and then written by save() in one
// replacement of the file.
struct settings_writes {
    const ini_store& ini;
    ini_store::key_values pending = {};
    void operator()(const QString& key, const QString& value) { pending.emplace_back(key, value); }
    // Why the settings could not be written; empty when they were.
    QString save()
    {
        const bool ok = ini.write_settings(pending);
        pending.clear();
        return ok ? QString() : ini.write_failure();
    }
};

// The one message for settings that did not reach the file: they hold until the station ends.
QString settings_not_saved_text(const QString& file_path, const QString& reason);

// What the store does between reading the file and replacing it, on the file's bytes: the same
// answers as the members above for a file holding `file`, and the bytes write_setting would
// leave in it.
QString ini_read_setting(const QByteArray& file, const QString& section, const QString& key);
QStringList ini_keys(const QByteArray& file, const QString& section);
QByteArray ini_write_setting(const QByteArray& file, const QString& section, const QString& key, const QString& value);
// What encoding_warning names, one note each.
QStringList ini_encoding_notes(const QByteArray& file);

// The application title names the file and its section.
inline constexpr char application_title[] = "Kestra-Logger";
QString settings_file_name();

} // namespace kestra
