/*
 * Puts an import session's files back on disk from that day's zip archive, prunes the archive,
 * then deletes or shrinks the session row; a full restore instead unpacks every archive in the
 * backup folder. Both operations hold a maintenance lock for their whole length. A rollback also
 * holds the session row's record lock, so it is refused while a transfer run still holds that same
 * lock. Session file lists are carriage-return-terminated text in al3sessions.session_files, which
 * fileList reads and rollback writes back in the same form. Entries leave an archive only after
 * they are checked on disk, and the session row is changed last.
 */
#include "transfer/SessionRollback.h"

#include "assign/AssignmentEngine.h"
#include "base/ProgressSink.h"
#include "store/Connection.h"
#include "store/DatabaseError.h"
#include "store/Query.h"
#include "store/RecordLocks.h"
#include "transfer/CountedStatement.h"
#include "transfer/DirectoryControl.h"
#include "transfer/MaintenanceLock.h"
#include "transfer/RepairError.h"
#include "transfer/ZipArchive.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace al3 {

namespace {

// This table name and the session id as text form the lock key, the same key a transfer run locks
// while it writes a session.
const QString SessionsTable = QStringLiteral("al3sessions");

// Holds the session row's lock for the length of a rollback: a transfer still
// writing the session holds it too.
class SessionLock {
public:
    SessionLock(Connection &connection, int sessionId) : connection_(connection), key_(QString::number(sessionId))
    {
        // Only HeldByOther refuses the rollback; any other result lets it go on.
        if (connection_.locks().tryLock(SessionsTable, key_) == LockResult::HeldByOther)
            throw RepairError(QStringLiteral("Session %1 is still being transferred on another workstation. "
                                             "Nothing was changed; roll it back when the transfer has finished.")
                                  .arg(sessionId));
    }
    // A DatabaseError from unlocking is dropped, because a throw out of a destructor, for example
    // while a RepairError unwinds, would end the program.
    ~SessionLock()
    {
        try {
            connection_.locks().unlock(SessionsTable, key_);
        } catch (const DatabaseError &) {
        }
    }
    SessionLock(const SessionLock &) = delete;
    SessionLock &operator=(const SessionLock &) = delete;

private:
    Connection &connection_;
    QString key_;
};

// Removes every ".zip" anywhere in the name, in any case, not only a trailing one: "day.ZIP" gives
// "day".
QString withoutZip(const QString &fileName)
{
    QString name = fileName;
    name.remove(QStringLiteral(".zip"), Qt::CaseInsensitive);
    return name;
}

} // namespace

SessionRollback::SessionRollback(Connection &connection, ZipArchive &zip, const QString &backupFolder,
                                 const QString &restoreFolder)
    : connection_(connection), zip_(zip), backupFolder_(backupFolder), restoreFolder_(restoreFolder)
{
}

// Joins folder and name with exactly one '/', after turning native separators into '/'. On
// Windows, C:\backup and x.zip give C:/backup/x.zip. An empty folder gives just the name, which is
// then relative to the working directory.
QString SessionRollback::folderPath(const QString &folder, const QString &name) const
{
    QString base = QDir::fromNativeSeparators(folder);
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + name;
}

QStringList SessionRollback::fileList(const QString &sessionFiles)
{
    static const QRegularExpression lineBreak(QStringLiteral("[\r\n]+"));
    // Splits on any run of CR or LF, so both "\r" and "\r\n" endings are read and blank lines are
    // dropped: "a\rb\r" gives [a, b].
    return sessionFiles.split(lineBreak, Qt::SkipEmptyParts);
}

ImportSession SessionRollback::session(int sessionId)
{
    ImportSession s;
    Query query(connection_);
    query.open(QStringLiteral("select session_id, session_date, session_files from al3data\\al3sessions where "
                              "session_id=") +
               QString::number(sessionId));
    // With no row, s keeps sessionId -1, which rollback uses to tell that the session is gone.
    if (query.eof())
        return s;
    s.sessionId = query.integer(QStringLiteral("session_id"));
    s.sessionDate = query.date(QStringLiteral("session_date"));
    s.files = fileList(query.text(QStringLiteral("session_files")));
    return s;
}

