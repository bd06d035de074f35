/*
 * Turns raw policy numbers into their stored matching and display forms by a per-carrier mask,
 * chooses the current transaction of a policy number, and rewrites a whole carrier's stored
 * numbers when its format changes. applyPolicyMask is the pure step that both kinds of caller
 * share. reformatCompanyDownloads reads the carrier's transaction ids through StoredPolicyNumbers
 * and works through them one slice at a time. For each slice it masks every row's raw number and
 * the host policies found from the current rows, and writes back only what differs. The set of
 * policies already rewritten is kept across all slices.
 */
#include "import/PolicyNumbers.h"

#include "base/ProgressSink.h"
#include "store/Connection.h"
#include "store/ImportRowStore.h"
#include "store/PreparedStatement.h"
#include "store/Query.h"
#include "store/SqlLiterals.h"
#include "store/StoredPolicyNumbers.h"

#include <QHash>
#include <QSet>
#include <optional>
#include <vector>

namespace al3 {

namespace {

constexpr int MaskPositions = 25;
// Transactions read, rewritten and reported at a time while re-formatting.
constexpr std::size_t ReformatSliceRows = StoredPolicyNumbers::RowsPerStatement;

} // namespace

QString applyPolicyMask(const QString &raw, const QString &mask, int removeLast)
{
    const QString digits = removeSpacesAndDashes(raw);
    QString result;
    qsizetype i = 0;
    // Capping at the mask's own length keeps at() inside the mask. The loop also ends once the
    // compacted number is used up, so mask characters after that write nothing. Example: raw "AB
    // 12-34" becomes "AB1234"; mask "##-##X#" gives "AB-124".
    const qsizetype positions = qMin<qsizetype>(MaskPositions, mask.size());
    for (qsizetype j = 0; j < positions && i < digits.size(); ++j) {
        const QChar m = mask.at(j);
        if (m == u'#')
            result += digits.at(i++);
        else if (m == u'X')
            ++i;
        else if (m == u'-')
            result += u'-';
        else if (m == u'S')
            result += u' ';
        else if (m == u'.')
            break;
    }
    // Trimming comes before the chop, so removeLast counts from the last non-blank character. With
    // removeLast 1, "AB-124" becomes "AB-12".
    result = result.trimmed();
    if (removeLast > 0)
        result.chop(qMin<qsizetype>(removeLast, result.size()));
    return result;
}

CompanyPolicyFormat loadCompanyPolicyFormat(Connection &connection, const QString &companyCode)
{
    return ImportRowStore::readPolicyFormat(connection, companyCode);
}

void markCurrentTransaction(Connection &connection, const QString &companyCode, const QString &policyNumber)
{
    Query q(connection);
    q.open(QStringLiteral("select top 1 transaction_id from al3data\\al3transactions where policy_number=") +
           quoteSql(policyNumber) + QStringLiteral(" and naic=") + quoteSql(companyCode) +
           QStringLiteral(" order by transaction_date desc, transaction_effective_date desc, transaction_id desc"));
    // When no transaction of this company code has the number, nothing is chosen. Every
    // transaction with the number is then left not current.
    const bool found = !q.eof();
    const int chosen = found ? q.integer(QStringLiteral("transaction_id")) : 0;
    // The clear must run before the set: in the other order it would also clear the chosen row.
    q.execute(QStringLiteral("update al3data\\al3transactions set \"current\"=false where policy_number=") +
              quoteSql(policyNumber));
    if (found)
        q.execute(QStringLiteral("update al3data\\al3transactions set \"current\"=true where transaction_id=") +
                  QString::number(chosen));
}

void reformatCompanyDownloads(Connection &connection, const QString &companyCode, const CompanyPolicyFormat &format,
                              ProgressSink &progress)
{
    // All of the carrier or nothing: one transaction, unless the caller's.
    std::optional<Transaction> transaction;
    // With the caller's transaction open, nothing is committed here and the caller decides the
    // outcome.
    if (!connection.inTransaction())
        transaction.emplace(connection);

    const QString companyName = format.kavCompanyName.trimmed();
    // A blank company name leaves the cpolicy company column untouched.
    if (!companyName.isEmpty()) {
        PreparedStatement company(connection, QStringLiteral("update cpolicy set company = ? where naic = ?"));
        company.run({companyName, companyCode});
    }

    StoredPolicyNumbers stored(connection, companyCode);
    // While the ids are gathered, the callback reports the unchanged position again.
    const std::vector<int> ids = stored.ids([&] { progress.setPosition(progress.position()); });
    progress.setRange(0, int(ids.size()));
    progress.setPosition(0);
    // Policies already given their new numbers: a later transaction whose old
    // number is some policy's new one must not rewrite it a second time.
    QSet<int> rewritten;
    // done moves to the slice's end before the slice is handled. The last slice holds whatever
    // remains, and the progress position ends at ids.size().
    for (std::size_t done = 0; done < ids.size();) {
        const std::size_t end = qMin(ids.size(), done + ReformatSliceRows);
        std::vector<StoredPolicyNumbers::Transaction> rows =
            stored.read(std::vector<int>(ids.begin() + qsizetype(done), ids.begin() + qsizetype(end)));
        done = end;

        // Host policies found by the numbers the current transactions had
        // before; a blank number names no policy.
        QHash<QString, const StoredPolicyNumbers::Transaction *> currentByNumber;
        for (const auto &row : rows)
            if (row.current && !row.policyNumber.trimmed().isEmpty())
                currentByNumber.insert(row.policyNumber, &row);
        std::vector<StoredPolicyNumbers::PolicyRewrite> policies;
        if (!currentByNumber.isEmpty()) {
            // Policies are looked up by the numbers the transactions had before this slice is
            // rewritten. al3id maps each policy back to its transaction.
            for (const auto &policy : stored.policiesByAl3id(currentByNumber.keys())) {
                const auto *t = currentByNumber.value(policy.al3id);
                if (t == nullptr || rewritten.contains(policy.id))
                    continue;
                rewritten.insert(policy.id);
                policies.push_back({policy.id, applyPolicyMask(t->raw, format.policyMask, format.removeLast),
                                    applyPolicyMask(t->raw, format.basePolicyMask, format.removeLast)});
            }
        }

        std::vector<StoredPolicyNumbers::Transaction> changed;
        for (auto &row : rows) {
            const QString matching = applyPolicyMask(row.raw, format.basePolicyMask, format.removeLast);
            const QString display = applyPolicyMask(row.raw, format.policyMask, format.removeLast);
            // Rows whose two forms already match the format are not written again.
            if (matching == row.policyNumber && display == row.policyNumberMasked)
                continue;
            row.policyNumber = matching;
            row.policyNumberMasked = display;
            changed.push_back(row);
        }
        stored.rewritePolicies(policies);
        stored.rewrite(changed);
        progress.setPosition(int(done));
    }
    if (transaction)
        transaction->commit();
}

} // namespace al3
