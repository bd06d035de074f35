/*
 * Builds one fresh database per test on the engine chosen by the environment and removes it
 * afterwards. On PostgreSQL a uniquely named database is created through the administrative URI,
 * and dataPath_ becomes that URI with its path replaced by the new name. On SQLite dataPath_ is a
 * Data folder inside the temporary directory. Either way createDatabase makes the tables before
 * the test's own connection is opened, and openAnother() opens further connections from the same
 * path and engine.
 */
#include "TestDatabase.h"

#include "store/DatabaseCreator.h"
#include "store/DatabaseError.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

#include <stdexcept>

namespace al3::test {

namespace {

QString adminUri()
{
    return qEnvironmentVariable("AL3_TEST_PG_URI");
}

QString withDatabase(const QString &uri, const QString &database)
{
    QUrl url(uri);
    // Only the path changes, so user, host and port stay as the administrative URI gave them.
    url.setPath(QLatin1Char('/') + database);
    return url.toString();
}

void adminExec(const QString &sql)
{
    // Each call registers its connection under a fresh UUID name, so calls never share a registry
    // entry; the inner block ends the QSqlDatabase handle before removeDatabase, which Qt requires
    // to remove a connection without it still being in use.
    const QString name = QUuid::createUuid().toString();
    {
        const QUrl url(adminUri());
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(url.host());
        // Port 5432 is used when the URI gives none; the database name is the URI path without its
        // leading slash.
        db.setPort(url.port(5432));
        db.setUserName(url.userName());
        db.setDatabaseName(url.path().mid(1));
        if (!db.open())
            throw std::runtime_error(db.lastError().text().toStdString());
        QSqlQuery q(db);
        if (!q.exec(sql))
            throw std::runtime_error(q.lastError().text().toStdString());
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

Engine testEngine()
{
    // Any value other than exactly postgres, including an unset variable, selects SQLite.
    return qEnvironmentVariable("AL3_TEST_ENGINE") == QLatin1String("postgres") ? Engine::Postgres : Engine::Sqlite;
}

bool skipEngine(QString *why)
{
    // why is written only when the function returns true.
    if (testEngine() == Engine::Postgres && adminUri().isEmpty()) {
        *why = QStringLiteral("PostgreSQL run skipped: AL3_TEST_PG_URI is not set");
        return true;
    }
    return false;
}

TestDatabase::TestDatabase() : engine_(testEngine())
{
    if (engine_ == Engine::Postgres) {
        // The process id and the first 12 characters of a brace-less UUID keep names distinct
        // across parallel test processes and across objects in one process; the name holds only
        // letters, digits and underscores, so it goes unquoted into the SQL.
        pgDatabase_ = QStringLiteral("al3test_%1_%2")
                          .arg(QCoreApplication::applicationPid())
                          .arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
        adminExec(QStringLiteral("create database %1").arg(pgDatabase_));
        dataPath_ = withDatabase(adminUri(), pgDatabase_);
    } else {
        dataPath_ = folder_.filePath(QStringLiteral("Data"));
    }
    try {
        // A DatabaseError from creating or opening is rethrown as std::runtime_error carrying its
        // message.
        createDatabase(dataPath_, engine_);
        connection_ = Connection::open(dataPath_, engine_);
    } catch (const DatabaseError &e) {
        throw std::runtime_error(e.message().toStdString());
    }
}

TestDatabase::~TestDatabase()
{
    // The test's own connection is released before the drop; with (force) ends any other sessions
    // still on the database.
    connection_.reset();
    if (!pgDatabase_.isEmpty()) {
        try {
            // Errors from the drop are swallowed so the destructor never throws.
            adminExec(QStringLiteral("drop database if exists %1 with (force)").arg(pgDatabase_));
        } catch (const std::exception &) {
        }
    }
}

std::unique_ptr<Connection> TestDatabase::openAnother() const
{
    return Connection::open(dataPath_, engine_);
}

} // namespace al3::test
