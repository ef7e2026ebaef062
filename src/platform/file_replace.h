#pragma once
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <optional>
#include <sys/types.h>

namespace kestra {

// What replacing a file achieved: on failure the old file is left as it was and error names
// the step and the system's reason ("write: No space left on device").
struct replace_outcome {
    bool ok = false;
    QString error;
};

// Replaces the file at path with contents the way a database commits: a temporary file beside
// it, every write checked, synced, closed and checked, renamed over the old one, the folder synced.
// A full disk or a failing medium therefore never leaves an empty or half file where the old one
// stood, and never reports success. mode, when given, is set on the new file before it becomes
// visible (a users file must never be readable by others, not even for a moment); otherwise the
// old file's mode is kept, or 0644 for a new file. Blocking: call it off the event loop where a
// slow disk would be felt, or for small files at an operator's own action.
replace_outcome replace_file(const QString& path, const QByteArray& contents, std::optional<mode_t> mode = std::nullopt);

// The same replacement for a file written piece by piece (an export of many rows): a write-only
// device over the temporary file. Every write goes to the disk at once and a failed one is kept
// as the first error, so commit() tells it and leaves the old file; a replacement never
// committed is removed with its temporary file when the object goes.
class file_replacement : public QIODevice {
public:
    explicit file_replacement(QString path, std::optional<mode_t> mode = std::nullopt);
    ~file_replacement() override;

    // Creates the temporary file; false (with the reason in outcome) when it cannot.
    bool begin();
    // Syncs, closes and renames what was written over the old file, unless a write failed.
    replace_outcome commit();
    // The first failure so far (empty error while all went well).
    const replace_outcome& outcome() const { return outcome_; }
    const QString& target_path() const { return path_; }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override;

private:
    void fail(const char* step, int error);
    void discard();

    QString path_;
    std::optional<mode_t> mode_;
    QByteArray temporary_;
    int fd_ = -1;
    replace_outcome outcome_;
};

} // namespace kestra
