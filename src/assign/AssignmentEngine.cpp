#include "assign/AssignmentEngine.h"

#include "assign/ClientFromTransaction.h"
#include "assign/PolicyFields.h"
#include "base/ProgressSink.h"
#include "store/Connection.h"
#include "store/Query.h"
#include "store/Schema.h"
#include "store/SqlLiterals.h"

namespace al3 {

namespace {

QString N(int value)
{
    return QString::number(value);
}

// "%number%", or empty for a blank number (which then takes no part in the search).
QString containsPattern(const QString &number)
{
    return likePattern(number, true, true);
}

// The policyno search: the policies whose trimmed number contains one of the
// numbers (or, for a short number, is that number), latest period end first
// and policies without one last, on both engines alike.
QString policynoSearch(Engine engine, const QStringList &numbers)
{
    QStringList conditions;
    for (const QString &number : numbers) {
        if (significantCharacters(number) >= MinimumContainsLength)
            conditions << QStringLiteral("Trim(policyno) like ") + quoteSql(containsPattern(number));
        else
            conditions << QStringLiteral("Upper(Trim(policyno))=") + quoteSql(number.trimmed().toUpper());
    }
    QString where = QLatin1Char('(') + conditions.join(QStringLiteral(" or ")) + QLatin1Char(')');
    // The engine's policy number index narrows the rows first, so the search
    // does not read the whole policy table.
    QStringList narrowing;
    for (const QString &number : numbers)
        narrowing << policynoContainsCandidates(engine, number.trimmed());
    if (!narrowing.contains(QString()))
        where =
            QStringLiteral("id in (") + narrowing.join(QStringLiteral(" union ")) + QStringLiteral(") and ") + where;
    return QStringLiteral("select id, groupid from cpolicy where ") + where +
           QStringLiteral(" order by (periodend is null), periodend desc, id desc");
}

} // namespace

int significantCharacters(const QString &number)
{
    int n = 0;
    for (const QChar ch : number) {
        if (ch.isLetterOrNumber())
            ++n;
    }
    return n;
}

QString sqlDateValue(const QDate &date)
{
    const QString text = date.isValid() ? date.toString(QStringLiteral("MM/dd/yyyy")) : QString();
    return QStringLiteral("{d ") + quoteSql(text) + QLatin1Char('}');
}

QString sqlFloatValue(double value)
{
    return QString::number(value, 'g', 15);
}

QString unassignedTransactionsSql(const QString &columns, int userId, bool useDirectoryRights, bool useCarrierRights)
{
    return QStringLiteral("select ") + columns +
           unassignedTransactionsFrom(userId, useDirectoryRights, useCarrierRights) +
           QStringLiteral(" order by t.keyfield_search, t.policy_number");
}

QString unassignedTransactionsFrom(int userId, bool useDirectoryRights, bool useCarrierRights)
{
    QString sql = QStringLiteral(" from al3data\\al3transactions t, naiccodes n "
                                 "where t.\"current\"=true and t.assigned=false and t.naic=n.naic_code");
    if (useDirectoryRights)
        sql += QStringLiteral(" and (t.path_id in (select link_id from al3data\\al3rights where user_id=%1 and "
                              "link_type=1) or (path_id=-1))")
                   .arg(N(userId));
    if (useCarrierRights)
        sql += QStringLiteral(" and t.message_address in (select u.message_address from carrierumbrellas u, "
                              "al3data\\al3rights r where r.user_id=%1 and r.link_id=u.id and r.link_type=0)")
                   .arg(N(userId));
    return sql;
}

void openUnassignedTransactions(Query &query, int userId, bool useDirectoryRights, bool useCarrierRights)
{
    openQuery(query, unassignedTransactionsSql(QStringLiteral("t.*, n.al3_company_name, n.kav_company_name"), userId,
                                               useDirectoryRights, useCarrierRights));
}

int countUnassignedTransactions(Query &query)
{
    openQuery(query, QStringLiteral("select count(*) as unassigned_count from al3data\\al3transactions where "
                                    "\"current\"=true and assigned=false"));
    return query.integer(QStringLiteral("unassigned_count"));
}

HostPolicyMatch findHostPolicy(Query &query, const QString &policyNumber, const QString &policyNumberMasked)
{
    HostPolicyMatch match;
    // No policy is found by a blank number, neither by al3id nor by policyno.
    if (policyNumber.trimmed().isEmpty() && policyNumberMasked.trimmed().isEmpty()) {
        query.close();
        return match;
    }
    if (!policyNumber.trimmed().isEmpty()) {
        openQuery(query, QStringLiteral("select id, groupid from cpolicy where Trim(al3id)=") + quoteSql(policyNumber));
        if (!query.eof()) {
            match.found = true;
            const int id = query.integer(QStringLiteral("id"));
            const int client = query.integer(QStringLiteral("groupid"));
            query.next();
            if (query.eof()) {
                match.policyId = id;
                match.clientId = client;
            }
            query.close();
            return match;
        }
    }

    // A blank number would match every policy with a blank policyno: leave it out.
    QStringList numbers;
    for (const QString &number : {policyNumber, policyNumberMasked}) {
        if (!number.trimmed().isEmpty() && !numbers.contains(number))
            numbers << number;
    }
    openQuery(query, policynoSearch(query.connection().engine(), numbers));
    if (!query.eof()) {
        match.found = true;
        match.policyId = query.integer(QStringLiteral("id"));
        match.clientId = query.integer(QStringLiteral("groupid"));
    }
    // A read left open would hold the local engine's snapshot into the write
    // that follows, which then fails at once instead of waiting its turn.
    query.close();
    return match;
}

QString carrierDisplayName(const TransactionRow &row)
{
    return row.kavCompanyName.trimmed().isEmpty() ? row.al3CompanyName : row.kavCompanyName;
}

bool isTerminationType(const QString &transactionType)
{
    return transactionType == QLatin1String("XLC") || transactionType == QLatin1String("   ") ||
           transactionType.isEmpty();
}

void updateHostPolicy(Query &query, const TransactionRow &row, int policyId, int changerId, int clientId)
{
    if (row.policyNumber.trimmed().isEmpty())
        return;
    const QString where = policyId == -1 ? QStringLiteral(" where al3id=") + quoteSql(row.policyNumber)
                                         : QStringLiteral(" where id=") + N(policyId);
    const QList<PolicyField> fields = policyFields(query, row, PolicyWrite::Update, changerId, clientId);
    executeSql(query, QStringLiteral("update cpolicy set ") + policyUpdateAssignments(fields) + where);
    markTransactionAssigned(query, row.transactionId, clientId);
}

void insertHostPolicy(Query &query, const TransactionRow &row, int clientId, int userId)
{
    const QList<PolicyField> fields = policyFields(query, row, PolicyWrite::Insert, userId, clientId);
    executeSql(query, QStringLiteral("insert into cpolicy") + policyInsertColumnsAndValues(fields));
    markTransactionAssigned(query, row.transactionId, clientId);
}

void markTransactionAssigned(Query &query, int transactionId, int clientId)
{
    executeSql(query, QStringLiteral("update al3data\\al3transactions set assigned=true, assigned_to=%1 where "
                                     "transaction_id=%2")
                          .arg(N(clientId), N(transactionId)));
}

int policyClientId(Query &query, int policyId)
{
    openQuery(query, QStringLiteral("select groupid from cpolicy where id=") + N(policyId));
    const int client = query.eof() ? -1 : query.integer(QStringLiteral("groupid"));
    query.close();
    return client;
}

AutoUpdateResult autoUpdateKnownPolicies(Connection &connection, ProgressSink &progress, int userId,
                                         bool useDirectoryRights, bool useCarrierRights)
{
    AutoUpdateResult result;
    progress.setLabel(QStringLiteral("assigning..."));
    const auto candidates = createQuery(connection);
    const auto work = createQuery(connection);

    // The rows are read first: the pass writes into the table the cursor reads.
    openUnassignedTransactions(*candidates, userId, useDirectoryRights, useCarrierRights);
    QList<TransactionRow> rows;
    for (; !candidates->eof(); candidates->next())
        rows << TransactionRow::fromRecord(candidates->record());
    candidates->close();
    result.candidates = static_cast<int>(rows.size());

    setProgressRange(0, result.candidates - 1, progress);
    setProgressPosition(0, progress);
    for (const TransactionRow &row : rows) {
        const HostPolicyMatch match = findHostPolicy(*work, row.policyNumber, row.policyNumberMasked);
        if (match.found) {
            // One transaction per assignment: on the local engine it takes the
            // write lock up front and waits (bounded) for an importing
            // workstation instead of failing half-way.
            Transaction transaction(connection);
            checkClientAddress(connection, match.clientId, row.transactionId);
            updateHostPolicy(*work, row, match.policyId, row.importBy, match.clientId);
            work->close();
            transaction.commit();
            if (!row.policyNumber.trimmed().isEmpty())
                result.assigned << AutoAssignment{row.transactionId, row.policyNumber, match.policyId, match.clientId};
        }
        stepProgress(1, progress); // the window's sink lets pending events through
    }
    progress.setLabel(QString());
    return result;
}

} // namespace al3
