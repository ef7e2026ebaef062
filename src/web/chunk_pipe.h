#pragma once
#include <QByteArray>
#include <QObject>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace kestra {

// Carries a body made on a thread of its own to the event loop in chunks. The maker blocks when
// max_queued bytes wait (the client reads slowly), never the loop; the loop takes what waits and
// hears of new chunks through one queued call at a time. Either side may end it: the maker with
// finish, the loop with cancel (the client went away), which wakes a blocked maker.
class chunk_pipe {
public:
    static constexpr qint64 max_queued = 256 * 1024;

    // The maker's side. begin says whether there is a body at all (false: not found); write
    // returns false once the loop cancelled.
    void begin(bool found);
    bool write(const char* data, qint64 size);
    void finish(bool ok);

    // The loop's side: notify is called on the maker's thread and must only post to the loop.
    void set_notify(std::function<void()> notify);
    void cancel();
    struct state {
        bool begun = false;
        bool found = false;
        bool finished = false;
        bool ok = true;
    };
    // Moves the waiting chunks into out and says where the maker is.
    state take(std::deque<QByteArray>& out);

private:
    void wake_loop(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable space_;
    std::deque<QByteArray> chunks_;
    qint64 queued_ = 0;
    state state_;
    bool cancelled_ = false;
    bool notified_ = false;
    std::function<void()> notify_;
};

} // namespace kestra
