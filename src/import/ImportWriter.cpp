#include "import/ImportWriter.h"

#include "import/PolicyNumbers.h"
#include "store/Connection.h"
#include "store/DatabaseError.h"
#include "store/PostgresImportStore.h"
#include "store/Query.h"
#include "store/RecordLocks.h"
#include "store/SqliteImportStore.h"

#include <QElapsedTimer>
#include <QThread>

#include <optional>
#include <tuple>

namespace al3 {

namespace {

const QString CounterTable = QStringLiteral("al3settings");
const QString CounterKey = QStringLiteral("1");

// Releases the counters' lock after the batch's transaction has ended.
class CounterLock {
public:
    explicit CounterLock(Connection &connection) : connection_(connection) {}
    ~CounterLock()
    {
        try {
            connection_.locks().unlock(CounterTable, CounterKey);
        } catch (const DatabaseError &) {
            // The connection is failing; the server or the lease frees the lock.
        }
    }
    CounterLock(const CounterLock &) = delete;
    CounterLock &operator=(const CounterLock &) = delete;

private:
    Connection &connection_;
};

// The order markCurrentTransaction chooses by: transaction date, effective
// date, transaction number (a missing date counts as the earliest).
auto newness(const QDate &transactionDate, const QDate &effectiveDate, int transactionId)
{
    return std::make_tuple(transactionDate.isValid() ? transactionDate.toJulianDay() : qint64(-1),
                           effectiveDate.isValid() ? effectiveDate.toJulianDay() : qint64(-1), transactionId);
}

} // namespace

ImportWriter::ImportWriter(Connection &connection) : connection_(connection)
{
    if (connection.engine() == Engine::Sqlite) {
        auto local = std::make_unique<SqliteImportStore>(connection);
        sqlite_ = local.get();
        store_ = std::move(local);
    } else {
        store_ = std::make_unique<PostgresImportStore>(connection);
    }
}

ImportWriter::~ImportWriter() = default;

void ImportWriter::lockCounters()
{
    QElapsedTimer waited;
    waited.start();
    while (connection_.locks().tryLock(CounterTable, CounterKey) == LockResult::HeldByOther) {
        if (waited.elapsed() > LockWaitMilliseconds)
            throw LockTimeout(QStringLiteral("The transaction and group counters stayed locked by another user "
                                             "for %1 seconds; the import stopped. Try again later.")
                                  .arg(LockWaitMilliseconds / 1000));
        QThread::msleep(5);
    }
}

std::unique_ptr<Transaction> ImportWriter::beginLocked(bool &lockRowTaken)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        auto transaction = std::make_unique<Transaction>(connection_);
        // With no lock row at all nobody holds the counters, and nobody can
        // take them before this transaction ends, since it holds the write
        // lock: a lock row of our own would be written and removed unseen.
        lockRowTaken = false;
        if (!connection_.locks().holds(CounterTable, CounterKey) && sqlite_->noRecordLocks())
            return transaction;
        lockRowTaken = true;
        if (connection_.locks().tryLock(CounterTable, CounterKey) == LockResult::Acquired)
            return transaction;
        // Give the write lock back so the holder can finish, then try again.
        transaction.reset();
        if (waited.elapsed() > LockWaitMilliseconds)
            throw LockTimeout(QStringLiteral("The transaction and group counters stayed locked by another user "
                                             "for %1 seconds; the import stopped. Try again later.")
                                  .arg(LockWaitMilliseconds / 1000));
        QThread::msleep(5);
    }
}

