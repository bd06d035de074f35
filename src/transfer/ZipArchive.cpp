/*
 * Names the daily backup archive and wraps libzip to add files, remove entries, extract them with
 * name and size checks, and list entries. Each archive operation opens the archive afresh by path
 * and works through an ArchiveHandle, which discards pending changes if anything throws, so the
 * file is only rewritten when close succeeds. add and remove hold an ArchiveLock file beside the
 * archive for the whole rewrite; reads take no lock. Failures become ZipArchive::Error carrying
 * the archive path and, where known, the entry or file. Entry names are compared only after
 * backslashes are turned into slashes.
 */
#include "transfer/ZipArchive.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QSet>

#include <zip.h>

namespace al3 {

// Month and day are not padded and the year is padded to four digits, joined by underscores; an
// invalid date gives an empty name.
QString dailyArchiveBaseName(const QDate &day)
{
    if (!day.isValid())
        return {};
    return QStringLiteral("%1_%2_%3").arg(day.month()).arg(day.day()).arg(day.year(), 4, 10, QLatin1Char('0'));
}

// The empty base is passed through, so an invalid date never yields a bare ".zip".
QString dailyArchiveName(const QDate &day)
{
    const QString base = dailyArchiveBaseName(day);
    return base.isEmpty() ? base : base + QStringLiteral(".zip");
}

// A separator is added only when the folder lacks one. An empty folder gives the bare file name,
// and an invalid date gives just the folder.
QString dailyArchivePath(const QString &backupFolder, const QDate &day)
{
    QString folder = backupFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    return folder + dailyArchiveName(day);
}

namespace {

// Byte form of a path for libzip's file functions; outside Windows QFile::encodeName applies the
// local file-name encoding.
QByteArray nativeName(const QString &path)
{
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(path).toUtf8(); // libzip takes UTF-8 names on Windows
#else
    return QFile::encodeName(path);
#endif
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Entry names read from an archive and names asked for by callers both pass through this, so "a\b"
// and "a/b" match.
QString normalisedName(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return n;
}

// Turns a libzip error code, as returned by zip_open, into text; zip_strerror cannot be used there
// because no archive exists yet.
QString libzipText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// Discards the archive's pending changes unless it was closed.
class ArchiveHandle {
public:
    explicit ArchiveHandle(zip_t *za) : za_(za) {}
    ~ArchiveHandle()
    {
        if (za_)
            zip_discard(za_);
    }
    ArchiveHandle(const ArchiveHandle &) = delete;
    ArchiveHandle &operator=(const ArchiveHandle &) = delete;

    zip_t *get() const { return za_; }
    explicit operator bool() const { return za_ != nullptr; }

    // Writes the archive (temporary file, then rename over the old one).
    void close(const QString &archive)
    {
        // On failure za_ stays set, so the destructor still calls zip_discard.
        if (zip_close(za_) < 0)
            throw ZipArchive::Error(QStringLiteral("Cannot write archive \"%1\": %2")
                                        .arg(shown(archive), QString::fromUtf8(zip_strerror(za_))),
                                    archive);
        za_ = nullptr;
    }

private:
    zip_t *za_;
};

// Opens an existing archive; a missing one gives an empty handle.
zip_t *openExisting(const QString &archive, int flags)
{
    int code = 0;
    // Only a missing file (ZIP_ER_NOENT) yields nullptr; every other open error throws, so callers
    // treat nullptr as an archive with no entries.
    zip_t *za = zip_open(nativeName(archive).constData(), flags, &code);
    if (!za && code != ZIP_ER_NOENT)
        throw ZipArchive::Error(QStringLiteral("Cannot open archive \"%1\": %2").arg(shown(archive), libzipText(code)),
                                archive);
    return za;
}

QString entryNameAt(zip_t *za, zip_uint64_t index, const QString &archive)
{
    // ZIP_FL_ENC_GUESS lets libzip pick UTF-8 or CP437 from the entry, and the result is read as
    // UTF-8.
    const char *name = zip_get_name(za, index, ZIP_FL_ENC_GUESS);
    if (!name)
        throw ZipArchive::Error(QStringLiteral("Cannot read entry %1 of archive \"%2\": %3")
                                    .arg(index)
                                    .arg(shown(archive), QString::fromUtf8(zip_strerror(za))),
                                archive);
    return normalisedName(QString::fromUtf8(name));
}

QStringList allNames(zip_t *za, const QString &archive)
{
    QStringList names;
    // Entries are read in index order, so a position in the returned list is the libzip index that
    // remove and extract pass back.
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i)
        names << entryNameAt(za, zip_uint64_t(i), archive);
    return names;
}

// Held while an archive is rewritten, so that two workstations adding to
// the same day's archive do not lose each other's entries.
class ArchiveLock {
public:
    // The lock file sits in the archive's folder as ".<archive name>.lock", so every workstation
    // writing the same archive contends for the same file.
    ArchiveLock(const QString &archive, int waitMs)
        : lockPath_(QFileInfo(archive).dir().filePath(QLatin1Char('.') + QFileInfo(archive).fileName() +
                                                      QStringLiteral(".lock"))),
          lock_(lockPath_)
    {
        if (!QFileInfo(archive).dir().exists())
            throw ZipArchive::Error(
                QStringLiteral("Cannot write archive \"%1\": its folder does not exist").arg(shown(archive)), archive);
        // A lock whose owner has not touched it for two minutes counts as stale and can be taken
        // over by QLockFile.
        lock_.setStaleLockTime(120000);
        // A first try without waiting gives removeUnfinishedLockFile its chance before the timed
        // wait starts.
        if (!lock_.tryLock(0))
            removeUnfinishedLockFile();
        if (!lock_.isLocked() && !lock_.tryLock(waitMs)) {
            // LockFailedError means another holder kept the lock for the whole wait; any other
            // error is a failure to create the lock file itself.
            const QString why = lock_.error() == QLockFile::LockFailedError
                                    ? QStringLiteral("it is being written by another workstation; try again")
                                    : QStringLiteral("its lock file cannot be created");
            throw ZipArchive::Error(QStringLiteral("Cannot write archive \"%1\": %2").arg(shown(archive), why),
                                    archive);
        }
    }

private:
    // A workstation killed between creating the lock file and writing its
    // owner leaves an empty file that no process check can clear; a live
    // writer fills it at once, so an empty one a few seconds old is dead.
    void removeUnfinishedLockFile()
    {
        qint64 pid = 0;
        QString host;
        QString application;
        // Readable owner information means a live or ordinarily stale lock, which QLockFile
        // handles by itself.
        if (lock_.getLockInfo(&pid, &host, &application))
            return;
        const QFileInfo info(lockPath_);
        if (info.exists() && info.size() == 0 && info.lastModified().secsTo(QDateTime::currentDateTime()) >= 3)
            lock_.removeStaleLockFile();
    }

