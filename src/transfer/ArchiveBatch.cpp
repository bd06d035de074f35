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
    DirectoryControl::ensureDirectory(backupFolder_);
    return zip_.add(todaysArchive(), {path}).value(0);
}

void ArchiveBatch::prepare(const QList<TransferFile> &list)
{
    archive_ = todaysArchive();
    int size = MinFiles;
    try {
        size = qBound(MinFiles, zip_.count(archive_) / 4, MaxFiles);
    } catch (const ZipArchive::Error &) {
        // Adding to it will say what is wrong.
    }
    std::deque<File *> toArchive;
    for (int i = 0; i < size && i < list.size(); ++i) {
        files_.push_back(File{list.at(i), QString(), nullptr});
        if (QFileInfo::exists(list.at(i).path))
            toArchive.push_back(&files_.back());
    }
    archiveAll(toArchive);
}

void ArchiveBatch::archiveAll(std::deque<File *> &toArchive)
{
    if (toArchive.empty())
        return;
    QStringList paths;
    for (const File *file : toArchive)
        paths << file->file.path;
    try {
        DirectoryControl::ensureDirectory(backupFolder_);
        const QStringList entries = zip_.add(archive_, paths);
        for (std::size_t i = 0; i < toArchive.size(); ++i)
            toArchive[i]->entry = entries.value(qsizetype(i));
        return;
    } catch (const std::exception &) {
        // One file spoils the batch: each on its own, up to one that fails.
    }
    for (File *file : toArchive) {
        try {
            DirectoryControl::ensureDirectory(backupFolder_);
            file->entry = zip_.add(archive_, {file->file.path}).value(0);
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
    File file = std::move(files_.front());
    files_.pop_front();
    return file;
}

void ArchiveBatch::dropUnreached() noexcept
{
    QStringList entries;
    for (const File &file : files_) {
        if (!file.entry.isEmpty() && QFileInfo::exists(file.file.path))
            entries << file.entry;
    }
    files_.clear();
    if (entries.isEmpty())
        return;
    try {
        zip_.remove(archive_, entries);
    } catch (const std::exception &) {
        // They stay archived, harmlessly: a later run gives its copies other names.
    }
}

} // namespace al3
