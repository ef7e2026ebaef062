/*
 * Passes a body from the maker's thread to the loop under one mutex: begin, write and finish
 * change the shared state and call wake_loop, take empties the queue, and take or cancel wake a
 * maker blocked in write.
 */
#include "web/chunk_pipe.h"

namespace kestra {

void chunk_pipe::begin(bool found)
{
    std::unique_lock lock(mutex_);
    state_.begun = true;
    state_.found = found;
    wake_loop(lock);
}

bool chunk_pipe::write(const char* data, qint64 size)
{
    std::unique_lock lock(mutex_);
    // The test is on bytes already waiting, not on the new chunk: with 200 KiB queued, a 100 KiB
    // write still goes in and the queue reaches 300 KiB.
    space_.wait(lock, [this] { return cancelled_ || queued_ < max_queued; });
    if (cancelled_)
        return false;
    chunks_.emplace_back(data, size);
    queued_ += size;
    wake_loop(lock);
    return true;
}

void chunk_pipe::finish(bool ok)
{
    std::unique_lock lock(mutex_);
    state_.finished = true;
    state_.ok = ok;
    wake_loop(lock);
}

void chunk_pipe::set_notify(std::function<void()> notify)
{
    std::unique_lock lock(mutex_);
    notify_ = std::move(notify);
}

void chunk_pipe::cancel()
{
    std::unique_lock lock(mutex_);
    cancelled_ = true;
    notify_ = nullptr;
    chunks_.clear();
    queued_ = 0;
    space_.notify_all();
}

chunk_pipe::state chunk_pipe::take(std::deque<QByteArray>& out)
{
    std::unique_lock lock(mutex_);
    // Cleared under the lock, so a write after this take posts a fresh notify.
    notified_ = false;
    for (QByteArray& c : chunks_)
        out.push_back(std::move(c));
    chunks_.clear();
    queued_ = 0;
    space_.notify_all();
    return state_;
}

void chunk_pipe::wake_loop(std::unique_lock<std::mutex>&)
{
    // One call waits in the loop at a time: the loop takes everything queued when it runs.
    if (notified_ || !notify_)
        return;
    notified_ = true;
    notify_();
}

} // namespace kestra
