/*
 * Creates the program's schema in a SQLite or PostgreSQL database and checks which of its tables
 * are present. createDatabase makes the SQLite files when needed and opens a connection. When
 * asked for an empty database it refuses one that already has tables. Then, inside one
 * transaction, it removes duplicate rights and code translations (beside an agency's tables) and
 * runs every schema statement. tableExists asks the engine's own catalogue and is shared by
 * existingTables and the checks of the program's own structures.
 */
#include "store/DatabaseCreator.h"

#include "store/Connection.h"
#include "store/DatabaseError.h"
#include "store/PreparedStatement.h"
#include "store/Query.h"
#include "store/Schema.h"
#include "store/SqlLiterals.h"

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
    // The network-folder check runs before any folder or file is made.
    Connection::refuseNetworkFolder(dataPath);
    QDir folder(dataPath);
    if (!folder.mkpath(QStringLiteral("al3data")))
        throw DatabaseError(
            QStringLiteral("Cannot create the data folder %1.").arg(QDir::toNativeSeparators(dataPath)));
    for (const QString &file :
         {folder.filePath(QStringLiteral("kav3.sqlite")), folder.filePath(QStringLiteral("al3data/al3data.sqlite"))}) {
        if (QFile::exists(file))
            continue;
        // A unique connection name keeps this temporary connection apart from any other connection
        // the program has open.
        const QString name = QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(file);
            if (!db.open())
                throw DatabaseError(db.lastError().text());
            // Each new file is put in WAL journal mode when it is created.
            QSqlQuery(db).exec(QStringLiteral("pragma journal_mode=wal"));
            db.close();
        }
        // The inner scope ends the QSqlDatabase handle before removeDatabase, which Qt expects to
        // find no handle still in use.
        QSqlDatabase::removeDatabase(name);
    }
}

// Whether a table exists; own tables live in al3data, the host's beside it.
bool tableExists(Connection &c, bool own, const QString &name)
{
    QString sql;
    // On PostgreSQL own tables are in schema al3data and host tables in public; on SQLite they are
    // in the attached al3data database or in main.
    if (c.engine() == Engine::Postgres)
        sql = QStringLiteral("select count(*) from information_schema.tables where table_schema = %1 and "
                             "table_name = %2")
                  .arg(quoteSql(own ? QStringLiteral("al3data") : QStringLiteral("public")), quoteSql(name));
    else
        sql = QStringLiteral("select count(*) from %1.sqlite_master where type = 'table' and name = %2")
                  .arg(own ? QStringLiteral("al3data") : QStringLiteral("main"), quoteSql(name));
    return c.scalar(sql).toInt() > 0;
}

QStringList existing(Connection &c)
{
    QStringList found;
    for (const auto &t : schema()) {
        if (tableExists(c, t.own, t.name))
            found << t.sqlName();
    }
    return found;
}

// Rights stored more than once, from before a right was unique: each keeps its
// lowest id, the other copies go, so that the unique index can be made. Returns
// a line per right that had copies.
QStringList removeDuplicateRights(Connection &c)
{
    if (!tableExists(c, true, QStringLiteral("al3rights")))
        return {};
    QStringList notes;
    Query q(c);
    // This query only gathers the notes: one row per user, link type and link that is stored more
    // than once.
    q.open(QStringLiteral("select user_id, link_type, link_id, count(*) as copies from al3data\\al3rights group by "
                          "user_id, link_type, link_id having count(*) > 1 order by user_id, link_type, link_id"));
    for (; !q.eof(); q.next())
        notes << QStringLiteral("User %1 had the %2 right %3 %4 times; one is kept.")
                     .arg(q.value(QStringLiteral("user_id")).toString(),
                          q.integer(QStringLiteral("link_type")) == 0 ? QStringLiteral("carrier umbrella")
                                                                      : QStringLiteral("download path"),
                          q.value(QStringLiteral("link_id")).toString(), q.value(QStringLiteral("copies")).toString());
    q.close();
    // A row goes when another row with the same three values has a lower id, so ids 4, 9 and 12 of
    // one right leave only 4.
    if (!notes.isEmpty())
        c.execute(QStringLiteral("delete from al3data\\al3rights where exists (select 1 from al3data\\al3rights k "
                                 "where k.user_id=al3rights.user_id and k.link_type=al3rights.link_type and "
                                 "k.link_id=al3rights.link_id and k.id<al3rights.id)"));
    return notes;
}

