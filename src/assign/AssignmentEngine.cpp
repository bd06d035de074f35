#include "assign/AssignmentEngine.h"

#include "al3view/CodeLookups.h"
#include "assign/ClientFromTransaction.h"
#include "store/Connection.h"
#include "store/ProgressSink.h"
#include "store/Query.h"
#include "store/Schema.h"
#include "store/SqlLiterals.h"

namespace al3 {

namespace {

QString N(int value) { return QString::number(value); }
QString Bool(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// The policy number written into the KAV policy: the masked number when there is one.
QString PolicynoValue(const TransactionRow &row)
{
    return row.policyNumberMasked.trimmed().isEmpty() ? row.policyNumber : row.policyNumberMasked;
}

QString TerminationDateValue(const TransactionRow &row)
{
    return IsTerminationType(row.transactionType) ? SqlDateValue(row.transactionEffectiveDate)
                                                   : QStringLiteral("null");
}

// "%number%", or empty for a blank number (which then takes no part in the search).
QString ContainsPattern(const QString &number)
{
    return LikePattern(number, true, true);
}

// The policyno search: the policies whose trimmed number contains one of the
// numbers, latest period end first.
QString PolicynoSearch(Engine engine, const QStringList &numbers)
{
    QStringList likes;
    for (const QString &number : numbers)
        likes << QStringLiteral("Trim(policyno) like ") + QuoteSql(ContainsPattern(number));
    QString where = QLatin1Char('(') + likes.join(QStringLiteral(" or ")) + QLatin1Char(')');
    // The engine's policy number index narrows the rows first, so the search
    // does not read the whole policy table.
    QStringList narrowing;
    for (const QString &number : numbers)
        narrowing << PolicynoContainsCandidates(engine, number);
    if (!narrowing.contains(QString()))
        where = QStringLiteral("id in (") + narrowing.join(QStringLiteral(" union ")) + QStringLiteral(") and ") + where;
    return QStringLiteral("select id, groupid from cpolicy where ") + where + QStringLiteral(" order by periodend desc");
}

} // namespace

QString SqlDateValue(const QDate &date)
{
    const QString text = date.isValid() ? date.toString(QStringLiteral("MM/dd/yyyy")) : QString();
    return QStringLiteral("{d ") + QuoteSql(text) + QLatin1Char('}');
}

QString SqlFloatValue(double value)
{
    return QString::number(value, 'g', 15);
}

void OpenUnassignedTransactions(Query &query, int userId, bool useDirectoryRights, bool useCarrierRights)
{
    QString sql = QStringLiteral(
        "select t.*, n.al3_company_name, n.kav_company_name from al3data\\al3transactions t, naiccodes n "
        "where t.\"current\"=true and t.assigned=false and t.naic=n.naic_code");
    if (useDirectoryRights)
        sql += QStringLiteral(" and (t.path_id in (select link_id from al3data\\al3rights where user_id=%1 and "
                              "link_type=1) or (path_id=-1))")
                   .arg(N(userId));
    if (useCarrierRights)
        sql += QStringLiteral(" and t.message_address in (select u.message_address from carrierumbrellas u, "
                              "al3data\\al3rights r where r.user_id=%1 and r.link_id=u.id and r.link_type=0)")
                   .arg(N(userId));
    sql += QStringLiteral(" order by t.keyfield_search, t.policy_number");
    OpenQuery(query, sql);
}

int CountUnassignedTransactions(Query &query)
{
    OpenQuery(query, QStringLiteral("select count(*) as unassigned_count from al3data\\al3transactions where "
                                    "\"current\"=true and assigned=false"));
    return query.integer(QStringLiteral("unassigned_count"));
}

HostPolicyMatch FindHostPolicy(Query &query, const QString &policyNumber, const QString &policyNumberMasked)
{
    HostPolicyMatch match;
    // No policy is found by a blank number, neither by al3id nor by policyno.
    if (policyNumber.trimmed().isEmpty() && policyNumberMasked.trimmed().isEmpty()) {
        query.close();
        return match;
    }
    if (!policyNumber.trimmed().isEmpty()) {
        OpenQuery(query, QStringLiteral("select id, groupid from cpolicy where Trim(al3id)=") + QuoteSql(policyNumber));
        if (!query.eof()) {
            match.found = true;
            const int id = query.integer(QStringLiteral("id"));
            const int client = query.integer(QStringLiteral("groupid"));
            query.next();
            if (query.eof()) {
                match.policyId = id;
                match.clientId = client;
            }
            return match;
        }
    }

    // A blank number would match every policy with a blank policyno: leave it out.
    QStringList numbers;
    for (const QString &number : {policyNumber, policyNumberMasked}) {
        if (!number.trimmed().isEmpty() && !numbers.contains(number))
            numbers << number;
    }
    OpenQuery(query, PolicynoSearch(query.connection().engine(), numbers));
    if (!query.eof()) {
        match.found = true;
        match.policyId = query.integer(QStringLiteral("id"));
        match.clientId = query.integer(QStringLiteral("groupid"));
    }
    return match;
}

QString CarrierDisplayName(const TransactionRow &row)
{
    return row.kavCompanyName.trimmed().isEmpty() ? row.al3CompanyName : row.kavCompanyName;
}

bool IsTerminationType(const QString &transactionType)
{
    return transactionType == QLatin1String("XLC") || transactionType == QLatin1String("   ")
           || transactionType.isEmpty();
}

void UpdateHostPolicy(Query &query, const TransactionRow &row, int policyId, int changerId, int clientId)
{
    if (row.policyNumber.trimmed().isEmpty())
        return;
    const bool terminating = IsTerminationType(row.transactionType);
    const QString where = policyId == -1 ? QStringLiteral(" where al3id=") + QuoteSql(row.policyNumber)
                                         : QStringLiteral(" where id=") + N(policyId);
    const QString premium = !terminating && row.premium > 0
                                ? QStringLiteral("premium=") + SqlFloatValue(row.premium) + QStringLiteral(", ")
                                : QString();
    const QString reason = LookupCodeDescription(query, QStringLiteral("REACD"), row.terminationReason);

    ExecuteSql(query, QStringLiteral("update cpolicy set changeid=") + N(changerId)
                          + QStringLiteral(", changedate=") + SqlDateValue(row.importDate)
                          + QStringLiteral(", active=") + Bool(!terminating) + QStringLiteral(", ") + premium
                          + QStringLiteral("policyno=") + QuoteSql(PolicynoValue(row))
                          + QStringLiteral(", naic=") + QuoteSql(row.naic)
                          + QStringLiteral(", al3id=") + QuoteSql(row.policyNumber)
                          + QStringLiteral(", al3company=") + QuoteSql(row.messageAddress)
                          + QStringLiteral(", al3line=") + QuoteSql(row.lobCode)
                          + QStringLiteral(", periodstart=") + SqlDateValue(row.periodStartDate)
                          + QStringLiteral(", periodend=") + SqlDateValue(row.periodEndDate)
                          + QStringLiteral(", termdate=") + TerminationDateValue(row)
                          + QStringLiteral(", termreason=") + QuoteSql(reason) + where);
    MarkTransactionAssigned(query, row.transactionId, clientId);
}

void InsertHostPolicy(Query &query, const TransactionRow &row, int clientId, int userId)
{
    const bool terminating = IsTerminationType(row.transactionType);
    const QString reason = LookupCodeDescription(query, QStringLiteral("REACD"), row.terminationReason);
    const QString type = LookupKavCode(query, QStringLiteral("LOBCD"), row.lobCode);
    const QStringList values = {
        N(userId),
        SqlDateValue(row.importDate),
        N(userId),
        SqlDateValue(row.importDate),
        Bool(!terminating),
        N(clientId),
        SqlFloatValue(row.premium),
        QuoteSql(PolicynoValue(row)),
        QuoteSql(row.naic),
        QuoteSql(row.policyNumber),
        QuoteSql(row.messageAddress),
        QuoteSql(row.lobCode),
        QuoteSql(CarrierDisplayName(row)),
        SqlDateValue(row.periodStartDate),
        SqlDateValue(row.periodEndDate),
        QuoteSql(type),
        TerminationDateValue(row),
        QuoteSql(reason),
    };
    ExecuteSql(query, QStringLiteral("insert into cpolicy(entryid, entrydate, changeid, changedate, active, groupid, "
                                     "premium, policyno, naic, al3id, al3company, al3line, company, periodstart, "
                                     "periodend, \"type\", termdate, termreason) values(")
                          + values.join(QStringLiteral(", ")) + QLatin1Char(')'));
    MarkTransactionAssigned(query, row.transactionId, clientId);
}

void MarkTransactionAssigned(Query &query, int transactionId, int clientId)
{
    ExecuteSql(query, QStringLiteral("update al3data\\al3transactions set assigned=true, assigned_to=%1 where "
                                     "transaction_id=%2")
                          .arg(N(clientId), N(transactionId)));
}

int PolicyClientId(Query &query, int policyId)
{
    OpenQuery(query, QStringLiteral("select groupid from cpolicy where id=") + N(policyId));
    const int client = query.eof() ? -1 : query.integer(QStringLiteral("groupid"));
    query.close();
    return client;
}

AutoUpdateResult AutoUpdateKnownPolicies(Connection &connection, ProgressSink &progress, int userId,
                                         bool useDirectoryRights, bool useCarrierRights)
{
    AutoUpdateResult result;
    progress.setLabel(QStringLiteral("assigning..."));
    const auto candidates = CreateQuery(connection);
    const auto work = CreateQuery(connection);

    // The rows are read first: the pass writes into the table the cursor reads.
    OpenUnassignedTransactions(*candidates, userId, useDirectoryRights, useCarrierRights);
    QList<TransactionRow> rows;
    for (; !candidates->eof(); candidates->next())
        rows << TransactionRow::FromRecord(candidates->record());
    candidates->close();
    result.candidates = static_cast<int>(rows.size());

    SetProgressRange(0, result.candidates - 1, progress);
    SetProgressPosition(0, progress);
    for (const TransactionRow &row : rows) {
        const HostPolicyMatch match = FindHostPolicy(*work, row.policyNumber, row.policyNumberMasked);
        if (match.found) {
            CheckClientAddress(connection, match.clientId, row.transactionId);
            UpdateHostPolicy(*work, row, match.policyId, row.importBy, match.clientId);
            if (!row.policyNumber.trimmed().isEmpty())
                result.assigned << AutoAssignment{row.transactionId, row.policyNumber, match.policyId,
                                                  match.clientId};
        }
        StepProgress(1, progress); // the window's sink lets pending events through
    }
    progress.setLabel(QString());
    return result;
}

} // namespace al3
