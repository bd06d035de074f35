/*
 * Keeps record locks per connection, counted so a holder can lock the same row repeatedly and only
 * the last unlock releases it. On PostgreSQL the lowercased table and the key become a session
 * advisory lock on two hashtext values. On other engines each lock is a row in a lock table, taken
 * by an insert that does nothing on conflict, and a holder that is dead on this host or past its
 * lease is taken over. releaseAll, also run by the destructor, drops every lock still held.
 */
#include "store/RecordLocks.h"

#include "store/Connection.h"
#include "store/DatabaseError.h"
#include "store/Schema.h"
#include "store/SqlLiterals.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace al3 {

namespace {

// Lease length in seconds for table-based locks, shared by all RecordLocks objects; 30 * 60 is
// 1800 seconds.
std::atomic<int> g_leaseSeconds{30 * 60};

QString lockKeyOf(const QString &table, const QString &key)
{
    return table.toLower() + QLatin1Char(':') + key;
}

bool processAlive(qint64 pid)
{
#ifdef Q_OS_UNIX
    // Signal 0 only probes the process; EPERM means it exists under another user, so it counts as
    // alive.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
#else
    Q_UNUSED(pid);
    // Without the probe every holder counts as alive, leaving the lease as the only way to take
    // over its lock.
    return true;
#endif
}

QSqlQuery run(Connection &c, const QString &sql, const QVariantList &binds = {})
{
    QSqlQuery q(c.database());
    if (!q.prepare(sql))
        throw DatabaseError(q.lastError().text(), sql);
    for (const auto &v : binds)
        q.addBindValue(v);
    if (!q.exec())
        throw DatabaseError(q.lastError().text(), sql);
    return q;
}

} // namespace

RecordLocks::RecordLocks(Connection &connection) : connection_(connection) {}

RecordLocks::~RecordLocks()
{
    releaseAll();
}

bool RecordLocks::callPostgres(std::optional<QSqlQuery> &query, const char *function, const QString &table,
                               const QString &key)
{
    const QString sql = QStringLiteral("select %1(hashtext(?), hashtext(?))").arg(QLatin1String(function));
    // The statement is prepared once for each function and kept in the caller's optional; after a
    // failed prepare the optional is emptied, so the next call prepares again.
    if (!query) {
        query.emplace(connection_.database());
        if (!query->prepare(sql)) {
            const QString why = query->lastError().text();
            query.reset();
            throw DatabaseError(why, sql);
        }
    }
    query->addBindValue(table.toLower());
    query->addBindValue(key);
    if (!query->exec())
        throw DatabaseError(query->lastError().text(), sql);
    // No row and a false value both read as false; finish frees the result so the prepared query
    // can run again.
    const bool result = query->next() && query->value(0).toBool();
    query->finish();
    return result;
}

void RecordLocks::setLeaseSeconds(int seconds)
{
    g_leaseSeconds = seconds;
}
int RecordLocks::leaseSeconds()
{
    return g_leaseSeconds;
}

bool RecordLocks::holds(const QString &table, const QString &key) const
{
    return held_.contains(lockKeyOf(table, key));
}

LockResult RecordLocks::tryLock(const QString &table, const QString &key)
{
    const QString lockKey = lockKeyOf(table, key);
    // A lock already held here is counted again without asking the server, so each nested locker
    // needs its own unlock.
    if (auto it = held_.find(lockKey); it != held_.end()) {
        ++it.value();
        return LockResult::Acquired;
    }
    bool taken = false;
    if (connection_.engine() == Engine::Postgres) {
        taken = callPostgres(tryLock_, "pg_try_advisory_lock", table, key);
    } else {
        taken = takeSqlite(lockKey);
    }
    if (!taken)
        return LockResult::HeldByOther;
    held_.insert(lockKey, 1);
    return LockResult::Acquired;
}

bool RecordLocks::takeSqlite(const QString &lockKey)
{
    const QString table = QStringLiteral("al3data.") + QLatin1String(LockTableName);
    const QString insert =
        QStringLiteral("insert into %1 (lock_key, owner, host, pid, taken_at) values (?, ?, ?, ?, ?) "
                       "on conflict (lock_key) do nothing")
            .arg(table);
    const QString host = QSysInfo::machineHostName();
    const qint64 pid = QCoreApplication::applicationPid();
    // Two attempts: after the holder's row vanishes or is removed, the insert is tried once more,
    // and if it fails again the result is false.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QSqlQuery q = run(connection_, insert, {lockKey, connection_.ownerId(), host, pid, now.toString(Qt::ISODate)});
        // One affected row means this insert made the row; zero means a row for the key already
        // exists.
        if (q.numRowsAffected() == 1)
            return true;
        QSqlQuery holder =
            run(connection_, QStringLiteral("select owner, host, pid, taken_at from %1 where lock_key = ?").arg(table),
                {lockKey});
        if (!holder.next())
            continue; // released meanwhile
        const QString owner = holder.value(0).toString();
        const bool sameHost = holder.value(1).toString() == host;
        const qint64 holderPid = holder.value(2).toLongLong();
        const QDateTime takenAt = QDateTime::fromString(holder.value(3).toString(), Qt::ISODate);
        // A holder is dead only on the same host, under another pid, and no longer running; with
        // the 1800-second lease, a row taken 1801 seconds ago is over even if its owner still
        // runs.
        const bool deadOwner = sameHost && holderPid != pid && !processAlive(holderPid);
        const bool leaseOver = !takenAt.isValid() || takenAt.secsTo(now) > g_leaseSeconds;
        if (!deadOwner && !leaseOver)
            return false;
        // Take over the stale lock, but only if it is still the row we judged.
        run(connection_, QStringLiteral("delete from %1 where lock_key = ? and owner = ?").arg(table),
            {lockKey, owner});
    }
    return false;
}

void RecordLocks::unlock(const QString &table, const QString &key)
{
    const QString lockKey = lockKeyOf(table, key);
    auto it = held_.find(lockKey);
    if (it == held_.end())
        return;
    // Only the drop to zero removes the entry and frees the lock on the server or in the table.
    if (--it.value() > 0)
        return;
    held_.erase(it);
    if (connection_.engine() == Engine::Postgres)
        callPostgres(unlock_, "pg_advisory_unlock", table, key);
    else
        run(connection_,
            QStringLiteral("delete from al3data.%1 where lock_key = ? and owner = ?").arg(QLatin1String(LockTableName)),
            {lockKey, connection_.ownerId()});
}

void RecordLocks::releaseAll() noexcept
{
    const auto keys = held_.keys();
    for (const auto &lockKey : keys) {
        const qsizetype colon = lockKey.indexOf(QLatin1Char(':'));
        // Setting the count to 1 makes the unlock below release the lock however many times it was
        // taken.
        held_[lockKey] = 1;
        try {
            unlock(lockKey.left(colon), lockKey.mid(colon + 1));
        } catch (const DatabaseError &) {
            // The connection is going away; the server or the lease frees the lock.
        }
    }
    held_.clear();
}

} // namespace al3
