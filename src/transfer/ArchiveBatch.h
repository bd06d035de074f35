#pragma once

#include "transfer/TransferRun.h"

#include <QString>
#include <deque>
#include <exception>

namespace al3 {

class ZipArchive;

// The next files of a transfer run, added to the day's archive together ahead
// of their import. Writing an archive copies all of it, so adding the files
// one at a time would cost more with every file of the day; a batch grows with
// the archive, which keeps the copying per file flat. Entries of files the run
// did not reach, which stay in their folders, are taken out again when the
// run stops; a file another workstation took keeps its entry here too, since
// this copy may be the one under its own name.
class ArchiveBatch {
public:
    struct File {
        TransferFile file;
        QString entry;                   // the archive entry it was stored under; empty when it was gone
        std::exception_ptr archiveError; // why it could not be archived
    };

    ArchiveBatch(ZipArchive &zip, const QString &backupFolder);
    ~ArchiveBatch();
    ArchiveBatch(const ArchiveBatch &) = delete;
    ArchiveBatch &operator=(const ArchiveBatch &) = delete;

    // The most and the fewest files archived at once.
    static constexpr int MinFiles = 16;
    static constexpr int MaxFiles = 256;

    bool isEmpty() const { return files_.empty(); }
    // Archives the first files of the list (up to the batch size), in list
    // order, in today's archive; files that are gone are left out.
    void prepare(const QList<TransferFile> &list);
    File takeFirst();
    // Adds one file to today's archive; returns its entry name. Throws.
    QString archive(const QString &path);
    // Takes the entries of the files prepared but not reached out of the
    // archive again, as long as the files are still waiting in their folders.
    void dropUnreached() noexcept;

    QString todaysArchive() const;

private:
    void archiveAll(std::deque<File *> &toArchive);

    ZipArchive &zip_;
    QString backupFolder_;
    QString archive_; // where the batch in hand went
    std::deque<File> files_;
};

} // namespace al3
