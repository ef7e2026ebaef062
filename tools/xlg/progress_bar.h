#pragma once
#include <cstdint>
#include <cstdio>

namespace kestra::xlg {

// A one-line bar on standard error, redrawn at each whole percent; silent when standard error is
// no terminal or the input is small, so logs and pipes see nothing of it.
class progress_bar {
public:
    explicit progress_bar(int64_t total_bytes, int64_t shown_from_bytes = 8 * 1024 * 1024);
    ~progress_bar();
    void update(int64_t done_bytes);
    void done();

private:
    int64_t total_;
    bool shown_;
    int last_percent_ = -1;
};

} // namespace kestra::xlg
