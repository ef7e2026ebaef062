#pragma once
#include <functional>

namespace kestra::test {

// Runs check as a user without the right to read other users' files and returns its result.
// Tests often run as root, which reads a file whatever its mode; then check runs in a child
// process that has given up root (user and group nobody) and its result comes back as the
// exit code. check must only touch files: nothing it changes in memory survives the child.
bool run_unprivileged(const std::function<bool()>& check);

} // namespace kestra::test
