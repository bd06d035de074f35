#pragma once

#include "transfer/TransferRun.h"

#include <QString>
#include <deque>
#include <exception>
#include <future>

namespace al3 {

class ZipArchive;

// The next files of a transfer run, added to the day's archive together ahead
// of their import. Writing an archive copies all of it, so adding the files
// one at a time would cost more with every file of the day; a batch grows with
// the archive, which keeps the copying per file flat. While the run imports
// the files of one batch, the files after them are archived on a thread of
// their own, so the archive's writing does not lengthen the run; a file is
// always in the archive before its turn comes. Entries of files the run did
// not reach, which stay in their folders, are taken out again when the run
// stops; a file another workstation took keeps its entry here too, since this
// copy may be the one under its own name.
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

    bool isEmpty() const { return current_.files.empty(); }
    // Makes the first files of the list (up to the batch size) the batch in
    // hand, archived in list order in today's archive (files that are gone
    // are left out), and starts archiving the files after them. The list is
    // the files still waiting, the next of them first.
    void prepare(const QList<TransferFile> &list);
    File takeFirst();
    // Adds one file to today's archive; returns its entry name. Throws.
    QString archive(const QString &path);
    // Takes the entries of the files prepared but not reached out of the
    // archive again, as long as the files are still waiting in their folders.
    void dropUnreached() noexcept;

    QString todaysArchive() const;

private:
    struct Batch {
        QString archive; // the archive its files went to
        std::deque<File> files;
    };
    // Archives the first files of candidates (as many as the archive's size
    // calls for); runs on the archiving thread, touching nothing of this object.
    static Batch archiveBatch(ZipArchive &zip, const QString &backupFolder, const QString &archive,
                              const QList<TransferFile> &candidates);
    static void archiveAll(ZipArchive &zip, const QString &backupFolder, Batch &batch);
    static void drop(ZipArchive &zip, Batch &batch) noexcept;
    // The batch being archived on the other thread, once it is done.
    Batch takeNext();

    ZipArchive &zip_;
    QString backupFolder_;
    Batch current_;
    std::future<Batch> next_;
};

} // namespace al3