    QString lockPath_;
    QLockFile lock_;
};

// The uncompressed size the archive states for an entry.
zip_uint64_t statedSize(zip_t *za, zip_uint64_t index, const QString &archive, const QString &name)
{
    zip_stat_t st;
    zip_stat_init(&st);
    // The stated size is required; an entry without one cannot be bounded and is refused.
    if (zip_stat_index(za, index, 0, &st) < 0 || !(st.valid & ZIP_STAT_SIZE))
        throw ZipArchive::Error(QStringLiteral("Cannot read entry \"%1\" of archive \"%2\": %3")
                                    .arg(name, shown(archive), QString::fromUtf8(zip_strerror(za))),
                                archive, name);
    return st.size;
}

void writeEntry(zip_t *za, zip_uint64_t index, const QString &archive, const QString &name, const QString &dest,
                zip_uint64_t stated)
{
    const auto fail = [&](const QString &why) {
        return ZipArchive::Error(
            QStringLiteral("Cannot extract \"%1\" from archive \"%2\": %3").arg(name, shown(archive), why), archive,
            name);
    };
    // Parent folders are created first because an entry such as "a/b/c.txt" may arrive before any
    // folder entry for "a/b".
    if (!QDir().mkpath(QFileInfo(dest).path()))
        throw fail(QStringLiteral("cannot create folder \"%1\"").arg(shown(QFileInfo(dest).path())));

    zip_file_t *zf = zip_fopen_index(za, index, 0);
    if (!zf)
        throw fail(QString::fromUtf8(zip_strerror(za)));
    // QSaveFile writes to a temporary file and replaces dest only on commit, so a failed
    // extraction leaves any earlier file at dest as it was.
    QSaveFile out(dest);
    if (!out.open(QIODevice::WriteOnly)) {
        zip_fclose(zf);
        throw fail(out.errorString());
    }
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    zip_uint64_t written = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(zf, buffer.data(), zip_uint64_t(buffer.size()));
        if (n < 0) {
            const QString why = QString::fromUtf8(zip_file_strerror(zf));
            zip_fclose(zf);
            throw fail(why); // QSaveFile drops the partial file
        }
        if (n == 0)
            break;
        written += zip_uint64_t(n);
        // The check comes before the chunk is written. With a stated size of 100 KiB, the second
        // 64 KiB chunk brings written to 128 KiB and throws without writing it.
        if (written > stated) {
            zip_fclose(zf);
            throw fail(QStringLiteral("it expands past the size the archive states"));
        }
        if (out.write(buffer.constData(), n) != n) {
            zip_fclose(zf);
            throw fail(out.errorString());
        }
    }
    zip_fclose(zf);
    if (!out.commit())
        throw fail(out.errorString());
}

} // namespace

