#pragma once
#include <QByteArray>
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

} // namespace kestra
