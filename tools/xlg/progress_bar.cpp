/*
 * Draws a percent bar on standard error, rewriting one line after a carriage return; shown only
 * for a terminal and totals at or above the threshold.
 */
#include "progress_bar.h"
#include <unistd.h>

namespace kestra::xlg {

progress_bar::progress_bar(int64_t total_bytes, int64_t shown_from_bytes)
    : total_(total_bytes), shown_(total_bytes >= shown_from_bytes && isatty(STDERR_FILENO) == 1)
{
}

progress_bar::~progress_bar() { done(); }

void progress_bar::update(int64_t done_bytes)
{
    if (!shown_ || total_ <= 0)
        return;
    // Redrawn only when the whole percent changes: 12 MB done of 48 MB gives 25, and ten '#' of
    // forty.
    const int percent = int(done_bytes * 100 / total_);
    if (percent == last_percent_)
        return;
    last_percent_ = percent;
    constexpr int width = 40;
    char bar[width + 1];
    for (int i = 0; i < width; ++i)
        bar[i] = i < percent * width / 100 ? '#' : '-';
    bar[width] = 0;
    std::fprintf(stderr, "\r[%s] %3d%% %lld/%lld MB", bar, percent, static_cast<long long>(done_bytes >> 20),
                 static_cast<long long>(total_ >> 20));
    std::fflush(stderr);
}

void progress_bar::done()
{
    // The newline is written only if a bar was drawn; clearing shown_ keeps the destructor's call
    // to done() silent.
    if (shown_ && last_percent_ >= 0)
        std::fprintf(stderr, "\n");
    shown_ = false;
}

} // namespace kestra::xlg
