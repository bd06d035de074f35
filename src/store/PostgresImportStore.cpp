#include "store/PostgresImportStore.h"

#include "store/Connection.h"
#include "store/DatabaseError.h"
#include "store/Query.h"
#include "store/SqlLiterals.h"

#include <QSqlError>
#include <QSqlQuery>

namespace al3 {

namespace {

// Rows per statement: large enough to save round trips, small enough to keep
// each statement's text around a megabyte at most.
constexpr std::size_t RowsPerStatement = 500;

// Values are written in the server's own literal forms; texts always go
// through quoteSql.
QString text(const QString &value)
{
    return quoteSql(value);
}
QString textOrNull(bool present, const QString &value)
{
    return present ? quoteSql(value) : QStringLiteral("null");
}
QString date(const QDate &value)
{
    return value.isValid() ? QLatin1Char('\'') + value.toString(Qt::ISODate) + QLatin1Char('\'')
                           : QStringLiteral("null");
}
// Amounts are already plain decimal texts (digits, one period, a leading sign).
QString amount(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("null") : value;
}
QString integer(qint64 value)
{
    return QString::number(value);
}

QString idList(const QList<int> &ids, qsizetype from, qsizetype count)
{
    QString list;
    for (qsizetype i = from; i < from + count; ++i) {
        if (i > from)
            list += QLatin1Char(',');
        list += QString::number(ids.at(i));
    }
    return list;
}

} // namespace

void PostgresImportStore::run(const QString &sql)
{
    QSqlQuery q(connection_.database());
    if (!q.exec(sql))
        throw DatabaseError(q.lastError().text().trimmed(), sql.left(500));
}

std::vector<ImportRowStore::PolicyRow> PostgresImportStore::policyRows(const QStringList &policyNumbers)
{
    std::vector<PolicyRow> rows;
    for (qsizetype from = 0; from < policyNumbers.size(); from += qsizetype(RowsPerStatement)) {
        QStringList quoted;
        for (qsizetype i = from; i < qMin(policyNumbers.size(), from + qsizetype(RowsPerStatement)); ++i)
            quoted << quoteSql(policyNumbers.at(i));
        const QString sql = QStringLiteral("select transaction_id, naic, policy_number, transaction_date, "
                                           "transaction_effective_date, \"current\" from al3data.al3transactions "
                                           "where policy_number in (%1)")
                                .arg(quoted.join(QLatin1Char(',')));
        QSqlQuery q(connection_.database());
        q.setForwardOnly(true);
        if (!q.exec(sql))
            throw DatabaseError(q.lastError().text().trimmed(), sql.left(500));
        while (q.next()) {
            PolicyRow r;
            r.transactionId = q.value(0).toInt();
            r.naic = q.value(1).toString();
            r.policyNumber = q.value(2).toString();
            r.transactionDate = dateFromVariant(q.value(3));
            r.effectiveDate = dateFromVariant(q.value(4));
            r.current = q.value(5).toBool();
            rows.push_back(r);
        }
    }
    return rows;
}

void PostgresImportStore::setCurrent(const QList<int> &transactionIds, bool current)
{
    for (qsizetype from = 0; from < transactionIds.size(); from += qsizetype(RowsPerStatement)) {
        const qsizetype count = qMin(qsizetype(RowsPerStatement), transactionIds.size() - from);
        run(QStringLiteral("update al3data.al3transactions set \"current\" = %1 where transaction_id in (%2)")
                .arg(current ? QStringLiteral("true") : QStringLiteral("false"), idList(transactionIds, from, count)));
    }
}

void PostgresImportStore::insertTransactions(const std::vector<ImportBatch::Transaction> &rows)
{
    static const QString head = QStringLiteral(
        "insert into al3data.al3transactions (transaction_id, message_address, line, \"type\", transaction_type, "
        "import_by, path_id, session_id, import_date, transaction_date, transaction_effective_date, assigned, "
        "active, \"current\", al3_line, sync_flag, keyfield_search, company_insured_id, agency_insured_id, "
        "special_id, naic, policy_number, policy_number_masked, policy_number_raw, lob_code, lob_subcode, premium, "
        "premium_quoted, premium_commission, npn, origin_date, period_start_date, period_end_date, "
        "termination_reason) values ");
    for (std::size_t from = 0; from < rows.size(); from += RowsPerStatement) {
        QString sql = head;
        const std::size_t to = qMin(rows.size(), from + RowsPerStatement);
        for (std::size_t i = from; i < to; ++i) {
            const auto &t = rows[i];
            if (i > from)
                sql += QLatin1Char(',');
            const QStringList values = {integer(t.transactionId),
                                        text(t.messageAddress),
                                        text(t.line),
                                        text(t.type),
                                        text(t.transactionType),
                                        integer(t.importBy),
                                        integer(t.pathId),
                                        integer(t.sessionId),
                                        date(t.importDate),
                                        date(t.transactionDate),
                                        date(t.effectiveDate),
                                        QStringLiteral("false"),
                                        QStringLiteral("true"),
                                        t.current ? QStringLiteral("true") : QStringLiteral("false"),
                                        text(t.al3Line),
                                        QStringLiteral("false"),
                                        textOrNull(t.hasInsured, t.keyfieldSearch),
                                        textOrNull(t.hasInsured, t.companyInsuredId),
                                        textOrNull(t.hasInsured, t.agencyInsuredId),
                                        textOrNull(t.hasSpecialId, t.specialId),
                                        textOrNull(t.hasPolicy, t.naic),
                                        textOrNull(t.hasPolicy, t.policyNumber),
                                        textOrNull(t.hasPolicy, t.policyNumberMasked),
                                        textOrNull(t.hasPolicy, t.policyNumberRaw),
                                        textOrNull(t.hasPolicy, t.lobCode),
                                        textOrNull(t.hasPolicy, t.lobSubcode),
                                        amount(t.premium),
                                        amount(t.premiumQuoted),
                                        amount(t.premiumCommission),
                                        textOrNull(t.hasPolicy, t.npn),
                                        date(t.originDate),
                                        date(t.periodStartDate),
                                        date(t.periodEndDate),
                                        textOrNull(t.hasTermination, t.terminationReason)};
            sql += QLatin1Char('(') + values.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        run(sql);
    }
}

void PostgresImportStore::insertGroups(const std::vector<ImportBatch::Group> &rows)
{
    static const QString head = QStringLiteral(
        "insert into al3data.al3groups (transaction_id, group_id, message_address, \"group\", \"table\", level, "
        "iteration, parent_group, parent_table, parent_level, parent_iteration, al3_line) values ");
    for (std::size_t from = 0; from < rows.size(); from += RowsPerStatement) {
        QString sql = head;
        sql.reserve(head.size() + int(RowsPerStatement) * 400);
        const std::size_t to = qMin(rows.size(), from + RowsPerStatement);
        for (std::size_t i = from; i < to; ++i) {
            const auto &g = rows[i];
            if (i > from)
                sql += QLatin1Char(',');
            sql += QLatin1Char('(') + integer(g.transactionId) + QLatin1Char(',') + integer(g.groupId) +
                   QLatin1Char(',') + text(g.messageAddress) + QLatin1Char(',') + text(g.group) + QLatin1Char(',') +
                   text(g.table()) + QLatin1Char(',') + integer(g.level) + QLatin1Char(',') + integer(g.iteration) +
                   QLatin1Char(',') + text(g.parentGroup()) + QLatin1Char(',') + text(g.parentTable()) +
                   QLatin1Char(',') + integer(g.parentLevel) + QLatin1Char(',') + integer(g.parentIteration) +
                   QLatin1Char(',') + text(g.al3Line) + QLatin1Char(')');
        }
        run(sql);
    }
}

CompanyPolicyFormat PostgresImportStore::policyFormatForWrite(const QString &companyCode)
{
    // "for share" waits for a re-format of the carrier, which holds the row
    // by its update until it commits, and keeps it from starting until this
    // batch commits.
    Query q(connection_);
    q.open(QStringLiteral("select policy_mask, base_policy_mask, remove_last, kav_company_name from naiccodes "
                          "where naic_code = ") +
           quoteSql(companyCode) + QStringLiteral(" for share"));
    CompanyPolicyFormat format;
    if (!q.eof()) {
        format.policyMask = q.text(QStringLiteral("policy_mask"));
        format.basePolicyMask = q.text(QStringLiteral("base_policy_mask"));
        format.removeLast = q.integer(QStringLiteral("remove_last"));
        format.kavCompanyName = q.text(QStringLiteral("kav_company_name"));
    }
    return format;
}

} // namespace al3
