/*
 * Turns a carrier's raw policy number into a display form and a matching form, using masks stored
 * per company code, and rewrites stored transactions and policies to match.
 * LoadCompanyPolicyFormat reads the two masks, the remove-last count and the company name from
 * naiccodes. ApplyPolicyMask applies one mask. ReformatCompanyDownloads applies both masks to
 * every stored transaction of one company and carries the new numbers over to the cpolicy rows
 * keyed by the old number. MarkCurrentTransaction leaves only the newest transaction of a policy
 * flagged as current.
 */
#include "ingest/PolicyNumbers.h"

#include "store/Connection.h"
#include "store/ProgressSink.h"
#include "store/Query.h"
#include "store/SqlLiterals.h"

#include <vector>

namespace al3 {

namespace {

// Only the first 25 mask characters are read, so any longer mask is cut at that point.
constexpr int MaskPositions = 25;

} // namespace

// Each mask character either consumes input or emits output. '#' copies the next character, 'X'
// skips one, '-' and 'S' emit a dash or a space without consuming input, and '.' ends the mask.
// Any other mask character is ignored. The loop also stops when the input runs out. For example,
// "1234567" with mask "XX###-##" skips 1 and 2, copies 345, adds '-', then copies 67, giving
// "345-67".
QString ApplyPolicyMask(const QString &raw, const QString &mask, int removeLast)
{
    const QString digits = RemoveSpacesAndDashes(raw);
    QString result;
    qsizetype i = 0;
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
    // Trimming drops spaces that 'S' placed at either end. It runs before the chop, so removeLast
    // counts characters of the trimmed result.
    result = result.trimmed();
    // A count larger than the result leaves an empty string. With "345-67" and removeLast 1 the
    // result is "345-6".
    if (removeLast > 0)
        result.chop(qMin<qsizetype>(removeLast, result.size()));
    return result;
}

// Only the first matching row is read. An unknown company code returns the default-constructed
// format.
CompanyPolicyFormat LoadCompanyPolicyFormat(Connection &connection, const QString &companyCode)
{
    Query q(connection);
    q.open(QStringLiteral("select policy_mask, base_policy_mask, remove_last, kav_company_name  from naiccodes "
                          "where naic_code=") +
           QuoteSql(companyCode));
    CompanyPolicyFormat format;
    if (!q.eof()) {
        format.policyMask = q.text(QStringLiteral("policy_mask"));
        format.basePolicyMask = q.text(QStringLiteral("base_policy_mask"));
        format.removeLast = q.integer(QStringLiteral("remove_last"));
        format.kavCompanyName = q.text(QStringLiteral("kav_company_name"));
    }
    return format;
}

// The newest transaction is chosen by transaction date, then by effective date, then by the
// highest id as the last tie-breaker. The flag is cleared on every row with this policy number
// before it is set on the chosen id, so at most one stays current. When nothing matches, all rows
// stay cleared.
void MarkCurrentTransaction(Connection &connection, const QString &companyCode, const QString &policyNumber)
{
    Query q(connection);
    q.open(QStringLiteral("select top 1 transaction_id from al3data\\al3transactions where policy_number=") +
           QuoteSql(policyNumber) + QStringLiteral(" and naic=") + QuoteSql(companyCode) +
           QStringLiteral(" order by transaction_date desc, transaction_effective_date desc, transaction_id desc"));
    const bool found = !q.eof();
    const int chosen = found ? q.integer(QStringLiteral("transaction_id")) : 0;
    q.execute(QStringLiteral("update al3data\\al3transactions set \"current\"=false where policy_number=") +
              QuoteSql(policyNumber));
    if (found)
        q.execute(QStringLiteral("update al3data\\al3transactions set \"current\"=true where transaction_id=") +
                  QString::number(chosen));
}

// The company name is copied onto cpolicy only when it is not blank after trimming.
void ReformatCompanyDownloads(Connection &connection, const QString &companyCode, const CompanyPolicyFormat &format,
                              ProgressSink &progress)
{
    Query q(connection);
    const QString companyName = format.kavCompanyName.trimmed();
    if (!companyName.isEmpty())
        q.execute(QStringLiteral("update cpolicy set company = ") + QuoteSql(companyName) +
                  QStringLiteral(" where naic = ") + QuoteSql(companyCode));

    struct Row {
        int id;
        bool current;
        QString policyNumber;
        QString raw;
    };
    // All rows are read into memory and the query is closed before any update runs, because the
    // same Query object then executes the updates.
    std::vector<Row> rows;
    q.open(QStringLiteral("select transaction_id, \"current\", policy_number, policy_number_raw from "
                          "al3data\\al3transactions where naic=") +
           QuoteSql(companyCode) + QStringLiteral(" order by transaction_id"));
    for (; !q.eof(); q.next())
        rows.push_back({q.integer(QStringLiteral("transaction_id")), q.logical(QStringLiteral("current")),
                        q.text(QStringLiteral("policy_number")), q.text(QStringLiteral("policy_number_raw"))});
    q.close();

    // The progress range is the row count, and the loop advances it one step per transaction.
    progress.setRange(0, int(rows.size()));
    progress.setPosition(0);
    for (const Row &row : rows) {
        // The matching form comes from the base mask and the display form from the policy mask.
        // Both use the same removeLast count, and both are always derived from the raw number, so
        // running this again gives the same result.
        const QString matching = ApplyPolicyMask(row.raw, format.basePolicyMask, format.removeLast);
        const QString display = ApplyPolicyMask(row.raw, format.policyMask, format.removeLast);
        // Only current transactions update cpolicy. They find it by the policy number stored
        // before this run, and that row's al3id becomes the new matching form.
        if (row.current)
            q.execute(QStringLiteral("update cpolicy set policyno = ") + QuoteSql(display) +
                      QStringLiteral(", al3id = ") + QuoteSql(matching) + QStringLiteral(" where al3id=") +
                      QuoteSql(row.policyNumber));
        q.execute(QStringLiteral("update al3data\\al3transactions set policy_number = ") + QuoteSql(matching) +
                  QStringLiteral(", policy_number_masked = ") + QuoteSql(display) +
                  QStringLiteral(" where transaction_id = ") + QString::number(row.id));
        progress.step();
    }
}

} // namespace al3