void ImportWriter::write(ImportBatch &batch, bool keep)
{
    if (batch.isEmpty())
        return;
    // PostgreSQL: the advisory lock is taken before the transaction and given
    // back after it. SQLite: the lock is checked, and if need be its row
    // written and removed, inside the transaction, whose write lock keeps
    // every other writer out meanwhile; that saves two commits per batch.
    const bool local = connection_.engine() == Engine::Sqlite;
    std::optional<CounterLock> serverLock;
    if (!local) {
        lockCounters();
        serverLock.emplace(connection_);
    }
    bool lockRowTaken = false;
    std::unique_ptr<Transaction> transaction =
        local ? beginLocked(lockRowTaken) : std::make_unique<Transaction>(connection_);
    std::optional<CounterLock> localLock;
    if (lockRowTaken)
        localLock.emplace(connection_);

    int transactionId = 0;
    int groupId = 0;
    if (!readCounters(transactionId, groupId))
        throw DatabaseError(QStringLiteral("The settings row with the transaction and group counters is missing."));

    for (auto &t : batch.transactions)
        t.transactionId = ++transactionId;
    for (auto &g : batch.groups) {
        g.groupId = ++groupId;
        g.transactionId = batch.transactions.at(g.transactionIndex).transactionId;
    }
    reconcileFormats(batch);
    resolveCurrent(batch);
    store_->insertTransactions(batch.transactions);
    store_->insertGroups(batch.groups);
    if (sqlite_)
        sqlite_->writeCounters(transactionId, groupId);
    else
        connection_.execute(QStringLiteral("update al3data\\al3settings set transaction_id = %1, group_id = %2")
                                .arg(transactionId)
                                .arg(groupId));
    if (!keep)
        return;
    if (lockRowTaken)
        connection_.locks().unlock(CounterTable, CounterKey);
    transaction->commit();
}

bool ImportWriter::readCounters(int &transactionId, int &groupId)
{
    if (sqlite_)
        return sqlite_->readCounters(transactionId, groupId);
    Query counters(connection_);
    counters.open(QStringLiteral("select transaction_id, group_id from al3data\\al3settings"));
    if (counters.eof())
        return false;
    transactionId = counters.integer(QStringLiteral("transaction_id"));
    groupId = counters.integer(QStringLiteral("group_id"));
    return true;
}

void ImportWriter::reconcileFormats(ImportBatch &batch)
{
    // A carrier re-formatted since its format was read: its numbers are made
    // again with the format now saved, so no number of the old format is
    // stored after the re-format.
    for (auto it = batch.formats.begin(); it != batch.formats.end(); ++it) {
        const CompanyPolicyFormat now = store_->policyFormatForWrite(it.key());
        if (now.sameNumbers(it.value()))
            continue;
        it.value() = now;
        for (auto &t : batch.transactions) {
            if (!t.hasPolicy || t.naic != it.key())
                continue;
            t.policyNumber = applyPolicyMask(t.policyNumberRaw, now.basePolicyMask, now.removeLast);
            t.policyNumberMasked = applyPolicyMask(t.policyNumberRaw, now.policyMask, now.removeLast);
            batch.marks.insert(t.policyNumber, t.naic);
        }
    }
}

void ImportWriter::resolveCurrent(ImportBatch &batch)
{
    if (batch.marks.isEmpty())
        return;
    const QStringList numbers = batch.marks.keys();
    const std::vector<ImportRowStore::PolicyRow> stored = store_->policyRows(numbers);
    QHash<QString, QList<const ImportRowStore::PolicyRow *>> storedByNumber;
    for (const auto &row : stored)
        storedByNumber[row.policyNumber].append(&row);
    QHash<QString, QList<ImportBatch::Transaction *>> batchByNumber;
    for (auto &t : batch.transactions) {
        t.current = false;
        if (t.hasPolicy && batch.marks.contains(t.policyNumber))
            batchByNumber[t.policyNumber].append(&t);
    }

    QList<int> clear;
    QList<int> set;
    for (auto mark = batch.marks.cbegin(); mark != batch.marks.cend(); ++mark) {
        const QString &naic = mark.value();
        const auto storedRows = storedByNumber.value(mark.key());
        const auto batchRows = batchByNumber.value(mark.key());
        int chosen = 0;
        auto best = newness({}, {}, 0);
        for (const auto *row : storedRows) {
            const auto key = newness(row->transactionDate, row->effectiveDate, row->transactionId);
            if (row->naic == naic && (chosen == 0 || key > best)) {
                chosen = row->transactionId;
                best = key;
            }
        }
        for (const auto *t : batchRows) {
            const auto key = newness(t->transactionDate, t->effectiveDate, t->transactionId);
            if (t->naic == naic && (chosen == 0 || key > best)) {
                chosen = t->transactionId;
                best = key;
            }
        }
        for (const auto *row : storedRows) {
            if (row->current && row->transactionId != chosen)
                clear.append(row->transactionId);
            else if (!row->current && row->transactionId == chosen)
                set.append(row->transactionId);
        }
        for (auto *t : batchRows)
            t->current = t->transactionId == chosen;
    }
    if (!clear.isEmpty())
        store_->setCurrent(clear, false);
    if (!set.isEmpty())
        store_->setCurrent(set, true);
}

} // namespace al3