ZipArchive::Error::Error(const QString &message, const QString &archive, const QString &entry)
    : al3::Error(message), archive_(archive), entry_(entry)
{
}

ZipArchive::ZipArchive(int lockWaitMs) : lockWaitMs_(lockWaitMs) {}

// Returns the name reduced to a relative path, or an empty string with *reason set when it is
// refused. "a/./b/../c" keeps "a", drops "." and takes "b" back off at "..", giving "a/c". "../x"
// is refused because ".." arrives with nothing to remove. "./" reduces to nothing but ends in a
// slash, so it becomes "." (the target folder itself).
QString ZipArchive::safeRelativePath(const QString &entryName, QString *reason)
{
    const auto refuse = [reason](const char *why) {
        if (reason)
            *reason = QString::fromLatin1(why);
        return QString();
    };
    const QString name = normalisedName(entryName);
    if (name.isEmpty())
        return refuse("empty name");
    if (name.startsWith(QLatin1Char('/')))
        return refuse("absolute name");
    // Catches "C:" names, which would be absolute or drive-relative on Windows, even though they
    // do not start with a slash.
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter())
        return refuse("drive letter");

    QStringList parts;
    for (const QString &part : name.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (parts.isEmpty())
                return refuse("leaves the target folder");
            parts.removeLast();
        } else {
            parts << part;
        }
    }
    if (parts.isEmpty()) {
        if (name.endsWith(QLatin1Char('/')))
            return QStringLiteral(".");
        return refuse("names no file");
    }
    return parts.join(QLatin1Char('/'));
}

// Comparison is case-insensitive: takenLower must already hold lower-cased names. If "report.txt"
// is taken, "report~2.txt" is tried next, then "report~3.txt". A name whose only dot comes first,
// such as ".profile", has no suffix and becomes ".profile~2".
QString ZipArchive::freeEntryName(const QString &fileName, const QSet<QString> &takenLower)
{
    if (!takenLower.contains(fileName.toLower()))
        return fileName;
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? fileName.left(dot) : fileName;
    const QString suffix = dot > 0 ? fileName.mid(dot) : QString();
    for (int n = 2;; ++n) {
        const QString candidate = stem + QLatin1Char('~') + QString::number(n) + suffix;
        if (!takenLower.contains(candidate.toLower()))
            return candidate;
    }
}

