#include "store/RecordHelpers.h"

#include "base/Prompt.h"
#include "store/Connection.h"
#include "store/DatabaseError.h"
#include "store/LiveTable.h"
#include "store/RecordLocks.h"
#include "store/Schema.h"

#include <QElapsedTimer>
#include <QThread>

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
    LockResult lock = LockResult::Acquired;
    if (guarded(message, prompt, [&] {
            if (table.mode() != LiveTable::Mode::Browse)
                table.post();
            lock = table.lockCurrent();
        }))
        return true;
    if (lock == LockResult::HeldByOther) {
        prompt.warn(QStringLiteral("Record is currently locked by another user."));
        return true;
    }
    return guarded(message, prompt, [&] { table.edit(); });
}

int nextCounter(Connection &connection, const QString &column, const QString &table, Prompt &prompt)
{
    const TableDef *def = findTable(table);
    if (!def || !def->key.isEmpty() || !def->column(column) || def->column(column)->type != ColumnType::Integer)
        throw DatabaseError(QStringLiteral("%1 is not a counter of a one-row table.").arg(column), table);
    RecordLocks &locks = connection.locks();
    try {
        if (locks.tryLock(def->name, QStringLiteral("1")) == LockResult::HeldByOther)
            return -1;
    } catch (const DatabaseError &e) {
        prompt.error(QStringLiteral("Error locking Data table.") + QLatin1Char('\n') + e.engineText());
        return -1;
    }
    int value = -1;
    try {
        const QString name = def->own ? QStringLiteral("al3data\\") + def->name : def->name;
        value = connection
                    .scalar(QStringLiteral("update %1 set \"%2\" = \"%2\" + 1 returning \"%2\"")
                                .arg(name, def->column(column)->name))
                    .toInt();
    } catch (...) {
        try {
            locks.unlock(def->name, QStringLiteral("1"));
        } catch (const DatabaseError &) {
        }
        throw;
    }
    try {
        locks.unlock(def->name, QStringLiteral("1"));
    } catch (const DatabaseError &e) {
        prompt.error(QStringLiteral("Error unlocking Data table.") + QLatin1Char('\n') + e.engineText());
    }
    return value;
}

int nextCounterWait(Connection &connection, const QString &table, const QString &column, Prompt &prompt,
                    int limitMilliseconds)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const int value = nextCounter(connection, column, table, prompt);
        if (value != -1)
            return value;
        if (waited.elapsed() > limitMilliseconds)
            throw DatabaseError(QStringLiteral("The %1 counter stayed locked by another user for %2 seconds; "
                                               "nothing was numbered. Try again later.")
                                    .arg(column)
                                    .arg(limitMilliseconds / 1000));
        QThread::msleep(5);
    }
}

} // namespace al3
