#pragma once

#include <QHash>
#include <QSqlQuery>
#include <QString>

#include <optional>

namespace al3 {

class Connection;

enum class LockResult { Acquired, HeldByOther };

// Record locks that belong to one connection. On PostgreSQL they are session
// advisory locks, released by the server when the connection dies. On the
// local engine they are rows of al3data.al3locks naming the owner; a row whose
// owner process is gone (same host) or that is older than the lease is stale
// and is taken over, so a crashed workstation never blocks the others for good.
class RecordLocks {
public:
    explicit RecordLocks(Connection &connection);
    ~RecordLocks();
    RecordLocks(const RecordLocks &) = delete;
    RecordLocks &operator=(const RecordLocks &) = delete;

    // Re-entrant: a lock this connection holds is granted again (and counted).
    // Throws DatabaseError on engine errors other than "held elsewhere".
    LockResult tryLock(const QString &table, const QString &key);
    void unlock(const QString &table, const QString &key);
    void releaseAll() noexcept;
    bool holds(const QString &table, const QString &key) const;

    // Seconds after which another host's lock on the local engine counts as stale.
    static void setLeaseSeconds(int seconds);
    static int leaseSeconds();

private:
    bool takeSqlite(const QString &lockKey);
    // On the server: the lock function called through a statement prepared
    // once per connection, one round trip a call instead of three.
    bool callPostgres(std::optional<QSqlQuery> &query, const char *function, const QString &table, const QString &key);
    Connection &connection_;
    QHash<QString, int> held_;
    std::optional<QSqlQuery> tryLock_;
    std::optional<QSqlQuery> unlock_;
};

} // namespace al3
