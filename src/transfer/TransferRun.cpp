/*
 * Gathers download files from the configured folders into one sorted list, then transfers them one
 * at a time as a numbered session. Each file is archived in batches into the day's backup zip,
 * claimed, and imported together with its session-list entry in one transaction, after which its
 * deletion starts in the background. Files leave files_ from the front as they are dealt with, so
 * after a stop or a failure the list holds exactly what is left. summaryRows_ collects HTML rows
 * across runs; summaryPage puts them into the template's transactions tag, and notifySummary tells
 * a listener after each change. Once every file is done, automatic assignment runs and unassigned
 * transactions are counted.
 */
#include "transfer/TransferRun.h"

#include "assign/AssignmentEngine.h"
#include "base/ErrorMessage.h"
#include "base/ProgressSink.h"
#include "base/Prompt.h"
#include "format/DownloadFormatError.h"
#include "html/HtmlBuilder.h"
#include "html/TemplateProducer.h"
#include "import/AL3TransferMethods.h"
#include "import/ImportError.h"
#include "store/Connection.h"
#include "store/DatabaseError.h"
#include "store/LiveTable.h"
#include "store/Query.h"
#include "store/RecordHelpers.h"
#include "store/RecordLocks.h"
#include "store/SqlLiterals.h"
#include "transfer/ArchiveBatch.h"
#include "transfer/DirectoryControl.h"
#include "transfer/FileRemover.h"
#include "transfer/ImportedFiles.h"
#include "transfer/ZipArchive.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>

