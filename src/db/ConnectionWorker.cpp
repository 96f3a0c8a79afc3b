/*
 * Runs submitted jobs one at a time on one thread, started on the first submit, using the
 * program's Connection. mutex_ guards the queue, the running job's owner and handlers, and the
 * thread; changed_ wakes the loop on new work and wakes waiters when a job ends. stop and stopAll
 * remove queued jobs, calling each one's dropped handler. They cancel a running job through its
 * stop handler and a connection interrupt. If the call has not returned after kCancelGrace, they
 * can give it up: the thread is detached, the connection is kept for good, and queued jobs are
 * dropped. close ends the thread, then closes the connection.
 */
#include "ConnectionWorker.h"

#include "db/core/Session.h"

#include <vector>

ConnectionWorker &ConnectionWorker::instance() {
    static ConnectionWorker worker;
    return worker;
}

ConnectionWorker::~ConnectionWorker() {
    close();
}

bm::db::Connection &ConnectionWorker::ensureConnection() {
    if (!connection_)
        connection_ = std::make_unique<bm::db::Connection>();
    return *connection_;
}

bm::db::Connection &ConnectionWorker::connected() {
    if (!connection_)
        throw bm::AppError::closed("Connection");
    return *connection_;
}

void ConnectionWorker::submit(Job job) {
    std::unique_lock lock(mutex_);
    // A thread that was joined or detached is replaced here, so a submit after stopAll or an
    // abandon starts a new loop.
    if (!worker_.joinable()) {
        quit_ = false;
        worker_ = std::thread([this] { workerLoop(); });
        workerId_ = worker_.get_id();
    }
    queue_.push_back(std::move(job));
    // notify_all, because the same variable also wakes waitUntilFree and stop.
    changed_.notify_all();
}

bool ConnectionWorker::queued(const void *owner) const {
    const std::lock_guard lock(mutex_);
    for (const Job &job : queue_)
        if (job.owner == owner)
            return true;
    return false;
}

bool ConnectionWorker::busy() const {
    const std::lock_guard lock(mutex_);
    return running_ != nullptr;
}

bool ConnectionWorker::occupied() const {
    const std::lock_guard lock(mutex_);
    return running_ != nullptr || !queue_.empty();
}

bool ConnectionWorker::hasWorker() const {
    const std::lock_guard lock(mutex_);
    return worker_.joinable();
}

void ConnectionWorker::workerLoop() {
    // Here a statement waits for another program's lock until it gets it or is cancelled.
    bm::db::setWaitForLocksWithoutLimit(true);
    std::unique_lock lock(mutex_);
    for (;;) {
        // After quit_ is set the loop still drains the queue; it returns only when quit_ is set
        // and the queue is empty.
        changed_.wait(lock, [this] { return quit_ || !queue_.empty(); });
        if (queue_.empty())
            return; // quit with nothing left
        Job job = std::move(queue_.front());
        queue_.pop_front();
        running_ = job.owner;
        runningStop_ = job.stop;
        runningAbandoned_ = job.abandoned;
        // Unlocked while the job runs, so submit, stop and interrupt can reach the shared state
        // meanwhile.
        lock.unlock();
        // Cleared first, so an interrupt aimed at an earlier job does not cancel this one.
        if (connection_)
            connection_->clearInterrupt();
        job.work();
        lock.lock();
        running_ = nullptr;
        runningStop_ = nullptr;
        runningAbandoned_ = nullptr;
        // A cancel that came as the job ended must not refuse what the windows run next.
        if (connection_)
            connection_->clearInterrupt();
        // open_ is refreshed after every job, since a job may open or close the connection.
        publishState();
        changed_.notify_all();
    }
}

void ConnectionWorker::publishState() {
    open_ = connection_ && connection_->state() == bm::db::Connection::kStateOpen;
}

bool ConnectionWorker::waitUntilFree(std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    // True once nothing runs and nothing is queued within the limit; false on timeout.
    return changed_.wait_for(lock, limit, [this] { return !running_ && queue_.empty(); });
}

