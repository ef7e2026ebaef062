#pragma once
#include <QString>
#include <optional>

namespace kestra {

// Bytes an unprivileged writer may still use on the file system of path (the nearest existing
// directory above it when it does not exist yet); nothing when the file system cannot be asked.
std::optional<qint64> free_bytes(const QString& path);

} // namespace kestra
