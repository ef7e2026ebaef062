#pragma once
#include <optional>

namespace kestra {

// The account commands of kestra-logger, run from a shell beside a running station (which
// notices the change of the users file on its own):
//   --user add NAME --role ROLE | passwd NAME | disable NAME | enable NAME | remove NAME | list
//   --web-sessions end
// Passwords are read from standard input without echo. The exit code when argv holds one of
// them (0 done, 1 refused, 2 wrong use); nothing when it holds none.
std::optional<int> run_account_command(int argc, char** argv);

} // namespace kestra
