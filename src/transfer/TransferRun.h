#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>

namespace al3 {

class Connection;
class ProgressSink;
class Prompt;
class ZipArchive;

// One download file waiting to be transferred.
struct TransferFile {
    QString path;
    int pathId = -1; // the download path's id; -1 for a file added by hand
};

// What one press of "Step 1: Transfer" did.
struct TransferOutcome {
    int sessionId = -1;
    int filesListed = 0;      // the files the run set out to transfer
    int filesTransferred = 0; // imported (or found imported already) and deleted
    int transactions = 0;
    int autoAssigned = 0;
    int unassigned = -1;             // -1 when the run did not get that far
    bool nothingWaiting = false;     // the list was empty: no session was written
    bool stopped = false;            // stopped on request between two files
    QStringList vanished;            // listed files that were gone when their turn came
    QStringList takenElsewhere;      // held by another workstation: left to it
    QStringList alreadyImported;     // content stored by an earlier session: archived and deleted only
    QStringList withoutTransactions; // imported, but held no transaction
    QString failedFile;              // path of the file the run stopped at
    QString error;                   // message shown for it
    bool failed() const { return !error.isEmpty(); }
};

// The transfer run without windows: the list of waiting download files, the
// session row, the daily backup archive, the import of each file, the summary
// rows and the automatic assignment pass. It reports through the prompt and
// the progress sink it is given.
class TransferRun {
public:
    TransferRun(Connection &connection, ZipArchive &zip, Prompt &prompt, ProgressSink &progress);

    void setUserId(int userId) { userId_ = userId; }
    int userId() const { return userId_; }
    void setBackupPath(const QString &folder) { backupPath_ = folder; }
    void setHtmlPath(const QString &folder) { htmlPath_ = folder; }
    // Called whenever the summary rows change (after each file and each run).
    void setSummaryChanged(std::function<void()> callback) { summaryChanged_ = std::move(callback); }

    // The file list, kept in ascending order of path.
    const QList<TransferFile> &files() const { return files_; }
    void clearFiles() { files_.clear(); }
    void addFile(const QString &path, int pathId = -1);
    void removeFile(int index);
    // Deletes the file from disk and takes it off the list; false (list
    // unchanged) when it is still there afterwards.
    bool deleteFile(int index);

    // Rebuilds the list from the download paths this user may see. A path
    // that cannot be read ends it with DirectoryControl::Error; the list
    // keeps what was found before it.
    void initializeFileListFromPaths();
    // Adds the ordinary files of a folder, optionally ending in a pattern.
    void populateFilesFromDirectory(int number, const QString &path);

    // Appends the session row of a drawn session number; false when it could
    // not be written (the message has been shown; the run goes on).
    bool addSession(int sessionId);
    // Appends the file's archive entry name and a CR to the session's file
    // list; a failure is shown and the run goes on.
    void updateSessionFiles(int sessionId, const QString &entryName);
    // The same in one statement that throws DatabaseError, for a caller's transaction.
    void appendSessionFile(int sessionId, const QString &entryName);
    // The archive the run writes to today in the backup folder.
    QString todaysArchive() const;

    // Step 1: transfers every listed file as one session. Each file is claimed
    // for this workstation, archived, and imported all or nothing together
    // with its record (see ImportedFiles), then deleted. A file another
    // workstation holds is passed over and named on the page; one whose
    // content an existing session holds is archived and deleted but not
    // imported again. A file that fails stops the run: it is archived and
    // listed in the session but none of its rows is stored, and it stays on
    // disk and in the list, with the later files; the outcome holds the error
    // for the caller to show. A file that is gone when its turn comes (another
    // workstation took it) is reported on the page and skipped. An empty list
    // writes no session: "No download files are waiting." is shown instead.
    TransferOutcome transfer();
    // Asks the running transfer to stop once the file in hand is done; the
    // files after it stay listed and on disk. Cleared when a run starts.
    void requestStop() { stopRequested_ = true; }
    bool stopRequested() const { return stopRequested_; }
    // The download paths the last listing read, in order ("folder[/pattern]").
    const QStringList &listedPaths() const { return listedPaths_; }

    // Summary rows so far (never cleared) and the page made from them.
    const QStringList &summaryRows() const { return summaryRows_; }
    QString summaryPage() const;
    QString summaryTemplate() const;

    static QString timeText(const QTime &time); // hh:mm:ss AM/PM
    // Anchor name of a run's heading row on the summary page.
    static QString runAnchor(int sessionId);

private:
    void readRightsSwitches(bool &useCarrierRights, bool &useDirectoryRights);
    void notifySummary();

    Connection &connection_;
    ZipArchive &zip_;
    Prompt &prompt_;
    ProgressSink &progress_;
    int userId_ = 0;
    QString backupPath_;
    QString htmlPath_;
    std::function<void()> summaryChanged_;
    QList<TransferFile> files_;
    QStringList listedPaths_;
    QStringList summaryRows_;
    bool stopRequested_ = false;
};

} // namespace al3
