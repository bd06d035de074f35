#include "transfer/ArchiveBatch.h"

#include "transfer/DirectoryControl.h"
#include "transfer/ZipArchive.h"

#include <QDate>
#include <QFileInfo>

namespace al3 {

ArchiveBatch::ArchiveBatch(ZipArchive &zip, const QString &backupFolder) : zip_(zip), backupFolder_(backupFolder) {}

ArchiveBatch::~ArchiveBatch()
{
    dropUnreached();
}

QString ArchiveBatch::todaysArchive() const
{
    return dailyArchivePath(backupFolder_, QDate::currentDate());
}

QString ArchiveBatch::archive(const QString &path)
{
    // One writer of the archive at a time in this process too: the batch
    // ahead is finished first (its files stay prepared for their turn).
    if (next_.valid())
        next_.wait();
    DirectoryControl::ensureDirectory(backupFolder_);
    return zip_.add(todaysArchive(), {path}).value(0);
}

void ArchiveBatch::prepare(const QList<TransferFile> &list)
{
    current_ = takeNext();
    const bool inOrder =
        !current_.files.empty() && !list.isEmpty() && current_.files.front().file.path == list.first().path;
    if (!inOrder) {
        drop(zip_, current_); // prepared for a list that has changed since
        current_ = archiveBatch(zip_, backupFolder_, todaysArchive(), list.mid(0, MaxFiles));
    }
    const QList<TransferFile> after = list.mid(qsizetype(current_.files.size()), MaxFiles);
    if (after.isEmpty())
        return;
    next_ = std::async(std::launch::async, &ArchiveBatch::archiveBatch, std::ref(zip_), backupFolder_, todaysArchive(),
                       after);
}

ArchiveBatch::Batch ArchiveBatch::takeNext()
{
    if (!next_.valid())
        return {};
    try {
        return next_.get();
    } catch (const std::exception &) {
        return {}; // nothing of it is relied on: its files are archived again in their turn
    }
}

ArchiveBatch::Batch ArchiveBatch::archiveBatch(ZipArchive &zip, const QString &backupFolder, const QString &archive,
                                               const QList<TransferFile> &candidates)
{
    Batch batch;
    batch.archive = archive;
    int size = MinFiles;
    try {
        size = qBound(MinFiles, zip.count(archive) / 4, MaxFiles);
    } catch (const ZipArchive::Error &) {
        // Adding to it will say what is wrong.
    }
    for (int i = 0; i < size && i < candidates.size(); ++i)
        batch.files.push_back(File{candidates.at(i), QString(), nullptr});
    archiveAll(zip, backupFolder, batch);
    return batch;
}

void ArchiveBatch::archiveAll(ZipArchive &zip, const QString &backupFolder, Batch &batch)
{
    std::deque<File *> toArchive;
    for (File &file : batch.files) {
        if (QFileInfo::exists(file.file.path))
            toArchive.push_back(&file);
    }
    if (toArchive.empty())
        return;
    QStringList paths;
    for (const File *file : toArchive)
        paths << file->file.path;
    try {
        DirectoryControl::ensureDirectory(backupFolder);
        const QStringList entries = zip.add(batch.archive, paths);
        for (std::size_t i = 0; i < toArchive.size(); ++i)
            toArchive[i]->entry = entries.value(qsizetype(i));
        return;
    } catch (const std::exception &) {
        // One file spoils the batch: each on its own, up to one that fails.
    }
    for (File *file : toArchive) {
        try {
            DirectoryControl::ensureDirectory(backupFolder);
            file->entry = zip.add(batch.archive, {file->file.path}).value(0);
        } catch (const std::exception &) {
            if (!QFileInfo::exists(file->file.path))
                continue; // taken away meanwhile: its turn says so
            file->archiveError = std::current_exception();
            return; // the run stops at this file
        }
    }
}

ArchiveBatch::File ArchiveBatch::takeFirst()
{
    File file = std::move(current_.files.front());
    current_.files.pop_front();
    return file;
}

void ArchiveBatch::drop(ZipArchive &zip, Batch &batch) noexcept
{
    QStringList entries;
    for (const File &file : batch.files) {
        if (!file.entry.isEmpty() && QFileInfo::exists(file.file.path))
            entries << file.entry;
    }
    batch.files.clear();
    if (entries.isEmpty())
        return;
    try {
        zip.remove(batch.archive, entries);
    } catch (const std::exception &) {
        // They stay archived, harmlessly: a later run gives its copies other names.
    }
}

void ArchiveBatch::dropUnreached() noexcept
{
    Batch next = takeNext();
    drop(zip_, next);
    drop(zip_, current_);
}

} // namespace al3
