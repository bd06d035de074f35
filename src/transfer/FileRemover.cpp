/*
 * Deletes files on a worker thread started in the constructor. remove queues a path; the worker
 * takes paths one at a time under mutex_, deletes each with the lock released, and records the
 * paths it could not delete. finish waits until the queue is empty and no delete is running. The
 * destructor lets the worker empty the queue, then joins it.
 */
#include "transfer/FileRemover.h"

#include "transfer/DirectoryControl.h"

namespace al3 {

FileRemover::FileRemover() : thread_([this] { work(); }) {}

FileRemover::~FileRemover()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void FileRemover::remove(const QString &path)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(path);
    }
    changed_.notify_all();
}

QStringList FileRemover::takeFailures()
{
    std::lock_guard lock(mutex_);
    // Hands over the failures and leaves the list empty, so each failure is reported once.
    return std::exchange(failures_, {});
}

QStringList FileRemover::finish()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
    return std::exchange(failures_, {});
}

void FileRemover::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        // Wakes on stop or on a new path. When stopping, it still deletes every queued path before
        // returning.
        changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty())
            return; // stopping, with nothing left
        const QString path = queue_.front();
        queue_.pop_front();
        // busy_ is set before unlocking, so finish cannot see an empty queue while a delete is
        // still running.
        busy_ = true;
        lock.unlock();
        const bool removed = DirectoryControl::removeFile(path);
        lock.lock();
        busy_ = false;
        if (!removed)
            failures_ << path;
        // Wakes finish, which waits for an empty queue and no delete running.
        changed_.notify_all();
    }
}

} // namespace al3
