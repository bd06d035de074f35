/*
 * Opens one named Qt SQL connection to either the SQLite files or a PostgreSQL server and keeps
 * nested transactions on it. open builds the object, connects for its engine and only then creates
 * the RecordLocks that use it. The destructor drops the attachments and the locks before it closes
 * and removes the Qt connection. execute and scalar pass every statement through translate, so
 * callers write a single dialect. begin, commit and rollback keep a depth counter mapped onto
 * savepoints and a serial that changes with each of them; Transaction is the guard that pairs
 * begin with commit or rollback.
 */
#include "store/Connection.h"

#include "store/DatabaseError.h"
#include "store/NetworkFolder.h"
#include "store/RecordLocks.h"
#include "store/SqlLiterals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <sqlite3.h>

namespace al3 {

namespace {

// Never returns empty, so every DatabaseError built from it carries a message.
QString engineError(const QSqlError &e)
{
    QString text = e.text().trimmed();
    return text.isEmpty() ? QStringLiteral("Unknown database error.") : text;
}

} // namespace

// The name built from a uuid keeps each Connection's Qt connection apart, even when one process
// holds several.
Connection::Connection(const QString &dataPath, Engine engine, int compression)
    : name_(QStringLiteral("al3-") + QUuid::createUuid().toString(QUuid::WithoutBraces)), dataPath_(dataPath),
      engine_(engine), compression_(compression)
{
    // Host name, process id and the last 12 characters of the name, such as
    // host/4120/abcdef012345.
    ownerId_ = QStringLiteral("%1/%2/%3")
                   .arg(QSysInfo::machineHostName())
                   .arg(QCoreApplication::applicationPid())
                   .arg(name_.right(12));
}

std::unique_ptr<Connection> Connection::open(const QString &dataPath, Engine engine, int compression)
{
    std::unique_ptr<Connection> c(new Connection(dataPath, engine, compression));
    if (engine == Engine::Postgres)
        c->connectPostgres();
    else
        c->connectSqlite();
    // The locks are created only after connecting, because they work through this connection.
    c->locks_ = std::make_unique<RecordLocks>(*c);
    return c;
}

Connection::~Connection()
{
    // Attachments and locks are released first, while the database is still open.
    attachments_.clear();
    locks_.reset();
    {
        // The handle is scoped so it is gone before removeDatabase, which Qt warns about when a
        // handle to the connection is still held.
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

QSqlDatabase Connection::database() const
{
    return QSqlDatabase::database(name_, false);
}

void Connection::refuseNetworkFolder(const QString &dataPath)
{
    const QString kind = networkFileSystemOf(dataPath);
    if (!kind.isEmpty())
        throw DatabaseError(
            QStringLiteral("The data folder %1 is on a network file system (%2). The local database serves one "
                           "computer only: on a shared folder, workstations would damage it. For several "
                           "workstations, use a PostgreSQL server.")
                .arg(QDir::toNativeSeparators(dataPath), kind));
}

void Connection::connectSqlite()
{
    refuseNetworkFolder(dataPath_);
    const QDir folder(dataPath_);
    const QString mainFile = folder.filePath(QStringLiteral("kav3.sqlite"));
    const QString ownFile = folder.filePath(QStringLiteral("al3data/al3data.sqlite"));
    // Both files must already exist, because the QSQLITE driver would otherwise create an empty
    // main file.
    if (!QFileInfo::exists(mainFile) || !QFileInfo::exists(ownFile))
        throw DatabaseError(QStringLiteral("No database found in %1 (expected kav3.sqlite and al3data/al3data.sqlite).")
                                .arg(QDir::toNativeSeparators(dataPath_)));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    db.setDatabaseName(mainFile);
    // A locked database is waited on for up to 10 seconds before a statement fails.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open())
        throw DatabaseError(engineError(db.lastError()));
    execute(QStringLiteral("attach database %1 as al3data").arg(quoteSql(ownFile)));
    for (const QString &setting : sqliteSettings()) {
        QSqlQuery q(db);
        q.exec(setting);
    }
}

QStringList Connection::sqliteSettings()
{
    QStringList settings;
    for (const char *schema : {"main", "al3data"}) {
        const QString s = QLatin1String(schema);
        // Set per schema because each attached file keeps its own journal.
        settings << QStringLiteral("pragma %1.journal_mode=wal").arg(s)
                 << QStringLiteral("pragma %1.synchronous=normal").arg(s);
    }
    // The import writes its own tables file by file, one commit each: a larger
    // cache keeps their index pages in memory between files, and a checkpoint
    // every 8,192 pages (32 MB of log) instead of 1,000 copies each index
    // page back once for many files rather than a few times a file.
    settings << QStringLiteral("pragma al3data.cache_size=-16384") // 16 MB
             << QStringLiteral("pragma wal_autocheckpoint=8192");
    return settings;
}

void Connection::connectPostgres()
{
    // StrictMode rejects a malformed address rather than repairing it.
    const QUrl url(dataPath_, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("postgresql") && url.scheme() != QLatin1String("postgres")))
        throw DatabaseError(QStringLiteral("The data path is not a PostgreSQL address of the form "
                                           "postgresql://host:port/database."));
    if (!url.password().isEmpty())
        throw DatabaseError(QStringLiteral("The data path must not carry a password. Put it in the PostgreSQL "
                                           "password file (.pgpass) or the PGPASSWORD environment variable."));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
    if (!url.host().isEmpty())
        db.setHostName(url.host());
    if (url.port() > 0)
        db.setPort(url.port());
    // The leading slash of the path is dropped, so /agency names database agency.
    db.setDatabaseName(url.path().mid(1));
    if (!url.userName().isEmpty())
        db.setUserName(url.userName());
    QStringList options;
    for (const auto &item : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        // An option name may use only lowercase letters and underscores, and password is refused
        // here as it is in the address.
        static const QRegularExpression safeName(QStringLiteral("^[a-z_]+$"));
        if (!safeName.match(item.first).hasMatch() || item.first == QLatin1String("password"))
            throw DatabaseError(QStringLiteral("Unsupported option in the data path: %1").arg(item.first));
        QString v = item.second;
        // The options are joined with semicolons, so semicolons are removed and backslashes
        // doubled: a value a;b\c is passed as ab\\c.
        v.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char(';'), QString());
        options << item.first + QLatin1Char('=') + v;
    }
    if (!options.isEmpty())
        db.setConnectOptions(options.join(QLatin1Char(';')));
    if (!db.open())
        throw DatabaseError(engineError(db.lastError()));
    QSqlQuery q(db);
    // Notices below warning are silenced; a failure of this statement is ignored.
    q.exec(QStringLiteral("set client_min_messages = warning"));
    // Quoted values are written with standard strings (a backslash is an
    // ordinary character); a server set otherwise would let a value ending in
    // a backslash out of its quotes.
    if (!q.exec(QStringLiteral("set standard_conforming_strings = on")))
        throw DatabaseError(engineError(q.lastError()));
}

void Connection::execute(const QString &statement)
{
    const QString sql = translate(statement);
    QSqlQuery q(database());
    // The error carries the statement as the caller wrote it, not the translated text.
    if (!q.exec(sql))
        throw DatabaseError(engineError(q.lastError()), statement);
}

QVariant Connection::scalar(const QString &statement)
{
    const QString sql = translate(statement);
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw DatabaseError(engineError(q.lastError()), statement);
    // Any further columns and rows are ignored.
    return q.next() ? q.value(0) : QVariant();
}

QDateTime Connection::serverNow()
{
    const QVariant v = scalar(engine_ == Engine::Postgres ? QStringLiteral("select localtimestamp::text")
                                                          : QStringLiteral("select datetime('now', 'localtime')"));
    // Both engines return a space between date and time, and PostgreSQL can add fractional
    // seconds; the space becomes T and everything from the dot on is cut, which leaves an ISO
    // form. An unreadable result falls back to this computer's clock.
    QString text = v.toString();
    text.replace(QLatin1Char(' '), QLatin1Char('T'));
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot > 0)
        text.truncate(dot);
    QDateTime now = QDateTime::fromString(text, Qt::ISODate);
    return now.isValid() ? now : QDateTime::currentDateTime();
}