namespace al3 {

namespace {

// This label names the session table both for the LiveTable and for the record helpers' messages.
const QString SessionsLabel = QStringLiteral("al3data\\al3sessions");

bool pathBefore(const QString &a, const QString &b)
{
    // Paths are ordered case-insensitively, with a case-sensitive comparison only to break ties.
    // "a.dat" comes before "B.dat", and "A.dat" before "a.dat" because 'A' has the lower code.
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

std::unique_ptr<LiveTable> sessionTable(Connection &connection, int sessionId)
{
    // The table is filtered to the one session row and opened, ready for addSession to append that
    // row.
    auto table = std::make_unique<LiveTable>(connection, SessionsLabel);
    table->setFilter(QStringLiteral("session_id = ") + QString::number(sessionId));
    table->open();
    return table;
}

// Why a file was not imported, for its row on the page: the kind of fault in
// words, then the details (without the file's path, which the row names).
QString failureReason(const std::exception &e)
{
    QString reason;
    if (const auto *format = dynamic_cast<const DownloadFormatError *>(&e))
        reason =
            QStringLiteral("the file is damaged or is not an AL3 download (") + format->detail() + QStringLiteral(")");
    else if (const auto *import = dynamic_cast<const ImportError *>(&e))
        reason = QStringLiteral("the database could not store it (") + import->detail() + QStringLiteral(")");
    else if (const auto *file = dynamic_cast<const DownloadFileError *>(&e))
        reason = QStringLiteral("the file ") + file->detail();
    else if (const auto *zip = dynamic_cast<const ZipArchive::Error *>(&e))
        reason =
            QStringLiteral("it could not be added to today's backup archive (") + zip->message() + QStringLiteral(")");
    else
        reason = errorMessage(e);
    // A full stop is added only when missing, so a detail that already ends in one is not doubled:
    // "x" gives "Not imported: x.".
    if (!reason.endsWith(QLatin1Char('.')))
        reason += QLatin1Char('.');
    return QStringLiteral("Not imported: ") + reason;
}

// The heading row of one run: its session and the time it started.
QString runHeadingRow(int sessionId, const QString &startTime)
{
    return QStringLiteral("<tr><td colspan=\"4\" bgcolor=\"#D6E0EE\"><a name=\"%1\"></a><b>Session %2, started "
                          "%3</b></td></tr>")
        .arg(TransferRun::runAnchor(sessionId))
        .arg(sessionId)
        .arg(startTime);
}

// A row that tells what happened to a file in words: its name, then the text
// across the other columns (after the start time when one is given), in the
// grey or white of its place among the file rows.
QString noteRow(int rowIndex, const QString &fileName, const QString &text, const QString &start = QString())
{
    // Even indexes get grey and odd ones white, so file rows alternate starting with grey at 0.
    const QString open = rowIndex % 2 != 0 ? QStringLiteral("<td") : QStringLiteral("<td bgcolor=\"#E8E8E8\"");
    QString row = QStringLiteral("<tr>") + open + QStringLiteral(">") + fileName + QStringLiteral("</td>");
    if (!start.isEmpty())
        row += open + QStringLiteral(">") + start + QStringLiteral("</td>");
    // A row always spans four columns, like the heading: the name plus three, or the name, the
    // start time and two.
    row += open + QStringLiteral(" colspan=\"") + (start.isEmpty() ? QStringLiteral("3") : QStringLiteral("2")) +
           QStringLiteral("\"><font color=\"#A00000\">") + text + QStringLiteral("</font></td></tr>");
    return row;
}

// Progress of one file among the run's: the label reads "file N of M", followed
// by what the import is doing with it.
class FileProgress : public ProgressSink {
public:
    FileProgress(ProgressSink &inner, int total) : inner_(inner), total_(total) {}
    // Choosing a file resets the label to plain "file N of M" until the import reports what it is
    // doing.
    void setFile(int number)
    {
        number_ = number;
        setLabel(QString());
    }
    void setRange(int minimum, int maximum) override { inner_.setRange(minimum, maximum); }
    void setPosition(int position) override { inner_.setPosition(position); }
    void setLabel(const QString &text) override
    {
        // For file 2 of 5 with the text "archiving..." the label reads "file 2 of 5:
        // archiving...".
        QString label = QStringLiteral("file %1 of %2").arg(number_).arg(total_);
        if (!text.isEmpty())
            label += QStringLiteral(": ") + text;
        inner_.setLabel(label);
    }
    int position() const override { return inner_.position(); }

private:
    ProgressSink &inner_;
    int total_;
    int number_ = 0;
};

} // namespace

TransferRun::TransferRun(Connection &connection, ZipArchive &zip, Prompt &prompt, ProgressSink &progress)
    : connection_(connection), zip_(zip), prompt_(prompt), progress_(progress)
{
}

void TransferRun::addFile(const QString &path, int pathId)
{
    // The duplicate check compares exact, case-sensitive paths in a linear scan.
    for (const TransferFile &f : files_) {
        if (f.path == path)
            return; // a file is listed once, whichever way it came
    }
    // Inserting at the lower bound keeps files_ in pathBefore order, which holds because only this
    // method inserts and removals keep the order.
    const auto at = std::lower_bound(files_.begin(), files_.end(), path,
                                     [](const TransferFile &f, const QString &p) { return pathBefore(f.path, p); });
    files_.insert(at, TransferFile{path, pathId});
}

void TransferRun::removeFile(int index)
{
    // An index out of range is ignored.
    if (index >= 0 && index < files_.size())
        files_.removeAt(index);
}

bool TransferRun::deleteFile(int index)
{
    if (index < 0 || index >= files_.size())
        return false;
    // The entry leaves the list only after the file is gone from disk. When the removal fails,
    // false is returned and the list stays as it was.
    if (!DirectoryControl::removeFile(files_.at(index).path))
        return false;
    files_.removeAt(index);
    return true;
}

void TransferRun::initializeFileListFromPaths()
{
    files_.clear();
    listedPaths_.clear();
    bool useCarrierRights = false;
    bool useDirectoryRights = false;
    readRightsSwitches(useCarrierRights, useDirectoryRights);
    Query query(connection_);
    // With a user logged in (userId_ > 0) and the directory-rights switch on, only folders linked
    // to that user through link_type 1 are scanned; otherwise every folder is. Either way folders
    // come in path_description order.
    if (userId_ > 0 && useDirectoryRights)
        openQuery(query, QStringLiteral("select p.id, p.path from al3data\\al3rights r, al3data\\al3paths p "
                                        "where r.link_type=1 and r.user_id=") +
                             QString::number(userId_) +
                             QStringLiteral(" and r.link_id=p.id order by p.path_description"));
    else
        openQuery(query, QStringLiteral("select id, path from al3data\\al3paths order by path_description"));
    // All rows are read and the query is closed before any folder is scanned, since a scan can
    // stop to warn through the prompt.
    QList<TransferFile> paths;
    for (; !query.eof(); query.next())
        paths << TransferFile{query.text(QStringLiteral("path")), query.integer(QStringLiteral("id"))};
    query.close();
    listedPaths_.clear();
    // listedPaths_ holds each scanned folder's trimmed path, in the same order.
    for (const TransferFile &p : paths)
        listedPaths_ << p.path.trimmed();
    for (const TransferFile &p : paths)
        populateFilesFromDirectory(p.pathId, p.path);
}

void TransferRun::populateFilesFromDirectory(int number, const QString &path)
{
    QStringList unusable;
    // Names that are not valid text come back in unusable instead of being listed, and the user is
    // warned about them all at once.
    for (const QString &file : DirectoryControl::listFiles(path.trimmed(), &unusable))
        addFile(file, number);
    if (!unusable.isEmpty()) {
        QStringList shown;
        for (const QString &name : unusable)
            shown << visibleText(QDir::toNativeSeparators(name));
        prompt_.warn(QStringLiteral("These files cannot be transferred: their names are not valid text on this "
                                    "system. Rename them to transfer them.\n%1")
                         .arg(shown.join(QLatin1Char('\n'))));
    }
}

bool TransferRun::addSession(int sessionId)
{
    auto table = sessionTable(connection_, sessionId);
    // The method returns true only when appendRecord and postRecord both return false. Otherwise
    // false comes back with no row written.
    if (appendRecord(SessionsLabel, *table, prompt_))
        return false;
    table->setValue(QStringLiteral("session_id"), sessionId);
    table->setValue(QStringLiteral("import_by"), userId_);
    table->setValue(QStringLiteral("session_date"), connection_.serverNow().date());
    // The list starts empty and grows one name at a time through appendSessionFile; the date comes
    // from the server's clock.
    table->setValue(QStringLiteral("session_files"), QString());
    return !postRecord(SessionsLabel, *table, prompt_);
}

void TransferRun::updateSessionFiles(int sessionId, const QString &entryName)
{
    // A DatabaseError is shown to the user instead of thrown, so a failed list entry on the
    // already-imported or failure paths does not stop the run. Other exceptions still pass
    // through.
    try {
        appendSessionFile(sessionId, entryName);
    } catch (const DatabaseError &e) {
        prompt_.error(e.message());
    }
}

void TransferRun::appendSessionFile(int sessionId, const QString &entryName)
{
    // One statement that appends in place: reading the list, editing it and
    // writing it back cost several round trips a file, more than the import
    // of a small file on a server, and could lose a name written meanwhile.
    connection_.execute(QStringLiteral("update al3data\\al3sessions set session_files = "
                                       "coalesce(session_files, '') || %1 where session_id = %2")
                            .arg(quoteSql(entryName + QLatin1Char('\r')))
                            .arg(sessionId));
}

QString TransferRun::todaysArchive() const
{
    // The archive is named from the workstation's date, while session_date comes from the server's
    // clock.
    return dailyArchivePath(backupPath_, QDate::currentDate());
}

QString TransferRun::timeText(const QTime &time)
{
    // The clock is shown in 12-hour form with AM or PM: 14:05:09 reads "02:05:09 PM".
    return time.toString(QStringLiteral("hh:mm:ss AP"));
}

QString TransferRun::runAnchor(int sessionId)
{
    // Session 42 gives the anchor "session42", the same name runHeadingRow writes into its row.
    return QStringLiteral("session") + QString::number(sessionId);
}

TransferOutcome TransferRun::transfer()
{
    TransferOutcome outcome;
    // The flag is cleared when a run starts and is checked once before each file.
    stopRequested_ = false;
    // With nothing listed, no session number is drawn and no row is written.
    if (files_.isEmpty()) {
        outcome.nothingWaiting = true;
        prompt_.inform(QStringLiteral("No download files are waiting."));
        return outcome;
    }
    outcome.filesListed = static_cast<int>(files_.size());
    // Once a number has been drawn, the guard unlocks the session on every exit from the run. Any
    // error from unlocking is ignored.
    const auto releaseSession = qScopeGuard([this, &outcome] {
        if (outcome.sessionId == -1)
            return;
        try {
            connection_.locks().unlock(QStringLiteral("al3sessions"), QString::number(outcome.sessionId));
        } catch (const std::exception &) {
            // The lock goes with the connection at the latest.
        }
    });
    // A failure while drawing the number or writing the row ends the run with its message before
    // any file is touched.
    try {
        outcome.sessionId =
            nextCounterWait(connection_, QStringLiteral("al3settings"), QStringLiteral("session_id"), prompt_);
        addSession(outcome.sessionId);
        // Held while the run writes the session, so that a rollback elsewhere waits for it.
        connection_.locks().tryLock(QStringLiteral("al3sessions"), QString::number(outcome.sessionId));
    } catch (const std::exception &e) {
        outcome.error = errorMessage(e);
        return outcome;
    }
    summaryRows_ << runHeadingRow(outcome.sessionId, timeText(QTime::currentTime()));
    notifySummary();

    // The total shown is the number of files listed when the run started.
    FileProgress progress(progress_, outcome.filesListed);
    ImportedFiles record(connection_);
    // The batch is refilled from the remaining list whenever it runs empty, and one prepared entry
    // is taken per file, so its front always matches the front of files_.
    ArchiveBatch batch(zip_, backupPath_);
    FileRemover remover;
    const auto warnUndeleted = [this](const QStringList &paths) {
        for (const QString &path : paths)
            prompt_.warn(QStringLiteral("The file \"%1\" was transferred but could not be deleted; it will not be "
                                        "imported again, but remove it from its folder.")
                             .arg(visibleText(QDir::toNativeSeparators(path))));
    };
    // fileCounter indexes file rows for their shading; the stop and failure rows use it without
    // advancing it. fileNumber counts every file reached, for the progress label.
    int fileCounter = 0;
    int fileNumber = 0;
    while (!files_.isEmpty()) {
        // On a stop, pending deletions are finished and any files not deleted are warned about.
        // The batch entries not reached are dropped, and the files still listed stay in their
        // folders.
        if (stopRequested_) {
            outcome.stopped = true;
            warnUndeleted(remover.finish());
            batch.dropUnreached();
            summaryRows_ << noteRow(fileCounter, QString(),
                                    QStringLiteral("Stopped when the window was closed; the %1 file(s) not yet "
                                                   "transferred stay in their folders.")
                                        .arg(files_.size()));
            progress_.setLabel(QString());
            notifySummary();
            return outcome;
        }
        const TransferFile file = files_.first();
        const QString fileName = QFileInfo(file.path).fileName();
        const QString shownName = htmlEscape(visibleText(fileName));
        // The number is set before any archiving, so the "archiving..." label already names this
        // file.
        progress.setFile(++fileNumber);
        if (batch.isEmpty()) {
            progress.setLabel(QStringLiteral("archiving..."));
            batch.prepare(files_);
        }
        ArchiveBatch::File prepared = batch.takeFirst();
        FileClaim claim;
        bool claimFailed = false;
        // A failed claim is only noted here. The claim is tried again inside the try below, so its
        // exception reaches the common failure handling and gets a row.
        try {
            claim = record.claim(file.path);
        } catch (const std::exception &) {
            claimFailed = true; // reported below, as a failure of this file
        }
        // This case and the next are handled only when the claim worked and another workstation
        // holds the file. Which row is written depends on whether the file is still in its folder.
        if (!claimFailed && claim.state == FileClaim::State::TakenElsewhere && QFileInfo::exists(file.path)) {
            // Not a failure: the workstation that holds it stores it, once.
            outcome.takenElsewhere << file.path;
            summaryRows_ << noteRow(fileCounter++, shownName,
                                    QStringLiteral("Not imported here: transferred by another workstation."));
            files_.removeFirst();
            notifySummary();
            continue;
        }
        if (!claimFailed && claim.state == FileClaim::State::TakenElsewhere) {
            // Most likely another workstation transferred it since the list was made.
            outcome.vanished << file.path;
            summaryRows_ << noteRow(fileCounter++, shownName,
                                    QStringLiteral("Not imported: the file was no longer in its folder when its turn "
                                                   "came (another workstation may have transferred it)."));
            files_.removeFirst();
            notifySummary();
            continue;
        }
        const QString start = timeText(QTime::currentTime());
        QString row;
        bool withoutTransactions = false;
        try {
            // The claim is tried again to obtain its exception; the failure handler below then
            // reports it.
            if (claimFailed)
                claim = record.claim(file.path); // throws again, with the reason
            // An archiving error saved by the batch surfaces here, as a failure of this file.
            if (prepared.archiveError)
                std::rethrow_exception(prepared.archiveError);
            // An empty entry means the batch did not archive this file, so it is archived on its
            // own now.
            if (prepared.entry.isEmpty())
                prepared.entry = batch.archive(file.path); // it was away when the batch was archived
            // Content already imported is listed in this session, since it was archived under it,
            // but it is not imported again. It then goes on to deletion like an imported file.
            if (claim.state == FileClaim::State::AlreadyImported) {
                updateSessionFiles(outcome.sessionId, prepared.entry);
                outcome.alreadyImported << file.path;
                row = noteRow(fileCounter++, shownName,
                              QStringLiteral("Not imported again: its content was imported in session %1 of %2. It "
                                             "was archived and removed.")
                                  .arg(claim.importedSession)
                                  .arg(claim.importedOn.toString(QStringLiteral("MM/dd/yyyy"))),
                              start);
            } else {
                const ImportOptions options{outcome.sessionId, file.pathId, userId_, connection_.serverNow()};
                // Listed in its session in the transaction of its rows: a
                // session lists every file it stored, and only those.
                const int count = record
                                      .importClaimed(claim, options, progress, prompt_,
                                                     [&] { appendSessionFile(outcome.sessionId, prepared.entry); })
                                      .transactions;
                const QString end = timeText(QTime::currentTime());
                row = buildSummaryRow(fileCounter, shownName, start, end, count);
                ++fileCounter;
                outcome.transactions += count;
                // A file that held no transactions is still deleted, but it is flagged for a
                // warning once that deletion has started.
                withoutTransactions = count == 0;
            }
        } catch (const std::exception &e) {
            // The claim is released before anything else, so the file can be claimed again later.
            record.release(claim);
            // Pending deletions are finished first, so that their failures are reported before the
            // run ends.
            warnUndeleted(remover.finish());
            // Archived for this session before its import was tried, as every file the run reached.
            if (!prepared.entry.isEmpty())
                updateSessionFiles(outcome.sessionId, prepared.entry);
            batch.dropUnreached();
            const bool stays = QFileInfo::exists(file.path);
            // later counts the files after this one: with 4 still listed, the row says "with the 3
            // file(s) after it".
            const qsizetype later = files_.size() - 1;
            outcome.failedFile = file.path;
            outcome.error = (stays ? QStringLiteral("The transfer stopped at \"%1\"; the file stays in its folder.\n%2")
                                   : QStringLiteral("The transfer stopped at \"%1\", which is no longer in its "
                                                    "folder.\n%2"))
                                .arg(visibleText(QDir::toNativeSeparators(file.path)), errorMessage(e));
            QString reason = htmlEscape(failureReason(e));
            reason += stays ? QStringLiteral(" The transfer stopped here; the file stays in its folder")
                            : QStringLiteral(" The transfer stopped here; the file is no longer in its folder");
            reason += later > 0 ? QStringLiteral(", with the %1 file(s) after it.").arg(later) : QStringLiteral(".");
            // The failure row carries the start time, so its text spans two columns.
            summaryRows_ << noteRow(fileCounter, shownName, reason, start);
            progress_.setLabel(QString());
            notifySummary();
            return outcome;
        }
        // The import is committed with its record: the file as delivered is in
        // the archive, and it can never be imported twice. Its deletion starts
        // now, while the run goes on.
        remover.remove(file.path);
        // takeFailures reports the deletions that have failed so far without waiting for the ones
        // still running.
        warnUndeleted(remover.takeFailures());
        record.release(claim);
        // The front entry is the file just handled, because files_ changes only from its front
        // during the run.
        files_.removeFirst();
        ++outcome.filesTransferred;
        if (withoutTransactions) {
            outcome.withoutTransactions << file.path;
            prompt_.warn(QStringLiteral("The download file \"%1\" holds no transactions (it is empty or blank); it "
                                        "was archived and removed.")
                             .arg(visibleText(QDir::toNativeSeparators(file.path))));
        }
        summaryRows_ << row;
        notifySummary();
    }
    // After the last file, the remaining deletions are waited for and the unused batch entries are
    // dropped.
    warnUndeleted(remover.finish());
    batch.dropUnreached();

    // An error in assignment or counting ends the run with its message, but the files transferred
    // before it stay transferred.
    try {
        bool useCarrierRights = false;
        bool useDirectoryRights = false;
        readRightsSwitches(useCarrierRights, useDirectoryRights);
        const AutoUpdateResult assigned =
            autoUpdateKnownPolicies(connection_, progress_, userId_, useDirectoryRights, useCarrierRights);
        outcome.autoAssigned = static_cast<int>(assigned.assigned.size());
        Query query(connection_);
        outcome.unassigned = countUnassignedTransactions(query);
    } catch (const std::exception &e) {
        outcome.error = errorMessage(e);
        progress_.setLabel(QString());
        return outcome;
    }
    // Two closing rows follow the files: the automatic assignment count with the unassigned count,
    // then a last row.
    summaryRows_ << buildSummaryRow(1, QStringLiteral("Assigned automatically: %1").arg(outcome.autoAssigned),
                                    QString(), QStringLiteral("<b>Unassigned:</b>"), outcome.unassigned);
    summaryRows_ << buildSummaryRow(1, QString(), QString(), QString(), -1);
    notifySummary();
    return outcome;
}

QString TransferRun::summaryTemplate() const
{
    return htmlPath_ + QStringLiteral("/transactions.html");
}

QString TransferRun::summaryPage() const
{
    // Only the transactions tag is filled, with all rows joined. Every other tag gets nullopt and
    // is left to the producer.
    TemplateProducer producer(
        [this](const QString &tag, const TemplateProducer::TagParams &) -> std::optional<QString> {
            if (tag == QLatin1String("transactions"))
                return summaryRows_.join(QString());
            return std::nullopt;
        });
    producer.setTemplateFile(summaryTemplate());
    return producer.produce();
}

void TransferRun::readRightsSwitches(bool &useCarrierRights, bool &useDirectoryRights)
{
    Query query(connection_);
    openQuery(query, QStringLiteral("select use_carrier_rights, use_directory_rights from al3data\\al3settings"));
    // Without a settings row, both switches read as off.
    useCarrierRights = !query.eof() && query.logical(QStringLiteral("use_carrier_rights"));
    useDirectoryRights = !query.eof() && query.logical(QStringLiteral("use_directory_rights"));
}

void TransferRun::notifySummary()
{
    // Nothing is called when no listener has been set.
    if (summaryChanged_)
        summaryChanged_();
}

} // namespace al3
