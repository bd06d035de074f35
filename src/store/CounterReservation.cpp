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
    if (!def || !def->key.isEmpty() || columns.isEmpty())
        throw DatabaseError(QStringLiteral("%1 is not a one-row table with counters.").arg(table), table);
    table_ = def->name.toLower();
    QStringList sets;
    QStringList names;
    for (const QString &column : columns) {
        const ColumnDef *c = def->column(column);
        if (!c || c->type != ColumnType::Integer)
            throw DatabaseError(QStringLiteral("%1 is not a counter of a one-row table.").arg(column), table);
        sets << QStringLiteral("\"%1\" = \"%1\" + ?").arg(c->name);
        names << QStringLiteral("\"%1\"").arg(c->name);
    }
    statement_ = connection.translate(
        QStringLiteral("update %1 set %2 returning %3")
            .arg(def->sqlName(), sets.join(QStringLiteral(", ")), names.join(QStringLiteral(", "))));
}

std::optional<QList<int>> CounterReservation::tryReserve(const QList<int> &counts)
{
    if (!connection_.inTransaction())
        throw DatabaseError(QStringLiteral("Counters are reserved inside a transaction."), table_);
    if (counts.size() != columns_)
        throw DatabaseError(QStringLiteral("One count is needed for each counter."), table_);
    RecordLocks &locks = connection_.locks();
    try {
        if (locks.tryLock(LockName, table_) == LockResult::HeldByOther)
            return std::nullopt;
    } catch (const DatabaseError &e) {
        throw LockFailed(e.engineText(), e.statement());
    }
    QList<int> first;
    try {
        QSqlQuery q(connection_.database());
        if (!q.prepare(statement_))
            throw DatabaseError(q.lastError().text(), statement_);
        for (const int count : counts)
            q.addBindValue(count);
        if (!q.exec())
            throw DatabaseError(q.lastError().text(), statement_);
        if (!q.next())
            throw DatabaseError(QStringLiteral("The %1 row with the counters is missing.").arg(table_), statement_);
        for (int i = 0; i < columns_; ++i)
            first << q.value(i).toInt() - counts.at(i) + 1;
    } catch (...) {
        try {
            locks.unlock(LockName, table_);
        } catch (const DatabaseError &) {
            // The connection is failing; the transaction's end or the lease frees the lock.
        }
        throw;
    }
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
    const bool own = !connection_.inTransaction();
    for (;;) {
        Reserved reserved;
        if (own)
            reserved.transaction = std::make_unique<Transaction>(connection_);
        if (auto first = tryReserve(counts)) {
            reserved.first = *first;
            return reserved;
        }
        reserved.transaction.reset(); // lets the holder finish
        if (waited.elapsed() > waitMilliseconds)
            throw Timeout(QStringLiteral("The counters of %1 stayed locked by another user for %2 seconds.")
                              .arg(table_)
                              .arg(waitMilliseconds / 1000),
                          table_);
        QThread::msleep(5);
    }
}

} // namespace al3
