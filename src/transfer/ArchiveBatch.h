#pragma once

#include "transfer/ImportedFiles.h"
#include "transfer/TransferRun.h"

#include <QString>
#include <deque>
#include <exception>

namespace al3 {

class ZipArchive;

// The next files of a transfer run, claimed for this workstation and added to
// the day's archive together. Writing an archive copies all of it, so adding
// the files one at a time would cost more with every file of the day; a batch
// grows with the archive, which keeps the copying per file flat.
class ArchiveBatch {
public:
    struct File {
        TransferFile file;
        FileClaim claim;
        bool claimFailed = false;        // claim again when its turn comes, for the reason
        QString entry;                   // the archive entry it was stored under
        std::exception_ptr archiveError; // why it could not be archived
    };

    ArchiveBatch(ZipArchive &zip, ImportedFiles &record, const QString &backupFolder);
    ~ArchiveBatch();
    ArchiveBatch(const ArchiveBatch &) = delete;
    ArchiveBatch &operator=(const ArchiveBatch &) = delete;

    // The most and the fewest files archived at once.
    static constexpr int MinFiles = 16;
    static constexpr int MaxFiles = 256;

    bool isEmpty() const { return files_.empty(); }
    // Claims the first files of the list (up to the batch size) and archives
    // those this workstation may transfer, in list order, in today's archive.
    void prepare(const QList<TransferFile> &list);
    File takeFirst();
    // Adds one file to today's archive; returns its entry name. Throws.
    QString archive(const QString &path);
    // The files prepared but not reached: their claims are released and their
    // entries taken out of the archive again, since no session lists them.
    void dropUnreached() noexcept;

    QString todaysArchive() const;

private:
    void archiveAll(std::deque<File *> &toArchive);

    ZipArchive &zip_;
    ImportedFiles &record_;
    QString backupFolder_;
    QString archive_; // where the batch in hand went
    std::deque<File> files_;
};

} // namespace al3
