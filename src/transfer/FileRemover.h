#pragma once

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace al3 {

// Deletes the files a transfer run has stored, on a thread of its own and in
// the order given, so that the run goes on with its next file while the file
// system frees the last one. A file is handed over only once its import has
// committed; a file left behind by a crash is reported as already imported by
// the next run, archived again and deleted then.
class FileRemover {
public:
    FileRemover();
    // Deletes what is still queued, then stops the thread.
    ~FileRemover();
    FileRemover(const FileRemover &) = delete;
    FileRemover &operator=(const FileRemover &) = delete;

    void remove(const QString &path);
    // The files that could not be deleted since the last call.
    QStringList takeFailures();
    // Waits until every file handed over has been dealt with; then takeFailures().
    QStringList finish();

private:
    void work();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<QString> queue_;
    QStringList failures_;
    bool busy_ = false; // a file taken from the queue is being deleted
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace al3