void ConnectionWorker::stop(const void *owner) {
    std::unique_lock lock(mutex_);
    // A queued job is simply removed. Its dropped handler runs with the lock released, so it may
    // call back into the worker.
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        if (it->owner == owner) {
            Job job = std::move(*it);
            queue_.erase(it);
            lock.unlock();
            if (job.dropped)
                job.dropped();
            return;
        }
    }
    if (running_ != owner)
        return;
    if (runningStop_)
        runningStop_();
    if (connection_)
        connection_->interrupt();
    // The wait releases the lock, which lets the loop clear running_ when the job ends.
    if (changed_.wait_for(lock, kCancelGrace, [&] { return running_ != owner; }))
        return;
    if (!abandonRunning(lock))
        changed_.wait(lock, [&] { return running_ != owner; });
}

bool ConnectionWorker::abandonStuckJob(const void *owner) {
    std::unique_lock lock(mutex_);
    return running_ && running_ == owner && abandonRunning(lock);
}

bool ConnectionWorker::abandonRunning(std::unique_lock<std::mutex> &lock) {
    // False when no job runs, there is no connection, or the session will not give the call up;
    // then nothing changes.
    if (!running_ || !connection_ || !connection_->abandonRunningCall())
        return false;
    // The thread stays in the call for good, using the connection: both are let go, and the
    // next job starts a thread of its own, on a connection made at the next log-on.
    worker_.detach();
    workerId_ = {};
    // Kept where the program can still reach them until it ends, never destroyed: the thread
    // holds the connection's turn and its session.
    static auto *const given = new std::vector<bm::db::Connection *>;
    // connection_ is left null afterwards, so connected() throws closed until ensureConnection
    // makes a new one.
    given->push_back(connection_.release());
    open_ = false;
    std::function<void()> abandoned = std::move(runningAbandoned_);
    running_ = nullptr;
    runningStop_ = nullptr;
    runningAbandoned_ = nullptr;
    std::deque<Job> dropped;
    // Every queued job is dropped as well, since it would have run on the connection just given
    // up.
    dropped.swap(queue_);
    changed_.notify_all();
    lock.unlock();
    if (abandoned)
        abandoned();
    for (Job &job : dropped)
        if (job.dropped)
            job.dropped();
    // Relocked before returning, as the caller's lock expects.
    lock.lock();
    return true;
}

void ConnectionWorker::interrupt(const void *owner) {
    const std::lock_guard lock(mutex_);
    // Acts only on the owner's running job; a queued job of that owner is left untouched.
    if (running_ == owner && connection_)
        connection_->interrupt();
}

void ConnectionWorker::stopAll() {
    std::unique_lock lock(mutex_);
    std::deque<Job> dropped;
    // Emptied first, so no queued job starts once the running one ends.
    dropped.swap(queue_);
    if (running_) {
        if (runningStop_)
            runningStop_();
        if (connection_)
            connection_->interrupt();
        if (!changed_.wait_for(lock, kCancelGrace, [this] { return !running_; }))
            abandonRunning(lock);
    }
    endWorker(lock);
    lock.unlock();
    // The dropped handlers run after the thread has ended, with the lock released.
    for (Job &job : dropped)
        if (job.dropped)
            job.dropped();
}

void ConnectionWorker::close() {
    stopAll();
    // The thread has ended: nothing else uses the connection now.
    open_ = false;
    if (!connection_)
        return;
    connection_->close();
    connection_.reset();
}

void ConnectionWorker::endWorker(std::unique_lock<std::mutex> &lock) {
    if (!worker_.joinable())
        return;
    quit_ = true;
    changed_.notify_all();
    // The lock is released during the join because the loop needs it to see quit_ and return.
    std::thread worker = std::move(worker_);
    lock.unlock();
    worker.join();
    lock.lock();
    workerId_ = {};
}
