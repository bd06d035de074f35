#pragma once

#include "store/SqlDialect.h"

#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <map>
#include <memory>

struct sqlite3;

namespace al3 {

class RecordLocks;

// One connection to the agency's database, on either engine.
//   Sqlite:   dataPath is a folder holding kav3.sqlite (the host tables) and
//             al3data/al3data.sqlite (our own tables), attached as "al3data".
//   Postgres: dataPath is a libpq URI postgresql://host:port/dbname[?params];
//             the host tables live in public, our own tables in schema al3data.
//             A password in the URI is refused: libpq's password file supplies it.
class Connection {
public:
    // Throws DatabaseError when the connection cannot be made.
    static std::unique_ptr<Connection> open(const QString &dataPath, Engine engine, int compression = 3);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    Engine engine() const { return engine_; }
    const QString &dataPath() const { return dataPath_; }
    int compression() const { return compression_; }
    QSqlDatabase database() const;
    QString translate(const QString &statement) const { return translateSql(statement, engine_); }

    // Runs a statement of the program's dialect; throws DatabaseError.
    void execute(const QString &statement);
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString &statement);

    // The database server's current date and time ("today" of the system).
    QDateTime serverNow();

    // Explicit transactions. Prefer the Transaction guard. A begin inside an
    // open transaction starts a savepoint: its commit keeps its work for the
    // outer transaction to commit, its rollback undoes only its own work. So
    // work that commits in parts on its own becomes all or nothing when the
    // caller opens a transaction around it.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return depth_ > 0; }
    int transactionDepth() const { return depth_; }
    // Changes whenever a transaction or savepoint begins, the transaction
    // commits or anything is rolled back: what was locked under one value is
    // still locked as long as it is unchanged.
    quint64 transactionSerial() const { return serial_; }

    RecordLocks &locks();
    // A text naming this connection among all workstations (host, process, instance).
    const QString &ownerId() const { return ownerId_; }

    // The engine's own handle, for the few hot paths where Qt's per-statement cost matters.
    sqlite3 *sqliteHandle() const;
    // The statements that set up every SQLite connection (journal, durability,
    // cache, checkpoints); measurements of the engine use the same.
    static QStringList sqliteSettings();
    // Throws DatabaseError when a local-engine data folder lies on a network
    // file system (see networkFileSystemOf).
    static void refuseNetworkFolder(const QString &dataPath);

    // A slot for an object that lives as long as the connection, such as the
    // statements a hot path prepares once; emptied before the connection closes.
    std::shared_ptr<void> &attachment(const QByteArray &key) { return attachments_[key]; }

private:
    Connection(const QString &dataPath, Engine engine, int compression);
    void connectSqlite();
    void connectPostgres();

    QString name_;
    QString dataPath_;
    Engine engine_;
    int compression_;
    int depth_ = 0;
    quint64 serial_ = 0;
    QString ownerId_;
    std::unique_ptr<RecordLocks> locks_;
    std::map<QByteArray, std::shared_ptr<void>> attachments_;
};

// Begins a transaction; rolls it back on destruction unless commit() was called.
class Transaction {
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    void commit();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    Connection &connection_;
    bool done_ = false;
};

} // namespace al3
