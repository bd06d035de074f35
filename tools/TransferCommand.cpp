/*
 * Runs the transfer of Step 1 from the command line. After parsing --data, --backup and --user it
 * opens the database, checks the program's own structures and drives a TransferRun built on a
 * ZipArchive. The user and backup folder are set before the file list is built from the download
 * paths. The outcome is printed as counts, followed by the automatic assignment counts when
 * nothing failed.
 */
#include "AdminCommands.h"

#include "base/ErrorMessage.h"
#include "base/ProgressSink.h"
#include "base/Prompt.h"
#include "store/Connection.h"
#include "store/DatabaseCreator.h"
#include "store/DatabaseError.h"
#include "transfer/DirectoryControl.h"
#include "transfer/TransferRun.h"
#include "transfer/ZipArchive.h"

#include <QDir>
#include <QTextStream>

namespace {

const char *const TransferUsage =
    "usage: al3admin transfer --data <folder|postgresql://host:port/db> --backup <folder> [--user ID]\n";

} // namespace

// Step 1 without windows: transfers every file of the download paths as one
// session, archiving each in the backup folder's archive of the day and
// deleting it, then runs the automatic assignment pass. Exit status 0 when
// every file was transferred (or left to another workstation), 1 otherwise.
int runTransfer(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QString dataPath;
    QString backupPath;
    int userId = 0;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // The conditional picks which of the two strings the next argument is written into; a
        // trailing --data or --backup with no value falls to the error branch.
        if ((arg == QLatin1String("--data") || arg == QLatin1String("--backup")) && i + 1 < args.size()) {
            (arg == QLatin1String("--data") ? dataPath : backupPath) = args.at(++i);
        } else if (arg == QLatin1String("--user") && i + 1 < args.size()) {
            bool ok = false;
            userId = args.at(++i).toInt(&ok);
            if (!ok) {
                err << "al3admin transfer: --user takes a user number\n" << TransferUsage;
                return 2;
            }
        } else {
            err << "al3admin transfer: unexpected argument " << arg << "\n" << TransferUsage;
            return 2;
        }
    }
    if (dataPath.isEmpty() || backupPath.isEmpty()) {
        err << "al3admin transfer: --data and --backup are required\n" << TransferUsage;
        return 2;
    }

    al3::TerminalPrompt prompt;
    al3::NullProgress progress;
    try {
        auto connection = al3::Connection::open(dataPath, engineOfDataPath(dataPath));
        al3::checkOwnStructures(*connection);
        al3::ZipArchive zip;
        al3::TransferRun run(*connection, zip, prompt, progress);
        run.setUserId(userId);
        run.setBackupPath(backupPath);
        run.initializeFileListFromPaths();
        // The list size is taken before transfer, so the summary shows how many files were found
        // beside how many were transferred.
        const int listed = int(run.files().size());
        const al3::TransferOutcome outcome = run.transfer();
        out << "Session " << outcome.sessionId << ": " << listed << " files listed, " << outcome.filesTransferred
            << " transferred (" << outcome.alreadyImported.size() << " of them imported before), "
            << outcome.transactions << " transactions; " << outcome.takenElsewhere.size()
            << " transferred by another workstation.\n";
        // A failed run has already printed its counts; it then reports the error and exits with 1
        // without the assignment line.
        if (outcome.failed()) {
            err << "al3admin transfer: " << outcome.error << "\n";
            return 1;
        }
        out << "Assigned automatically: " << outcome.autoAssigned << "; unassigned: " << outcome.unassigned << ".\n";
    } catch (const al3::DirectoryControl::Error &e) {
        err << "al3admin transfer: " << e.message() << "\n";
        return 1;
    } catch (const al3::DatabaseError &e) {
        err << "al3admin transfer: " << e.message() << "\n";
        return 1;
    }
    return 0;
}
