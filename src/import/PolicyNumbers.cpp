#include "import/PolicyNumbers.h"

#include "base/ProgressSink.h"
#include "store/Connection.h"
#include "store/ImportRowStore.h"
#include "store/Query.h"
#include "store/SqlLiterals.h"

#include <vector>

namespace al3 {

namespace {

constexpr int MaskPositions = 25;

} // namespace

QString applyPolicyMask(const QString &raw, const QString &mask, int removeLast)
{
    const QString digits = removeSpacesAndDashes(raw);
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
    const bool found = !q.eof();
    const int chosen = found ? q.integer(QStringLiteral("transaction_id")) : 0;
    q.execute(QStringLiteral("update al3data\\al3transactions set \"current\"=false where policy_number=") +
              quoteSql(policyNumber));
    if (found)
        q.execute(QStringLiteral("update al3data\\al3transactions set \"current\"=true where transaction_id=") +
                  QString::number(chosen));
}

void reformatCompanyDownloads(Connection &connection, const QString &companyCode, const CompanyPolicyFormat &format,
                              ProgressSink &progress)
{
    Query q(connection);
    const QString companyName = format.kavCompanyName.trimmed();
    if (!companyName.isEmpty())
        q.execute(QStringLiteral("update cpolicy set company = ") + quoteSql(companyName) +
                  QStringLiteral(" where naic = ") + quoteSql(companyCode));

    struct Row {
        int id;
        bool current;
        QString policyNumber;
        QString raw;
    };
    std::vector<Row> rows;
    q.open(QStringLiteral("select transaction_id, \"current\", policy_number, policy_number_raw from "
                          "al3data\\al3transactions where naic=") +
           quoteSql(companyCode) + QStringLiteral(" order by transaction_id"));
    for (; !q.eof(); q.next())
        rows.push_back({q.integer(QStringLiteral("transaction_id")), q.logical(QStringLiteral("current")),
                        q.text(QStringLiteral("policy_number")), q.text(QStringLiteral("policy_number_raw"))});
    q.close();

    progress.setRange(0, int(rows.size()));
    progress.setPosition(0);
    for (const Row &row : rows) {
        const QString matching = applyPolicyMask(row.raw, format.basePolicyMask, format.removeLast);
        const QString display = applyPolicyMask(row.raw, format.policyMask, format.removeLast);
        if (row.current)
            q.execute(QStringLiteral("update cpolicy set policyno = ") + quoteSql(display) +
                      QStringLiteral(", al3id = ") + quoteSql(matching) + QStringLiteral(" where al3id=") +
                      quoteSql(row.policyNumber));
        q.execute(QStringLiteral("update al3data\\al3transactions set policy_number = ") + quoteSql(matching) +
                  QStringLiteral(", policy_number_masked = ") + quoteSql(display) +
                  QStringLiteral(" where transaction_id = ") + QString::number(row.id));
        progress.step();
    }
}

} // namespace al3
