/*
 * Runs the automatic assignment pass from the command line. After parsing --data and --user it
 * opens the database, checks the program's own structures and reads two rights switches from the
 * settings table. It then hands those switches and the user number to autoUpdateKnownPolicies.
 * Each assignment is printed, followed by the count of candidates and of transactions still
 * unassigned. Exit status is 2 for bad arguments, 1 for any DatabaseError and 0 otherwise.
 */
#include "AdminCommands.h"

#include "assign/AssignmentEngine.h"
#include "base/ProgressSink.h"
#include "store/Connection.h"
#include "store/DatabaseCreator.h"
#include "store/DatabaseError.h"
#include "store/LiveTable.h"
#include "store/Query.h"

#include <QTextStream>

namespace {

const char *const AssignAutoUsage =
    "usage: al3admin assign-auto --data <folder|postgresql://host:port/db> [--user N]\n"
    "  Writes every current, unassigned transaction whose KAV policy is known into that policy,\n"
    "  as the end of a transfer does. The rights switches come from the settings row; --user\n"
    "  names the user whose rights apply (default 0).\n";

// A postgresql:// address means the server; anything else is a data folder for SQLite.
al3::Engine engineOf(const QString &dataPath)
{
    return dataPath.startsWith(QLatin1String("postgresql://")) || dataPath.startsWith(QLatin1String("postgres://"))
               ? al3::Engine::Postgres
               : al3::Engine::Sqlite;
}

} // namespace

int runAssignAuto(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QString dataPath;
    int userId = 0;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // ok starts true so --data passes; a --user value that is not an integer, or any other
        // word, makes ok false and ends the run with status 2.
        bool ok = true;
        if (arg == QLatin1String("--data") && i + 1 < args.size())
            dataPath = args.at(++i);
        else if (arg == QLatin1String("--user") && i + 1 < args.size())
            userId = args.at(++i).toInt(&ok);
        else
            ok = false;
        if (!ok) {
            err << "al3admin assign-auto: unexpected argument " << arg << "\n" << AssignAutoUsage;
            return 2;
        }
    }
    if (dataPath.isEmpty()) {
        err << "al3admin assign-auto: --data is required\n" << AssignAutoUsage;
        return 2;
    }

    try {
        const auto connection = al3::Connection::open(dataPath, engineOf(dataPath));
        al3::checkOwnStructures(*connection);
        al3::LiveTable settings(*connection, QStringLiteral("al3data/al3settings.adt"));
        settings.open();
        const bool directoryRights = settings.value(QStringLiteral("use_directory_rights")).toBool();
        const bool carrierRights = settings.value(QStringLiteral("use_carrier_rights")).toBool();
        // The settings table is closed once the two switches are read, before the assignment pass
        // uses the same connection.
        settings.close();

        al3::NullProgress progress;
        const al3::AutoUpdateResult result =
            al3::autoUpdateKnownPolicies(*connection, progress, userId, directoryRights, carrierRights);
        for (const al3::AutoAssignment &a : result.assigned) {
            out << "transaction " << a.transactionId << " (policy " << a.policyNumber.trimmed() << "): ";
            // A policy id of -1 is reported as every KAV policy carrying this AL3 number, rather
            // than as one policy and client.
            if (a.policyId == -1)
                out << "every KAV policy with this AL3 number\n";
            else
                out << "KAV policy " << a.policyId << " of client " << a.clientId << "\n";
        }
        al3::Query query(*connection);
        out << "assigned " << result.assigned.size() << " of " << result.candidates << " candidate transactions; "
            << al3::countUnassignedTransactions(query) << " left unassigned\n";
    } catch (const al3::DatabaseError &e) {
        err << "al3admin assign-auto: " << e.message() << "\n";
        return 1;
    }
    return 0;
}
