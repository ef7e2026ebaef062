#pragma once
#include <QtGlobal>
#include <functional>

namespace kestra::test {

// A full disk without root and without a file system of its own: steps run in a child process
// in which SIGXFSZ is ignored, so a write past the file size limit fails with EFBIG as a write
// to a full disk fails with ENOSPC. steps sets and lifts the limit with set_file_size_limit;
// like run_unprivileged, it may only leave its results in files. Returns whether steps returned
// true in a child that ended normally.
bool run_with_file_size_limit(const std::function<bool()>& steps);

// Lowers the soft limit to bytes (the child may raise it again); -1 lifts it.
bool set_file_size_limit(qint64 bytes);

} // namespace kestra::test
