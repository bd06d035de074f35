#pragma once

#include "base/Error.h"
#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace al3 {

// Base name of a day's backup archive: the date as M/d/yyyy with every "/"
// turned into "_" (8_2_2007 for August 2, 2007). Empty for an invalid date.
// The transfer run names the archive with it and the rollback finds it again.
QString dailyArchiveBaseName(const QDate &day);
// dailyArchiveBaseName + ".zip", or empty for an invalid date.
QString dailyArchiveName(const QDate &day);
// The day's archive inside the backup folder (which may end in a separator).
QString dailyArchivePath(const QString &backupFolder, const QDate &day);

// The daily backup archives: adds files under their bare names, deletes and
// extracts entries, lists them. Never asks anything; every failure is a
// ZipArchive::Error naming the archive (and the entry or file when there is one).
//
// Entry names are seen with "\" turned into "/". Before anything is extracted
// every entry name of the archive is checked; one absolute name, drive letter
// or ".." leaving the target folder and nothing at all is extracted.
//
// An archive that does not exist reads as an empty one. Writes (Add, Delete)
// are all or nothing: the archive is rewritten into a temporary file that
// replaces it only when complete, and a lock file beside it keeps two
// workstations from rewriting the same archive at once.
class ZipArchive {
public:
    class Error : public al3::Error {
    public:
        Error(const QString &message, const QString &archive, const QString &entry = {});
        const QString &archive() const { return archive_; }
        // The entry or the file concerned; empty when the fault is the archive's.
        const QString &entry() const { return entry_; }

    private:
        QString archive_;
        QString entry_;
    };

    // lockWaitMs: how long a write waits for another workstation's write of
    // the same archive before giving up with an error.
    explicit ZipArchive(int lockWaitMs = 30000);

    // Extraction refuses, before writing anything, an archive whose entries
    // to extract would expand to more than this many bytes in all (a day's
    // downloads are far smaller; a "zip bomb" is not), and stops an entry
    // that expands past its stated size.
    static constexpr qint64 DefaultExtractLimit = qint64(1) << 30; // 1 GiB
    void setExtractLimit(qint64 bytes) { extractLimit_ = bytes; }
    qint64 extractLimit() const { return extractLimit_; }

    // Adds each file under its bare name; creates the archive when missing.
    // The archive's folder must exist. An entry is never replaced: a file
    // whose name the archive already holds (letter case ignored) is added as
    // "NAME~2.EXT", "NAME~3.EXT" and so on. Returns the entry name each file
    // was added under, in the order of files.
    QStringList add(const QString &archive, const QStringList &files);
    // The entry name add gives a file called fileName when the archive holds
    // the entries taken (compared with letter case ignored).
    static QString freeEntryName(const QString &fileName, const QSet<QString> &takenLower);
    // Deletes the listed entries; names not in the archive are skipped.
    // Returns how many entries went. Deleting the last entry removes the file.
    int remove(const QString &archive, const QStringList &entries);
    // Extracts the listed entries into folder (created when missing),
    // replacing files of the same name; names not in the archive are skipped.
    // Returns how many entries were extracted.
    int extract(const QString &archive, const QStringList &entries, const QString &folder);
    // Extracts every entry into folder; returns how many.
    int extractAll(const QString &archive, const QString &folder);

    int count(const QString &archive) const;
    // Name of entry index (from 0, in the archive's own order); empty when out of range.
    QString entryName(const QString &archive, int index) const;
    QStringList entryNames(const QString &archive) const;

    // Where entry name would land, relative to the target folder ("a/b.txt"),
    // or empty with *reason set when it is not safe to extract. A folder entry
    // naming the target folder itself ("./") gives "." .
    static QString safeRelativePath(const QString &entryName, QString *reason = nullptr);

private:
    int extract(const QString &archive, const QStringList *entries, const QString &folder);

    int lockWaitMs_;
    qint64 extractLimit_ = DefaultExtractLimit;
};

} // namespace al3
