/*
 * Runs posted jobs one at a time in posting order on a single thread it owns. post queues a job
 * and wakes the thread, wait_idle blocks until the queue is empty and no job runs, and the
 * destructor flags the end and joins. Since run returns only on an empty queue, jobs posted before
 * destruction still run.
 */
#include "platform/background_worker.h"

namespace kestra {

background_worker::background_worker() : thread_(&background_worker::run, this) {}

background_worker::~background_worker()
{
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void background_worker::post(std::function<void()> job)
{
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void background_worker::wait_idle()
{
    std::unique_lock lock(mutex_);
    // busy_ counts the job already taken off the queue but still running.
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void background_worker::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return ending_ || !jobs_.empty(); });
        // A wakeup with no job either ends the thread or goes back to waiting.
        if (jobs_.empty()) {
            if (ending_)
                return;
            continue;
        }
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        // The lock is released while the job runs, so post and wait_idle do not wait for it.
        lock.unlock();
        job();
        lock.lock();
        busy_ = false;
        // Idle is signalled only when no job is left, after busy_ is cleared.
        if (jobs_.empty())
            idle_.notify_all();
    }
}

} // namespace kestra
