#pragma once

#include "store/DatabaseError.h"

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace al3 {

class Connection;
class Transaction;

// Draws numbers from the counter columns of a one-row table ("al3settings",
// "data"). The counters of a table have a lock of their own (LockName with the
// table's name as key), apart from the record lock of the row itself: a window
// that keeps the row in edit never holds a draw up.
//
// A reservation runs inside an open transaction of the connection: it takes
// the counters' lock, adds each count to its counter in one statement and
// gives the lock back. The updated row keeps every other drawer waiting until
// that transaction ends, so a transaction that reserves first and then reads
// and writes comes after every earlier reservation has been committed, and
// numbers of a transaction that is rolled back are given again.
class CounterReservation {
public:
    // The "table" under which RecordLocks knows the counters' locks.
    static inline const QString LockName = QStringLiteral("counters");
    // How long reserve() waits for another workstation by default.
    static constexpr int WaitMilliseconds = 30000;

    // Thrown by reserve() when another workstation keeps the counters past the wait.
    class Timeout : public DatabaseError {
    public:
        using DatabaseError::DatabaseError;
    };
    // Thrown when the counters' lock cannot be taken or given back for an
    // engine error (not because another workstation holds it).
    class LockFailed : public DatabaseError {
    public:
        using DatabaseError::DatabaseError;
    };

    // columns: integer columns of the one-row table; DatabaseError otherwise.
    CounterReservation(Connection &connection, const QString &table, const QStringList &columns);

    // Inside the connection's open transaction: the first of counts[i]
    // consecutive numbers of each column i (the counter then holds the last).
    // Empty when another workstation holds the counters: the caller ends its
    // transaction before it tries again, since on the local engine waiting
    // inside it would keep the holder from finishing.
    std::optional<QList<int>> tryReserve(const QList<int> &counts);

    struct Reserved {
        QList<int> first;
        // The transaction of the reservation, still open for the caller to
        // commit; null when the caller's own open transaction was used.
        std::unique_ptr<Transaction> transaction;
    };
    // As tryReserve, waiting up to waitMilliseconds for another workstation
    // and then throwing Timeout. Without an open transaction one is begun for
    // each attempt (and rolled back while the counters are held).
    Reserved reserve(const QList<int> &counts, int waitMilliseconds = WaitMilliseconds);

private:
    // Takes the counters' lock; false when another workstation holds it.
    bool lock(bool &taken);

    Connection &connection_;
    QString table_;
    QString statement_;
    int columns_ = 0;
    std::optional<QSqlQuery> update_;  // prepared once
    std::optional<QSqlQuery> lockRow_; // local engine: is there a lock row for the counters?
};

} // namespace al3