// Code translations stored more than once, alike in every column: one of
// each is kept so that the unique index can be made. Returns a line when any went.
QStringList removeDuplicateTranslations(Connection &c)
{
    if (!tableExists(c, true, QStringLiteral("al3codedefs")))
        return {};
    // Rows have no key of their own: the engine's row address tells copies apart.
    const QString row = c.engine() == Engine::Postgres ? QStringLiteral("ctid") : QStringLiteral("rowid");
    PreparedStatement remove(
        c, QStringLiteral("delete from al3data\\al3codedefs where exists (select 1 from al3data\\al3codedefs k where "
                          "k.naic_code=al3codedefs.naic_code and k.al3_code=al3codedefs.al3_code and "
                          "k.carrier_code=al3codedefs.carrier_code and k.%1<al3codedefs.%1)")
               .arg(row));
    remove.run();
    const int removed = remove.rowsAffected();
    // A count of zero or below, including an unknown count, gives no note.
    if (removed <= 0)
        return {};
    return {
        QStringLiteral("%1 code translation(s) stored more than once were removed; one of each is kept.").arg(removed)};
}

} // namespace

QStringList existingTables(const QString &dataPath, Engine engine)
{
    // Without the main SQLite file there can be no tables, so no connection is opened.
    if (engine == Engine::Sqlite && !QFile::exists(QDir(dataPath).filePath(QStringLiteral("kav3.sqlite"))))
        return {};
    auto c = Connection::open(dataPath, engine);
    return existing(*c);
}

QStringList createDatabase(const QString &dataPath, Engine engine, SchemaMode mode)
{
    if (engine == Engine::Sqlite)
        ensureSqliteFiles(dataPath);
    auto c = Connection::open(dataPath, engine);
    // The emptiness check runs before the transaction and changes nothing when it refuses.
    if (mode == SchemaMode::EmptyDatabase) {
        const QStringList found = existing(*c);
        if (!found.isEmpty())
            throw DatabaseError(QStringLiteral("The database already has tables (%1); nothing was changed. For an "
                                               "agency database, run \"al3admin init-db --existing\".")
                                    .arg(found.join(QStringLiteral(", "))));
    }
    Transaction tx(*c);
    QStringList notes;
    // Cleaning comes before the schema statements so that the unique indexes they make find no
    // copies; the notes are returned only after the commit.
    if (mode == SchemaMode::BesideExisting)
        notes = removeDuplicateRights(*c) + removeDuplicateTranslations(*c);
    for (const QString &statement : createSchemaStatements(engine, mode))
        c->execute(statement);
    tx.commit();
    return notes;
}

QStringList missingOwnStructures(Connection &connection)
{
    QStringList missing;
    for (const QString &name : ownStructureNames(connection.engine())) {
        const bool own = name.startsWith(QLatin1String("al3data."));
        // Names with the al3data. prefix are looked up in the program's own schema without their
        // eight prefix characters, so al3data.al3rights is checked as al3rights.
        if (!tableExists(connection, own, own ? name.mid(8) : name))
            missing << name;
    }
    return missing;
}

void checkOwnStructures(Connection &connection)
{
    const QStringList missing = missingOwnStructures(connection);
    if (!missing.isEmpty())
        throw DatabaseError(QStringLiteral("The database lacks the program's own tables (%1). Create them beside "
                                           "the agency's tables with \"al3admin init-db --existing --data <the same "
                                           "data path>\"; it changes no row of the agency's own.")
                                .arg(missing.join(QStringLiteral(", "))));
}

} // namespace al3
