#include "AdminCommands.h"

#include "base/ProgressSink.h"
#include "base/Prompt.h"
#include "format/DownloadFileError.h"
#include "import/AL3TransferMethods.h"
#include "store/Connection.h"
#include "store/DatabaseError.h"
#include "store/RecordHelpers.h"
#include "store/SqlLiterals.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace {

const char *const ImportUsage =
    "usage: al3admin import --data <folder|postgresql://host:port/db> [--user ID] FILE...\n";

al3::Engine engineOf(const QString &dataPath)
{
    return dataPath.startsWith(QLatin1String("postgresql://")) || dataPath.startsWith(QLatin1String("postgres://"))
               ? al3::Engine::Postgres
               : al3::Engine::Sqlite;
}

} // namespace

// Imports the files, in the order given, as one import session: the session
// row lists them, and every transaction carries its number. The files are
// normalised in place but neither backed up nor deleted.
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
        const int sessionId =
            al3::nextCounterWait(*connection, QStringLiteral("al3settings"), QStringLiteral("session_id"), prompt);
        QStringList names;
        for (const QString &file : files)
            names << QFileInfo(file).fileName();
        const QDateTime now = connection->serverNow();
        connection->execute(QStringLiteral("insert into al3data\\al3sessions (session_id, import_by, session_date, "
                                           "session_files) values (%1, %2, {d %3}, %4)")
                                .arg(sessionId)
                                .arg(userId)
                                .arg(al3::quoteSql(now.date().toString(QStringLiteral("MM/dd/yyyy"))),
                                     al3::quoteSql(names.join(QLatin1Char('\r')) + QLatin1Char('\r'))));
        int transactions = 0;
        int groups = 0;
        for (const QString &file : files) {
            al3::ImportOptions options;
            options.sessionId = sessionId;
            options.importBy = userId;
            const al3::ImportResult r = al3::importDownloadFile(*connection, file, options, progress, prompt);
            out << QDir::toNativeSeparators(file) << ": " << r.transactions << " transactions, " << r.groups
                << " groups";
            if (r.skippedRecords > 0)
                out << ", " << r.skippedRecords << " records before the first transaction skipped";
            out << "\n";
            transactions += r.transactions;
            groups += r.groups;
        }
        out << "Session " << sessionId << ": " << files.size() << " files, " << transactions << " transactions, "
            << groups << " groups.\n";
    } catch (const al3::DownloadFileError &e) {
        err << "al3admin import: " << e.message() << "\n";
        return 1;
    } catch (const al3::DatabaseError &e) {
        err << "al3admin import: " << e.message() << "\n";
        return 1;
    }
    return 0;
}
