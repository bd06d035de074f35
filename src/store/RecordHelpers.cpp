/*
 * Wraps live-table record operations and counter reservations so that a DatabaseError becomes a
 * shown message and a true result. guarded runs the operation and returns true only when it caught
 * a DatabaseError, after showing the message and the engine text; other exceptions pass through.
 * The counter helpers reserve one value through CounterReservation and commit their own
 * transaction only when the caller had none open.
 */
#include "store/RecordHelpers.h"

#include "base/Prompt.h"
#include "store/Connection.h"
#include "store/CounterReservation.h"
#include "store/DatabaseError.h"
#include "store/LiveTable.h"
#include "store/RecordLocks.h"

namespace al3 {

namespace {

template <typename Operation> bool guarded(const QString &message, Prompt &prompt, Operation operation)
{
    try {
        operation();
        return false;
    } catch (const DatabaseError &e) {
        prompt.error(message + QLatin1Char('\n') + e.engineText());
        return true;
    }
}

} // namespace

bool postRecord(const QString &label, LiveTable &table, Prompt &prompt)
{
    return guarded(QStringLiteral("Error posting to ") + label + QStringLiteral(" database."), prompt,
                   [&] { table.post(); });
}

bool appendRecord(const QString &label, LiveTable &table, Prompt &prompt)
{
    return guarded(QStringLiteral("Error appending to ") + label + QStringLiteral(" database."), prompt,
                   [&] { table.append(); });
}

bool cancelRecord(const QString &label, LiveTable &table, Prompt &prompt)
{
    return guarded(QStringLiteral("Error canceling ") + label + QStringLiteral(" database."), prompt,
                   [&] { table.cancel(); });
}

bool editRecord(const QString &label, LiveTable &table, Prompt &prompt)
{
    const QString message = QStringLiteral("Error editing ") + label + QStringLiteral(" database.");
    // Starts as Acquired so that only a lock reported as held by another user stops the edit
    // below.
    LockResult lock = LockResult::Acquired;
    if (guarded(message, prompt, [&] {
            // Any pending change, meaning a mode other than Browse, is posted before the current
            // row is locked.
            if (table.mode() != LiveTable::Mode::Browse)
                table.post();
            lock = table.lockCurrent();
        }))
        return true;
    // Being locked out is shown as a warning, not an error, yet still counts as a failure.
    if (lock == LockResult::HeldByOther) {
        prompt.warn(QStringLiteral("Record is currently locked by another user."));
        return true;
    }
    return guarded(message, prompt, [&] { table.edit(); });
}

int nextCounter(Connection &connection, const QString &column, const QString &table, Prompt &prompt)
{
    CounterReservation counter(connection, table, {column});
    try {
        // Inside the caller's transaction the reservation joins it, and committing is left to the
        // caller.
        if (connection.inTransaction()) {
            const auto first = counter.tryReserve({1});
            return first ? first->front() : -1;
        }
        Transaction transaction(connection);
        const auto first = counter.tryReserve({1});
        // An empty result means another workstation holds the counters; -1 is returned with no
        // message.
        if (!first)
            return -1;
        transaction.commit();
        return first->front();
    } catch (const CounterReservation::LockFailed &e) {
        prompt.error(QStringLiteral("Error locking Data table.") + QLatin1Char('\n') + e.engineText());
        return -1;
    }
}

int nextCounterWait(Connection &connection, const QString &table, const QString &column, Prompt &prompt,
                    int limitMilliseconds)
{
    Q_UNUSED(prompt);
    CounterReservation counter(connection, table, {column});
    try {
        CounterReservation::Reserved reserved = counter.reserve({1}, limitMilliseconds);
        // When reserve hands back a transaction, it is committed here before the value is
        // returned.
        if (reserved.transaction)
            reserved.transaction->commit();
        return reserved.first.front();
    } catch (const CounterReservation::Timeout &) {
        // The limit is shown in whole seconds: 30000 milliseconds reads as 30, and 1500 as 1.
        throw DatabaseError(QStringLiteral("The %1 counter stayed locked by another user for %2 seconds; "
                                           "nothing was numbered. Try again later.")
                                .arg(column)
                                .arg(limitMilliseconds / 1000));
    }
}

} // namespace al3