QStringList ZipArchive::add(const QString &archive, const QStringList &files)
{
    QStringList used;
    if (files.isEmpty())
        return used;
    // Every file is checked before the lock is taken and the archive opened, so one bad file
    // throws before anything is written.
    for (const QString &file : files) {
        const QFileInfo info(file);
        if (!info.isFile() || !info.isReadable())
            throw Error(QStringLiteral("Cannot add \"%1\" to archive \"%2\": it is not a readable file")
                            .arg(shown(file), shown(archive)),
                        archive, file);
        QString reason;
        // Only the bare file name is stored as the entry, so the test asks whether extract would
        // accept that name later.
        if (safeRelativePath(info.fileName(), &reason).isEmpty())
            throw Error(
                QStringLiteral("Cannot add \"%1\" to archive \"%2\": its name could not be extracted again (%3)")
                    .arg(shown(file), shown(archive), reason),
                archive, file);
    }

    ArchiveLock lock(archive, lockWaitMs_);
    int code = 0;
    ArchiveHandle za(zip_open(nativeName(archive).constData(), ZIP_CREATE, &code));
    if (!za)
        throw Error(QStringLiteral("Cannot open archive \"%1\": %2").arg(shown(archive), libzipText(code)), archive);

    // Lower-cased names already in the archive; entries added in this call are inserted too, so
    // two files named "A.txt" and "a.txt" end up as "A.txt" and "a~2.txt".
    QSet<QString> taken;
    for (const QString &name : allNames(za.get(), archive))
        taken.insert(name.toLower());
    for (const QString &file : files) {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t *source = zip_source_file_create(nativeName(file).constData(), 0, -1, &error);
        if (!source) {
            const QString why = QString::fromUtf8(zip_error_strerror(&error));
            zip_error_fini(&error);
            throw Error(QStringLiteral("Cannot add \"%1\" to archive \"%2\": %3").arg(shown(file), shown(archive), why),
                        archive, file);
        }
        zip_error_fini(&error);
        const QString entry = freeEntryName(QFileInfo(file).fileName(), taken);
        const QByteArray name = entry.toUtf8();
        if (zip_file_add(za.get(), name.constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // libzip takes ownership of the source only when zip_file_add succeeds, so on failure
            // it is freed here. The handle then discards every file added so far in this call.
            zip_source_free(source);
            throw Error(QStringLiteral("Cannot add \"%1\" to archive \"%2\": %3")
                            .arg(shown(file), shown(archive), QString::fromUtf8(zip_strerror(za.get()))),
                        archive, file);
        }
        taken.insert(entry.toLower());
        used << entry;
    }
    za.close(archive);
    // Entry names in the order of files, which may differ from the file names where a clash was
    // renamed.
    return used;
}

int ZipArchive::remove(const QString &archive, const QStringList &entries)
{
    if (entries.isEmpty())
        return 0;
    ArchiveLock lock(archive, lockWaitMs_);
    ArchiveHandle za(openExisting(archive, 0));
    if (!za)
        return 0;

    // Matching here is exact apart from slashes, unlike add's case-insensitive clash check; names
    // listed twice count once.
    QSet<QString> wanted;
    for (const QString &entry : entries)
        wanted.insert(normalisedName(entry));
    const QStringList names = allNames(za.get(), archive);
    int deleted = 0;
    for (int i = 0; i < names.size(); ++i) {
        if (!wanted.contains(names.at(i)))
            continue;
        // zip_delete only marks the entry, so the remaining indices stay valid while the loop goes
        // on. Every entry with a wanted name is deleted, duplicates included.
        if (zip_delete(za.get(), zip_uint64_t(i)) < 0)
            throw Error(QStringLiteral("Cannot delete \"%1\" from archive \"%2\": %3")
                            .arg(names.at(i), shown(archive), QString::fromUtf8(zip_strerror(za.get()))),
                        archive, names.at(i));
        ++deleted;
    }
    // When nothing matched, the archive is left untouched and the handle discards the empty change
    // set.
    if (deleted > 0)
        za.close(archive);
    return deleted;
}

int ZipArchive::extract(const QString &archive, const QStringList &entries, const QString &folder)
{
    return extract(archive, &entries, folder);
}

int ZipArchive::extractAll(const QString &archive, const QString &folder)
{
    return extract(archive, nullptr, folder);
}

// With entries null every entry is extracted; otherwise only entries whose normalised name is
// listed, and listed names the archive lacks are ignored. A missing archive gives 0.
int ZipArchive::extract(const QString &archive, const QStringList *entries, const QString &folder)
{
    ArchiveHandle za(openExisting(archive, ZIP_RDONLY));
    if (!za)
        return 0;
    const QStringList names = allNames(za.get(), archive);

    QStringList targets;
    // Every entry name is checked, including ones not asked for, so one refused name stops the
    // whole extraction before anything is written.
    for (const QString &name : names) {
        QString reason;
        const QString relative = safeRelativePath(name, &reason);
        if (relative.isEmpty())
            throw Error(QStringLiteral("Archive \"%1\" holds the unsafe entry \"%2\" (%3); nothing was extracted")
                            .arg(shown(archive), name, reason),
                        archive, name);
        targets << relative;
    }

    QSet<QString> wanted;
    if (entries) {
        for (const QString &entry : *entries)
            wanted.insert(normalisedName(entry));
    }
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("Cannot extract archive \"%1\": cannot create folder \"%2\"")
                        .arg(shown(archive), shown(folder)),
                    archive);

    // What the entries would expand to, before anything is written.
    QList<zip_uint64_t> sizes(names.size(), 0);
    zip_uint64_t total = 0;
    for (int i = 0; i < names.size(); ++i) {
        // Folder entries (names ending in "/") are not measured; they are only created later.
        if ((entries && !wanted.contains(names.at(i))) || names.at(i).endsWith(QLatin1Char('/')))
            continue;
        sizes[i] = statedSize(za.get(), zip_uint64_t(i), archive, names.at(i));
        total += sizes[i];
        // Both a single entry and the running total are held to extractLimit_ before any file is
        // opened, so an oversized archive writes nothing.
        if (sizes[i] > zip_uint64_t(extractLimit_) || total > zip_uint64_t(extractLimit_))
            throw Error(QStringLiteral("Archive \"%1\" would expand to more than %2 MB; nothing was extracted")
                            .arg(shown(archive))
                            .arg(extractLimit_ / (1024 * 1024)),
                        archive, names.at(i));
    }

    const QDir target(folder);
    int extracted = 0;
    for (int i = 0; i < names.size(); ++i) {
        const QString &name = names.at(i);
        if (entries && !wanted.contains(name))
            continue;
        const QString dest = target.filePath(targets.at(i));
        if (name.endsWith(QLatin1Char('/'))) {
            if (!QDir().mkpath(dest))
                throw Error(QStringLiteral("Cannot extract \"%1\" from archive \"%2\": cannot create folder \"%3\"")
                                .arg(name, shown(archive), shown(dest)),
                            archive, name);
        } else {
            writeEntry(za.get(), zip_uint64_t(i), archive, name, dest, sizes.at(i));
        }
        // Created folders count towards the returned number as well as files.
        ++extracted;
    }
    return extracted;
}

int ZipArchive::count(const QString &archive) const
{
    ArchiveHandle za(openExisting(archive, ZIP_RDONLY));
    // A missing archive counts as 0 entries; the libzip count is narrowed to int.
    return za ? int(zip_get_num_entries(za.get(), 0)) : 0;
}

QString ZipArchive::entryName(const QString &archive, int index) const
{
    ArchiveHandle za(openExisting(archive, ZIP_RDONLY));
    // A missing archive or an out-of-range index gives an empty string rather than throwing.
    if (!za || index < 0 || index >= zip_get_num_entries(za.get(), 0))
        return {};
    return entryNameAt(za.get(), zip_uint64_t(index), archive);
}

QStringList ZipArchive::entryNames(const QString &archive) const
{
    ArchiveHandle za(openExisting(archive, ZIP_RDONLY));
    return za ? allNames(za.get(), archive) : QStringList();
}

} // namespace al3
