/*
 * Writes one ImportBatch. It reserves a block of transaction and group ids from the shared
 * counters, numbers the rows, links each group to its transaction's id, re-masks the policy
 * numbers of companies whose format changed, and settles the current transaction of every marked
 * policy number before inserting the rows. The reservation's database transaction is committed
 * only when keep is true, so a trial write with keep false does the same work and commits nothing.
 */
#include "import/ImportWriter.h"

#include "import/PolicyNumbers.h"
#include "store/Connection.h"
#include "store/CounterReservation.h"
#include "store/ImportRowStore.h"

#include <tuple>

namespace al3 {

namespace {

// The order markCurrentTransaction chooses by: transaction date, effective
// date, transaction number (a missing date counts as the earliest).
auto newness(const QDate &transactionDate, const QDate &effectiveDate, int transactionId)
{
    // An invalid date becomes -1 so it sorts before the dates it is compared with. The transaction
    // id breaks ties.
    return std::make_tuple(transactionDate.isValid() ? transactionDate.toJulianDay() : qint64(-1),
                           effectiveDate.isValid() ? effectiveDate.toJulianDay() : qint64(-1), transactionId);
}

} // namespace

ImportWriter::ImportWriter(Connection &connection)
    : store_(ImportRowStore::create(connection)),
      counters_(std::make_unique<CounterReservation>(
          connection, QStringLiteral("al3settings"),
          QStringList{QStringLiteral("transaction_id"), QStringLiteral("group_id")}))
{
}

ImportWriter::~ImportWriter() = default;

void ImportWriter::write(ImportBatch &batch, bool keep)
{
    // An empty batch returns before any reservation, so the counters are not touched.
    if (batch.isEmpty())
        return;
    CounterReservation::Reserved reserved;
    try {
        // One reservation covers the whole batch. If it starts the ids at 500 and 9000, a batch of
        // 3 transactions and 10 groups gets 500 to 502 and 9000 to 9009.
        reserved = counters_->reserve({int(batch.transactions.size()), int(batch.groups.size())}, LockWaitMilliseconds);
    } catch (const CounterReservation::Timeout &) {
        throw LockTimeout(QStringLiteral("The transaction and group counters stayed locked by another user "
                                         "for %1 seconds; the import stopped. Try again later.")
                              .arg(LockWaitMilliseconds / 1000));
    }
    int transactionId = reserved.first.at(0);
    int groupId = reserved.first.at(1);
    for (auto &t : batch.transactions)
        t.transactionId = transactionId++;
    for (auto &g : batch.groups) {
        g.groupId = groupId++;
        // Groups point at their transaction by index in this batch, so transactions must get their
        // ids first.
        g.transactionId = batch.transactions.at(g.transactionIndex).transactionId;
    }
    // Reconciling comes first, because re-masked numbers add marks that resolveCurrent has to see.
    reconcileFormats(batch);
    resolveCurrent(batch);
    store_->insertTransactions(batch.transactions);
    store_->insertGroups(batch.groups);
    if (keep && reserved.transaction)
        reserved.transaction->commit();
}

void ImportWriter::reconcileFormats(ImportBatch &batch)
{
    // A carrier re-formatted since its format was read: its numbers are made
    // again with the format now saved, so no number of the old format is
    // stored after the re-format.
    for (auto it = batch.formats.begin(); it != batch.formats.end(); ++it) {
        const CompanyPolicyFormat now = store_->policyFormatForWrite(it.key());
        // When the saved format yields the same numbers, the batch's rows are left as built.
        if (now.sameNumbers(it.value()))
            continue;
        // The batch's format is replaced, and after the write the builder adopts it for later
        // batches.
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
    // The stored rows of all marked numbers are fetched in one call, then grouped by number
    // alongside the batch's rows.
    const QStringList numbers = batch.marks.keys();
    const std::vector<ImportRowStore::PolicyRow> stored = store_->policyRows(numbers);
    QHash<QString, QList<const ImportRowStore::PolicyRow *>> storedByNumber;
    for (const auto &row : stored)
        storedByNumber[row.policyNumber].append(&row);
    QHash<QString, QList<ImportBatch::Transaction *>> batchByNumber;
    for (auto &t : batch.transactions) {
        // Every batch row starts as not current, and only the one chosen for its number is set
        // again below.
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
        // A chosen id of 0 means nothing chosen yet. Rows of another company with the same number
        // are ignored. Example: a stored row 40 and a batch row 500 with equal dates tie, and 500
        // wins on its id.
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
        // Only stored rows whose flag changes are written, collected for two calls.
        for (const auto *row : storedRows) {
            if (row->current && row->transactionId != chosen)
                clear.append(row->transactionId);
            else if (!row->current && row->transactionId == chosen)
                set.append(row->transactionId);
        }
        // Batch rows take their flag here, and it is stored with the insert that follows.
        for (auto *t : batchRows)
            t->current = t->transactionId == chosen;
    }
    if (!clear.isEmpty())
        store_->setCurrent(clear, false);
    if (!set.isEmpty())
        store_->setCurrent(set, true);
}

} // namespace al3
