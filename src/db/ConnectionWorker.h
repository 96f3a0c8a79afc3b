#pragma once

// The connection worker: owns the shared connection and the one thread that uses it. Work
// handed in runs there one job at a time, in the order it came, so that the windows stay
// responsive while the database works. A job is stopped by its owner: dropped when it has not
// started, interrupted on the connection and waited for when it runs. Closing stops every job,
// ends the thread and releases the connection.

#include "db/Connection.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

class ConnectionWorker {
public:
    static ConnectionWorker &instance();
    ~ConnectionWorker();

    // The connection; null until the first log-on and after close().
    bm::db::Connection *connection() const { return connection_.get(); }
    // The connection was open when the worker last looked (after each job): for the windows,
    // which do not ask the connection itself.
    bool connectionOpen() const { return open_; }
    // On the worker: takes note of the connection's state for connectionOpen() (done after
    // every job; a job whose caller waits for it calls it before telling the caller).
    void publishState();
    // The connection, made (closed) when there is none.
    bm::db::Connection &ensureConnection();

    struct Job {
        const void *owner;
        // Runs on the worker thread.
        std::function<void()> work;
        // Called (on the caller's thread) when the job is stopped; tells the owner's work to
        // end at its next step. Called before the connection is interrupted.
        std::function<void()> stop;
        // Called (on the caller's thread) instead of work when the job is dropped unstarted.
        std::function<void()> dropped;
        // Called (on the caller's thread) when the job's call to the server is given up (see
        // abandonStuckJob): its work never comes back, so its end is reported here.
        std::function<void()> abandoned = {};
    };
    void submit(Job job);

    // Runs work(connection) on the worker after what is queued, and waits for its result; its
    // error comes back to the caller. For callers with nothing to show meanwhile (the run
    // without windows, tests); a window uses submit().
    template <class Work> auto call(Work &&work) {
        using Result = decltype(work(std::declval<bm::db::Connection &>()));
        if (onWorker()) // a job of the worker asking: it has the connection already
            return work(connected());
        auto promise = std::make_shared<std::promise<Result>>();
        std::future<Result> future = promise->get_future();
        static const char owner = 0;
        submit({&owner,
                [this, promise, work = std::forward<Work>(work)]() mutable {
                    try {
                        if constexpr (std::is_void_v<Result>) {
                            work(connected());
                            promise->set_value();
                        } else {
                            promise->set_value(work(connected()));
                        }
                    } catch (...) {
                        promise->set_exception(std::current_exception());
                    }
                },
                {},
                [promise] {
                    promise->set_exception(
                        std::make_exception_ptr(bm::AppError::closed("ConnectionWorker")));
                }});
        return future.get();
    }

    // The owner's job is waiting behind another one.
    bool queued(const void *owner) const;
    // The worker runs a job (of any owner).
    bool busy() const;
    // A new job would wait: one runs or others are queued.
    bool occupied() const;
    // Waits up to the time given for the worker to have nothing to do; false when it still has.
    bool waitUntilFree(std::chrono::milliseconds limit) const;
    // Stops the owner's job: dropped if queued; stopped, interrupted and waited for if it runs.
    // A job still in a call to the server kCancelGrace after the interrupt is given up.
    void stop(const void *owner);
    // Gives up the owner's running job when it waits in a call to the server (a cancel it did
    // not answer): the worker thread is left in the call with the connection, which is let go
    // (the session is lost); queued jobs are dropped, and the next job starts a new thread.
    // False when the job is not running or not in such a call.
    bool abandonStuckJob(const void *owner);
    // How long a cancelled call may take before it is given up.
    static constexpr std::chrono::seconds kCancelGrace{5};
    // Interrupts the connection while the owner's job runs, and only then.
    void interrupt(const void *owner);
    // Stops every job and ends the worker thread.
    void stopAll();
    // Stops every job, ends the thread, then closes and releases the connection.
    void close();
    // The worker thread exists.
    bool hasWorker() const;
    // The caller runs on the worker thread.
    bool onWorker() const { return std::this_thread::get_id() == workerId_; }

private:
    ConnectionWorker() = default;
    // On the worker: the connection, or the closed error.
    bm::db::Connection &connected();
    void workerLoop();
    void endWorker(std::unique_lock<std::mutex> &lock);
    // Gives up the running job if it waits in a call to the server; with the lock held.
    bool abandonRunning(std::unique_lock<std::mutex> &lock);

    std::unique_ptr<bm::db::Connection> connection_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::deque<Job> queue_;
    const void *running_ = nullptr;
    std::function<void()> runningStop_, runningAbandoned_;

    bool quit_ = false;
    std::thread worker_;
    std::thread::id workerId_;
    std::atomic<bool> open_{false};
};