RollbackOutcome SessionRollback::rollback(int sessionId)
{
    // The maintenance lock is taken before the session lock and the row is read only once both are
    // held. Both locks are let go on every exit, throws included, in reverse order.
    const MaintenanceLock maintenance(connection_);
    const SessionLock lock(connection_, sessionId);
    const ImportSession s = session(sessionId);
    if (s.sessionId == -1)
        throw RepairError(
            QStringLiteral("Session %1 no longer exists; it may have been rolled back already.").arg(sessionId));
    // The date names both the archive and the restore subfolder, so without it there is nothing to
    // extract from.
    if (!s.sessionDate.isValid())
        throw RepairError(QStringLiteral("Session %1 has no date, so its backup archive is unknown. Nothing was "
                                         "changed.")
                              .arg(sessionId));

    RollbackOutcome outcome;
    // The same base name picks the archive in the backup folder and the subfolder of the restore
    // folder, so rollbacks of sessions from one day share that subfolder.
    const QString day = dailyArchiveBaseName(s.sessionDate);
    const QString archive = folderPath(backupFolder_, day + QStringLiteral(".zip"));
    outcome.targetFolder = folderPath(restoreFolder_, day);
    if (!DirectoryControl::ensureDirectory(outcome.targetFolder))
        throw RepairError(QStringLiteral("The folder \"%1\" could not be made. Nothing was changed.")
                              .arg(QDir::toNativeSeparators(outcome.targetFolder)));

    // The names are read before extracting so that each listed file can later be checked against
    // what the archive actually held.
    QSet<QString> inArchive;
    for (const QString &entry : zip_.entryNames(archive))
        inArchive.insert(entry);
    zip_.extract(archive, s.files, outcome.targetFolder);
    for (const QString &entry : s.files) {
        const QString relative = ZipArchive::safeRelativePath(entry);
        // A file counts as restored only when the archive held it (compared with '/' separators),
        // its name gives a non-empty safe relative path, and a regular file now stands at that
        // path. A file already on disk but absent from the archive still goes to missing.
        const bool onDisk = inArchive.contains(QDir::fromNativeSeparators(entry)) && !relative.isEmpty() &&
                            QFileInfo(outcome.targetFolder + QLatin1Char('/') + relative).isFile();
        (onDisk ? outcome.restored : outcome.missing) << entry;
    }

    // Entries another session of the same day still lists stay in the archive.
    QSet<QString> shared;
    // Every other session dated the same day shares this archive, so any name those sessions list
    // must stay in it.
    Query others(connection_);
    others.open(QStringLiteral("select session_files from al3data\\al3sessions where session_date=") +
                sqlDateValue(s.sessionDate) + QStringLiteral(" and session_id<>") + QString::number(sessionId));
    for (; !others.eof(); others.next()) {
        for (const QString &entry : fileList(others.text(QStringLiteral("session_files"))))
            shared.insert(entry);
    }
    others.close();
    QStringList toRemove;
    // Only files that came back can leave the archive. A restored file that another session also
    // lists goes to keptShared and stays in the archive.
    for (const QString &entry : std::as_const(outcome.restored))
        (shared.contains(entry) ? outcome.keptShared : toRemove) << entry;
    // An empty list skips the call, so the archive is not touched when nothing is removed.
    if (!toRemove.isEmpty())
        zip_.remove(archive, toRemove);

    // When every file came back the row is deleted. Otherwise the row is rewritten to list only
    // the missing files, in the same CR-terminated form ([c] gives "c\r"), so a later rollback
    // retries just those.
    if (outcome.missing.isEmpty()) {
        executeCounted(connection_, QStringLiteral("delete from al3data\\al3sessions where session_id=?"), {sessionId});
        outcome.sessionRemoved = true;
    } else {
        executeCounted(connection_,
                       QStringLiteral("update al3data\\al3sessions set session_files=? where session_id=?"),
                       {outcome.missing.join(QLatin1Char('\r')) + QLatin1Char('\r'), sessionId});
    }
    return outcome;
}

FullRestoreOutcome SessionRollback::fullRestore(ProgressSink &progress)
{
    const MaintenanceLock maintenance(connection_);
    FullRestoreOutcome outcome;
    // The path carries a *.zip wildcard, which listFiles is given as the pattern of archives to
    // collect.
    const QStringList archives = DirectoryControl::listFiles(folderPath(backupFolder_, QStringLiteral("*.zip")));
    outcome.targetFolder = folderPath(restoreFolder_, QStringLiteral("full_restore"));
    if (!DirectoryControl::ensureDirectory(outcome.targetFolder))
        throw RepairError(QStringLiteral("The folder \"%1\" could not be made. Nothing was restored.")
                              .arg(QDir::toNativeSeparators(outcome.targetFolder)));
    // Progress takes one step per archive. With no archives the range is 0 to -1, and the loop
    // below does not run.
    setProgressRange(0, static_cast<int>(archives.size()) - 1, progress);
    setProgressPosition(0, progress);
    for (const QString &archive : archives) {
        // The names are read before extracting so that k follows the archive's own entry order.
        const QStringList entries = zip_.entryNames(archive);
        zip_.extractAll(archive, outcome.targetFolder);
        const QString base = withoutZip(QFileInfo(archive).fileName());
        for (int k = 0; k < entries.size(); ++k) {
            const QString relative = ZipArchive::safeRelativePath(entries.at(k));
            const QString from = outcome.targetFolder + QLatin1Char('/') + relative;
            // Skipped entries still use up their k, so numbers can have gaps. Entries [d/, d/a] of
            // archive A give only A_1.
            if (relative.isEmpty() || QFileInfo(from).isDir())
                continue; // a folder entry: nothing to rename
            // Every file is renamed straight into the target folder as base_k with no extension,
            // so entry 2 of backup.zip becomes backup_2 even if it was unpacked into a subfolder.
            const QString to = outcome.targetFolder + QLatin1Char('/') + base + QLatin1Char('_') + QString::number(k);
            // The first failed rename ends the restore. Files renamed before it stay, and the
            // counts in the message show how far it got.
            if (!DirectoryControl::renameFile(from, to))
                throw RepairError(QStringLiteral("Full Restore stopped: \"%1\" could not be renamed to \"%2\". "
                                                 "%3 file(s) of %4 archive(s) were restored before it.")
                                      .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to))
                                      .arg(outcome.files)
                                      .arg(outcome.archives));
            ++outcome.files;
        }
        // An archive is counted only after all of its entries are renamed, so the error message
        // counts only archives that finished.
        ++outcome.archives;
        stepProgress(1, progress);
    }
    return outcome;
}

} // namespace al3
