/*
 * Sets up an empty database with the full schema for one measurement and removes it afterwards. An
 * empty server URI means an SQLite file in a temporary folder; otherwise the named database is
 * recreated on the PostgreSQL server. The file also loads sample carriers into naiccodes.
 */
#include "BenchDatabase.h"

#include "store/DatabaseCreator.h"
#include "store/DatabaseError.h"
#include "store/SqlLiterals.h"

#include <QUrl>

using al3::Connection;
using al3::Engine;

BenchDatabase::BenchDatabase(const QString &serverUri, const QString &databaseName)
    : serverUri_(serverUri), name_(databaseName)
{
    if (serverUri_.isEmpty()) {
        // The SQLite file lives inside folder_, and the QTemporaryDir deletes it on destruction.
        path_ = folder_.filePath(QStringLiteral("Data"));
        al3::createDatabase(path_, Engine::Sqlite);
        return;
    }
    {
        // The admin connection lives in its own scope, so it closes before the schema is created
        // in the new database. Dropping first clears a leftover database of the same name.
        const auto admin = Connection::open(serverUri_, Engine::Postgres);
        admin->execute(QStringLiteral("drop database if exists ") + name_);
        admin->execute(QStringLiteral("create database ") + name_);
    }
    QUrl url(serverUri_);
    // Only the URL path changes, so the host, port and credentials carry over to the new database.
    url.setPath(QLatin1Char('/') + name_);
    path_ = url.toString();
    al3::createDatabase(path_, Engine::Postgres);
}

BenchDatabase::~BenchDatabase()
{
    if (serverUri_.isEmpty())
        return;
    // Any DatabaseError is swallowed, because an exception leaving a destructor would terminate
    // the program.
    try {
        const auto admin = Connection::open(serverUri_, Engine::Postgres);
        admin->execute(QStringLiteral("drop database if exists ") + name_);
    } catch (const al3::DatabaseError &) {
    }
}

void addSampleCarriers(Connection &connection, const QList<al3::SampleCarrier> &carriers)
{
    // Runs one insert per carrier, with the carrier's name filling both company-name columns.
    for (const auto &carrier : carriers)
        connection.execute(
            QStringLiteral("insert into naiccodes (naic_code, al3_company_name, kav_company_name, policy_mask, "
                           "base_policy_mask, remove_last) values (%1, %2, %2, %3, %4, %5)")
                .arg(al3::quoteSql(carrier.naic), al3::quoteSql(carrier.name), al3::quoteSql(carrier.policyMask),
                     al3::quoteSql(carrier.basePolicyMask))
                .arg(carrier.removeLast));
}
