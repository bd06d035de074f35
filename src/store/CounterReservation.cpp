/*
 * Hands out blocks of consecutive numbers from integer counter columns of a one-row table. It does
 * this with one prepared update that adds each count and returns the new values. The constructor
 * checks the table and columns and prepares that update; on SQLite it also prepares a probe for
 * another connection's lock row. tryReserve needs the connection's open transaction: lock() takes
 * the counters' named lock through RecordLocks when needed, the update runs, and the lock is given
 * back. reserve() repeats tryReserve, with a fresh transaction for each attempt when none is open,
 * until it succeeds or the wait runs out.
 */
#include "store/CounterReservation.h"

#include "store/Connection.h"
#include "store/RecordLocks.h"
#include "store/Schema.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

namespace al3 {

CounterReservation::CounterReservation(Connection &connection, const QString &table, const QStringList &columns)
    : connection_(connection), columns_(int(columns.size()))
{
    const TableDef *def = findTable(table);
    // A table with an empty key is the one-row kind; an unknown table, a keyed table or an empty
    // column list is refused before anything is prepared.
    if (!def || !def->key.isEmpty() || columns.isEmpty())
        throw DatabaseError(QStringLiteral("%1 is not a one-row table with counters.").arg(table), table);
    // The lower-cased name is the key of the counters' lock and of the lock row probed in lock().
    table_ = def->name.toLower();
    QStringList sets;
    QStringList names;
    for (const QString &column : columns) {
        const ColumnDef *c = def->column(column);
        if (!c || c->type != ColumnType::Integer)
            throw DatabaseError(QStringLiteral("%1 is not a counter of a one-row table.").arg(column), table);
        // For columns a and b the statement becomes update <table> set "a" = "a" + ?, "b" = "b" +
        // ? returning "a", "b", so the placeholders and the returned values follow the order of
        // columns.
        sets << QStringLiteral("\"%1\" = \"%1\" + ?").arg(c->name);
        names << QStringLiteral("\"%1\"").arg(c->name);
    }
    statement_ = connection.translate(
        QStringLiteral("update %1 set %2 returning %3")
            .arg(def->sqlName(), sets.join(QStringLiteral(", ")), names.join(QStringLiteral(", "))));
    update_.emplace(connection.database());
    if (!update_->prepare(statement_))
        throw DatabaseError(update_->lastError().text(), statement_);
    // Only the local engine gets the probe, and lock() uses lockRow_ only on that engine.
    if (connection.engine() == Engine::Sqlite) {
        const QString check =
            QStringLiteral("select 1 from al3data.%1 where lock_key = ?").arg(QLatin1String(LockTableName));
        lockRow_.emplace(connection.database());
        if (!lockRow_->prepare(check))
            throw DatabaseError(lockRow_->lastError().text(), check);
    }
}

bool CounterReservation::lock(bool &taken)
{
    // taken tells the caller whether this call took the lock and so must give it back; it stays
    // false when the probe finds no lock row.
    taken = false;
    if (connection_.engine() == Engine::Sqlite && !connection_.locks().holds(LockName, table_)) {
        // Nobody holds the counters when there is no lock row, and nobody can
        // take them before this transaction ends, since it holds the write
        // lock: a row of our own would be written and removed unseen.
        lockRow_->addBindValue(LockName + QLatin1Char(':') + table_);
        if (!lockRow_->exec())
            throw DatabaseError(lockRow_->lastError().text(), lockRow_->lastQuery());
        const bool anyRow = lockRow_->next();
        lockRow_->finish();
        if (!anyRow)
            return true;
    }
    // Any result other than HeldByOther counts as the lock being taken by this call.
    if (connection_.locks().tryLock(LockName, table_) == LockResult::HeldByOther)
        return false;
    taken = true;
    return true;
}

std::optional<QList<int>> CounterReservation::tryReserve(const QList<int> &counts)
{
    // Both checks come before the lock, so a wrong call takes nothing.
    if (!connection_.inTransaction())
        throw DatabaseError(QStringLiteral("Counters are reserved inside a transaction."), table_);
    if (counts.size() != columns_)
        throw DatabaseError(QStringLiteral("One count is needed for each counter."), table_);
    RecordLocks &locks = connection_.locks();
    bool taken = false;
    try {
        if (!lock(taken))
            return std::nullopt;
    } catch (const DatabaseError &e) {
        // Engine errors while locking become LockFailed with the same engine text and statement,
        // so callers can tell them apart from a busy lock, which gives an empty result.
        throw LockFailed(e.engineText(), e.statement());
    }
    QList<int> first;
    try {
        // Counts are bound in the order of the constructor's columns, which matches the
        // placeholders of the set list.
        for (const int count : counts)
            update_->addBindValue(count);
        if (!update_->exec())
            throw DatabaseError(update_->lastError().text(), statement_);
        const bool row = update_->next();
        for (int i = 0; row && i < columns_; ++i)
            first << update_->value(i).toInt() - counts.at(i) + 1;
        update_->finish();
        if (!row)
            throw DatabaseError(QStringLiteral("The %1 row with the counters is missing.").arg(table_), statement_);
    } catch (...) {
        // On any failure, a lock this call took is given back before the exception is rethrown; an
        // error from the unlock itself is dropped so it cannot replace the first one.
        if (taken) {
            try {
                locks.unlock(LockName, table_);
            } catch (const DatabaseError &) {
                // The connection is failing; the transaction's end or the lease frees the lock.
            }
        }
        throw;
    }
    if (!taken)
        return first;
    // Given back inside the transaction: the updated row keeps the next
    // drawer waiting until this transaction ends, and on the local engine
    // the lock row never becomes visible to anybody.
    try {
        locks.unlock(LockName, table_);
    } catch (const DatabaseError &e) {
        throw LockFailed(e.engineText(), e.statement());
    }
    return first;
}

CounterReservation::Reserved CounterReservation::reserve(const QList<int> &counts, int waitMilliseconds)
{
    QElapsedTimer waited;
    waited.start();
    // Decided once: when the caller already has a transaction open, every attempt runs inside it
    // and no transaction is returned.
    const bool own = !connection_.inTransaction();
    for (;;) {
        Reserved reserved;
        if (own)
            reserved.transaction = std::make_unique<Transaction>(connection_);
        // On success the reservation's own transaction is handed over still open, for the caller
        // to commit.
        if (auto first = tryReserve(counts)) {
            reserved.first = *first;
            return reserved;
        }
        reserved.transaction.reset(); // lets the holder finish
        // The time is checked only after a failed attempt, so at least one attempt is always made.
        // The message shows whole seconds: 30000 shows as 30 and 500 as 0.
        if (waited.elapsed() > waitMilliseconds)
            throw Timeout(QStringLiteral("The counters of %1 stayed locked by another user for %2 seconds.")
                              .arg(table_)
                              .arg(waitMilliseconds / 1000),
                          table_);
        // A short pause between attempts, taken after the attempt's transaction has been let go.
        QThread::msleep(5);
    }
}

} // namespace al3
