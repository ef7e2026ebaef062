/*
 * Runs steps in a forked child and sets the RLIMIT_FSIZE soft limit for the calling process.
 */
#include "support/file_size_limit.h"
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestra::test {

bool run_with_file_size_limit(const std::function<bool()>& steps)
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // Ignored, SIGXFSZ no longer kills the child at the limit, and the write fails with EFBIG
        // instead.
        std::signal(SIGXFSZ, SIG_IGN);
        ::_exit(steps() ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return false;
    // A child killed by a signal counts as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool set_file_size_limit(qint64 bytes)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return false;
    // A negative size restores the soft limit to the hard limit.
    limit.rlim_cur = bytes < 0 ? limit.rlim_max : static_cast<rlim_t>(bytes);
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

} // namespace kestra::test
