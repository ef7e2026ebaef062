#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kestra {

// One thread that runs the jobs handed to it, in the order given: where the event loop must not
// wait (a flush to the disk), it posts the job here and goes on. The end runs what is still
// queued, then joins.
class background_worker {
public:
    background_worker();
    ~background_worker();
    background_worker(const background_worker&) = delete;
    background_worker& operator=(const background_worker&) = delete;

    void post(std::function<void()> job);
    // Returns once every job posted before has run (tests, and the end of a component).
    void wait_idle();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    bool ending_ = false;
    std::thread thread_;
};

} // namespace kestra