void Connection::begin()
{
    // Every begin moves the serial on, nested or not, so anything locked earlier is recorded under
    // a different value.
    ++serial_;
    if (depth_ > 0) {
        // A begin at depth 1 opens al3_level_1, at depth 2 al3_level_2, and so on.
        execute(QStringLiteral("savepoint al3_level_%1").arg(depth_));
        ++depth_;
        return;
    }
    // Immediate on the local engine: take the write lock now rather than fail mid-way.
    execute(engine_ == Engine::Sqlite ? QStringLiteral("begin immediate") : QStringLiteral("begin"));
    depth_ = 1;
}

void Connection::commit()
{
    if (depth_ > 1) {
        // Releases the savepoint that the matching begin opened: at depth 2 that is al3_level_1.
        // The serial is left alone because nothing has been committed yet.
        execute(QStringLiteral("release savepoint al3_level_%1").arg(depth_ - 1));
        --depth_;
        return;
    }
    ++serial_;
    // Depth is cleared only after the commit succeeds, so a failed commit leaves the transaction
    // open for the guard's rollback.
    execute(QStringLiteral("commit"));
    depth_ = 0;
}

void Connection::rollback()
{
    ++serial_;
    if (depth_ > 1) {
        --depth_;
        // Rolling back to a savepoint keeps it open, so it is released as well, which returns the
        // outer transaction to where it stood before that begin.
        execute(QStringLiteral("rollback to savepoint al3_level_%1").arg(depth_));
        execute(QStringLiteral("release savepoint al3_level_%1").arg(depth_));
        return;
    }
    // Depth is cleared before the statement runs, so even when the rollback throws the connection
    // no longer counts as in a transaction.
    depth_ = 0;
    execute(QStringLiteral("rollback"));
}

RecordLocks &Connection::locks()
{
    return *locks_;
}

sqlite3 *Connection::sqliteHandle() const
{
    if (engine_ != Engine::Sqlite)
        return nullptr;
    const QVariant handle = database().driver()->handle();
    // The driver's handle comes back as a QVariant; it is used as sqlite3* only when its type name
    // says it is one.
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3 *const *>(handle.data());
    return nullptr;
}

Transaction::Transaction(Connection &connection) : connection_(connection)
{
    connection_.begin();
}

Transaction::~Transaction()
{
    if (!done_) {
        try {
            // Errors are swallowed because this runs in a destructor, often while another
            // exception is unwinding.
            connection_.rollback();
        } catch (const DatabaseError &) {
        }
    }
}

void Transaction::commit()
{
    connection_.commit();
    // Set only after commit returns, so a commit that throws is still rolled back by the
    // destructor.
    done_ = true;
}

} // namespace al3
