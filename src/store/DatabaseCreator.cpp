#include "store/DatabaseCreator.h"

#include "store/Connection.h"
#include "store/DatabaseError.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace al3 {

namespace {

// The local engine's files must exist before Connection will open them.
void ensureSqliteFiles(const QString &dataPath)
{
    QDir folder(dataPath);
    if (!folder.mkpath(QStringLiteral("al3data")))
        throw DatabaseError(
            QStringLiteral("Cannot create the data folder %1.").arg(QDir::toNativeSeparators(dataPath)));
    for (const QString &file :
         {folder.filePath(QStringLiteral("kav3.sqlite")), folder.filePath(QStringLiteral("al3data/al3data.sqlite"))}) {
        if (QFile::exists(file))
            continue;
        const QString name = QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(file);
            if (!db.open())
                throw DatabaseError(db.lastError().text());
            QSqlQuery(db).exec(QStringLiteral("pragma journal_mode=wal"));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

QStringList existing(Connection &c)
{
    QStringList found;
    for (const auto &t : schema()) {
        QString sql;
        if (c.engine() == Engine::Postgres)
            sql = QStringLiteral("select count(*) from information_schema.tables where table_schema = '%1' and "
                                 "table_name = '%2'")
                      .arg(t.own ? QStringLiteral("al3data") : QStringLiteral("public"), t.name);
        else
            sql = QStringLiteral("select count(*) from %1.sqlite_master where type = 'table' and name = '%2'")
                      .arg(t.own ? QStringLiteral("al3data") : QStringLiteral("main"), t.name);
        if (c.scalar(sql).toInt() > 0)
            found << t.sqlName();
    }
    return found;
}

} // namespace

QStringList existingTables(const QString &dataPath, Engine engine)
{
    if (engine == Engine::Sqlite && !QFile::exists(QDir(dataPath).filePath(QStringLiteral("kav3.sqlite"))))
        return {};
    auto c = Connection::open(dataPath, engine);
    return existing(*c);
}

void createDatabase(const QString &dataPath, Engine engine)
{
    if (engine == Engine::Sqlite)
        ensureSqliteFiles(dataPath);
    auto c = Connection::open(dataPath, engine);
    const QStringList found = existing(*c);
    if (!found.isEmpty())
        throw DatabaseError(QStringLiteral("The database already has its tables (%1); nothing was changed.")
                                .arg(found.join(QStringLiteral(", "))));
    Transaction tx(*c);
    for (const QString &statement : createSchemaStatements(engine))
        c->execute(statement);
    tx.commit();
}

} // namespace al3
