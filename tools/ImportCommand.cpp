/*
 * Backs the import command. It parses the data path, user number and file list, makes sure every
 * file exists, then opens the database and runs one SessionImport over the files. For each file it
 * prints either why the file was skipped or its transaction and group counts, and it ends with a
 * session summary. Bad arguments give status 2; a missing file, a DownloadFileError or a
 * DatabaseError gives 1.
 */
#include "AdminCommands.h"

#include "base/ErrorMessage.h"
#include "base/ProgressSink.h"
#include "base/Prompt.h"
#include "format/DownloadFileError.h"
#include "import/AL3TransferMethods.h"
#include "store/Connection.h"
#include "store/DatabaseCreator.h"
#include "store/DatabaseError.h"
#include "transfer/SessionImport.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace {

const char *const ImportUsage =
    "usage: al3admin import --data <folder|postgresql://host:port/db> [--user ID] FILE...\n";

al3::Engine engineOf(const QString &dataPath)
{
    // Same choice as engineOfDataPath: either PostgreSQL scheme picks the server, and any other
    // path picks SQLite.
    return dataPath.startsWith(QLatin1String("postgresql://")) || dataPath.startsWith(QLatin1String("postgres://"))
               ? al3::Engine::Postgres
               : al3::Engine::Sqlite;
}

} // namespace

// Imports the files, in the order given, as one import session: the session
// row lists them, and every transaction carries its number. Each file is
// stored all or nothing with its record; a file whose content an existing
// session holds, or that another workstation is importing, is skipped and
// named. The files are normalised in place but neither backed up nor deleted.
int runImport(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QString dataPath;
    int userId = 0;
    QStringList files;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("--data") && i + 1 < args.size()) {
            dataPath = args.at(++i);
        } else if (arg == QLatin1String("--user") && i + 1 < args.size()) {
            bool ok = false;
            userId = args.at(++i).toInt(&ok);
            if (!ok) {
                err << "al3admin import: --user takes a user number\n" << ImportUsage;
                return 2;
            }
        } else if (arg.startsWith(QLatin1String("--"))) {
            err << "al3admin import: unexpected argument " << arg << "\n" << ImportUsage;
            return 2;
        } else {
            files << arg;
        }
    }
    if (dataPath.isEmpty() || files.isEmpty()) {
        err << "al3admin import: --data and at least one file are required\n" << ImportUsage;
        return 2;
    }
    // Every file is checked before the database is opened, so one wrong name stops the run before
    // a session is begun.
    for (const QString &file : files) {
        if (!QFileInfo(file).isFile()) {
            err << "al3admin import: no such file " << QDir::toNativeSeparators(file) << "\n";
            return 1;
        }
    }

    al3::TerminalPrompt prompt;
    al3::NullProgress progress;
    try {
        auto connection = al3::Connection::open(dataPath, engineOf(dataPath));
        al3::checkOwnStructures(*connection);
        al3::SessionImport session(*connection, userId, progress, prompt);
        // begin is called once with the whole list and returns the session number; import then
        // follows for each file in that same order.
        const int sessionId = session.begin(files);
        int transactions = 0;
        int groups = 0;
        int skipped = 0;
        for (const QString &file : files) {
            const al3::SessionFile done = session.import(file);
            const QString shown = al3::visibleText(QDir::toNativeSeparators(file));
            // Skipped files count toward skipped but add nothing to the transaction and group
            // totals.
            if (done.claim.state == al3::FileClaim::State::TakenElsewhere) {
                out << shown << ": skipped, being imported by another workstation\n";
                ++skipped;
                continue;
            }
            if (done.claim.state == al3::FileClaim::State::AlreadyImported) {
                out << shown << ": skipped, already imported in session " << done.claim.importedSession << " of "
                    << done.claim.importedOn.toString(QStringLiteral("MM/dd/yyyy")) << "\n";
                ++skipped;
                continue;
            }
            const al3::ImportResult &r = done.result;
            out << shown << ": " << r.transactions << " transactions, " << r.groups << " groups";
            if (r.transactions == 0)
                out << " (the file holds no transactions)";
            if (r.skippedRecords > 0)
                out << ", " << r.skippedRecords << " records before the first transaction skipped";
            out << "\n";
            transactions += r.transactions;
            groups += r.groups;
        }
        // Example: three files with one already imported print "2 files" and end with "; 1 files
        // skipped".
        out << "Session " << sessionId << ": " << files.size() - skipped << " files, " << transactions
            << " transactions, " << groups << " groups";
        if (skipped > 0)
            out << "; " << skipped << " files skipped";
        out << ".\n";
    } catch (const al3::DownloadFileError &e) {
        err << "al3admin import: " << e.message() << "\n";
        return 1;
    } catch (const al3::DatabaseError &e) {
        err << "al3admin import: " << e.message() << "\n";
        return 1;
    }
    return 0;
}
