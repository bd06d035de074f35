#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace al3 {

class Connection;
class ProgressSink;
class ZipArchive;

// One import session as the rollback window lists it.
struct ImportSession {
    int sessionId = -1;
    QDate sessionDate;
    QStringList files; // the session's archive entries, in the order they were transferred
};

// What a rollback did.
struct RollbackOutcome {
    QString targetFolder;
    QStringList restored;   // on disk in the target folder now
    QStringList missing;    // not in the day's archive: the session row keeps them
    QStringList keptShared; // on disk, but left in the archive since another session lists them too
    bool sessionRemoved = false;
    bool complete() const { return missing.isEmpty(); }
};

// What a full restore did.
struct FullRestoreOutcome {
    QString targetFolder;
    int archives = 0;
    int files = 0;
};

// Puts the download files of an import session back on disk from the day's
// backup archive and forgets the session; unpacks every archive at once.
// Refusals and failures are RepairError (or ZipArchive::Error, DatabaseError);
// nothing is removed from an archive before its file is on disk.
class SessionRollback {
public:
    SessionRollback(Connection &connection, ZipArchive &zip, const QString &backupFolder, const QString &restoreFolder);

    // The session's row; sessionId -1 when there is no such row.
    ImportSession session(int sessionId);
    // The lines of a session_files text.
    static QStringList fileList(const QString &sessionFiles);

    // Extracts the session's files into restore/<date>, then deletes from the
    // archive those that came back and no other session of that day lists,
    // then deletes the session row, or, when files were missing, keeps the
    // row listing only them. Refused while the session's transfer still runs
    // on another workstation.
    RollbackOutcome rollback(int sessionId);

    // Unpacks every *.zip of the backup folder into restore/full_restore,
    // naming entry k of archive A "A_k" (without extension).
    FullRestoreOutcome fullRestore(ProgressSink &progress);

private:
    QString folderPath(const QString &folder, const QString &name) const;

    Connection &connection_;
    ZipArchive &zip_;
    QString backupFolder_;
    QString restoreFolder_;
};

} // namespace al3
