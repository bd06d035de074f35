/*
 * Implements the three bulk repairs, each holding a MaintenanceLock for its whole run.
 * initialImport reads the distinct never-assigned insured and sender groups into memory, then for
 * each group loads its current transactions newest first, picks an existing client or draws a new
 * number, and writes the client and its policies in one transaction. unassignAll is a single
 * counted update. removeHistoryDupes counts duplicate sets per policy number first, then deletes
 * the surplus rows with one ranked delete per slice of policy numbers.
 */
#include "transfer/MaintenanceCommands.h"

#include "assign/AssignmentEngine.h"
#include "assign/ClientFromTransaction.h"
#include "assign/TransactionRow.h"
#include "base/ErrorMessage.h"
#include "base/ProgressSink.h"
#include "store/Connection.h"
#include "store/DatabaseError.h"
#include "store/LiveTable.h"
#include "store/Query.h"
#include "store/RecordHelpers.h"
#include "store/SqlLiterals.h"
#include "transfer/CountedStatement.h"
#include "transfer/MaintenanceLock.h"

#include <QSet>

namespace al3 {

namespace {

QString N(int value)
{
    return QString::number(value);
}

// "column=<value>", or "column is null" for a missing value.
QString equalsText(const QString &column, const QVariant &value)
{
    // SQL's = never matches NULL, so a missing value needs is null to select the group it came
    // from: a null message address gives t.message_address is null.
    if (value.isNull())
        return column + QStringLiteral(" is null");
    return column + QLatin1Char('=') + quoteSql(value.toString());
}

// One initialImport unit: an insured's company id paired with the sender's message address, either
// of which may be null in the stored values.
struct ClientGroup {
    QVariant companyInsuredId;
    QVariant messageAddress;
};

// The client an earlier transaction of the insured was assigned to, when
// that client still exists and was not made by this run for another sender;
// -1 otherwise.
int earlierClient(Query &query, const QString &companyInsuredId, const QSet<int> &createdThisRun)
{
    // Joining cinfo drops clients that no longer exist; distinct lists each earlier client once.
    query.open(QStringLiteral("select distinct t.assigned_to from al3data\\al3transactions t, cinfo c where "
                              "t.assigned_to=c.id and t.company_insured_id=") +
               quoteSql(companyInsuredId));
    int id = -1;
    // The loop ends at the first positive id not in createdThisRun; every later candidate is left
    // unread.
    for (; !query.eof() && id == -1; query.next()) {
        const int candidate = query.integer(QStringLiteral("assigned_to"));
        if (candidate > 0 && !createdThisRun.contains(candidate))
            id = candidate;
    }
    query.close();
    return id;
}

} // namespace

InitialImportOutcome initialImport(Connection &connection, Prompt &prompt, ProgressSink &progress, int userId,
                                   int counterWaitMs)
{
    const MaintenanceLock lock(connection);
    InitialImportOutcome outcome;
    Query query(connection);
    // The groups are read first: the loop writes into the table they come from.
    query.open(QStringLiteral(
        "select distinct company_insured_id, message_address from al3data\\al3transactions where assigned=false "
        "and policy_number is not null and trim(policy_number)<>'' and company_insured_id is not null and "
        "trim(company_insured_id)<>'' and company_insured_id<>'Unknown'"));
    QList<ClientGroup> groups;
    for (; !query.eof(); query.next())
        groups << ClientGroup{query.value(QStringLiteral("company_insured_id")),
                              query.value(QStringLiteral("message_address"))};
    query.close();
    // The count includes groups later found empty or skipped, and it is the progress range, so
    // every group advances progress by exactly one.
    outcome.groups = static_cast<int>(groups.size());
    setProgressRange(0, outcome.groups, progress);
    setProgressPosition(0, progress);

    Query work(connection);
    QSet<int> created; // each sender of an insured new to the system gets a client of its own
    for (const ClientGroup &group : std::as_const(groups)) {
        const QString insured = group.companyInsuredId.toString();
        // This query is narrower than the grouping one: it also requires current transactions and
        // a carrier found in naiccodes, so a group can come back empty. Newest first, so
        // rows.first() is the transaction that fills a new client.
        query.open(QStringLiteral("select t.*, n.al3_company_name, n.kav_company_name from al3data\\al3transactions "
                                  "t, naiccodes n where t.\"current\"=true and t.assigned=false and "
                                  "t.naic=n.naic_code and t.policy_number is not null and "
                                  "trim(t.policy_number)<>'' and ") +
                   equalsText(QStringLiteral("t.company_insured_id"), group.companyInsuredId) +
                   QStringLiteral(" and ") + equalsText(QStringLiteral("t.message_address"), group.messageAddress) +
                   QStringLiteral(" order by t.transaction_date desc, t.transaction_effective_date desc, "
                                  "t.transaction_id desc"));
        QList<TransactionRow> rows;
        for (; !query.eof(); query.next())
            rows << TransactionRow::fromRecord(query.record());
        query.close();
        if (rows.isEmpty()) {
            ++outcome.emptyGroups;
            stepProgress(1, progress);
            continue;
        }

        // The work query serves this lookup and the writes below, so query stays free for the next
        // group.
        int clientId = earlierClient(work, insured, created);
        const bool create = clientId == -1;
        if (create) {
            QString failure;
            // The client number is drawn before the group's transaction opens; an exception or a
            // non-positive number turns into a skipped group with its reason instead of ending the
            // run.
            try {
                clientId =
                    nextCounterWait(connection, QStringLiteral("data"), QStringLiteral("id"), prompt, counterWaitMs);
            } catch (const std::exception &e) {
                failure = errorMessage(e);
            }
            if (failure.isEmpty() && clientId <= 0)
                failure = QStringLiteral("No client number could be drawn.");
            if (!failure.isEmpty()) {
                outcome.skipped << SkippedClientGroup{insured, group.messageAddress.toString(), failure};
                stepProgress(1, progress);
                continue;
            }
        }

        Transaction transaction(connection);
        if (create) {
            LiveTable client(connection, QStringLiteral("cinfo"));
            client.setFilter(QStringLiteral("id=") + N(clientId));
            client.open();
            client.append();
            client.setValue(QStringLiteral("id"), clientId);
            // A new client starts as its own group: groupid is set to its own id.
            client.setValue(QStringLiteral("groupid"), clientId);
            const TransactionRow &newest = rows.first();
            fillClientFromTransaction(client, work, newest.transactionId, userId, newest.type, newest.keyfieldSearch,
                                      connection.serverNow());
            client.post();
        }
        // Every row of the group becomes a policy of the one client, in the same transaction as
        // the client.
        for (const TransactionRow &row : std::as_const(rows))
            insertHostPolicy(work, row, clientId, userId);
        transaction.commit();
        if (create)
            created.insert(clientId);
        outcome.policiesCreated += static_cast<int>(rows.size());
        // Exactly one of clientsCreated and clientsReused grows per committed group.
        ++(create ? outcome.clientsCreated : outcome.clientsReused);
        stepProgress(1, progress);
    }
    return outcome;
}

int unassignAll(Connection &connection)
{
    const MaintenanceLock lock(connection);
    return executeCounted(connection, QStringLiteral("update al3data\\al3transactions set assigned=false"));
}

DupesOutcome removeHistoryDupes(Connection &connection, ProgressSink &progress)
{
    const MaintenanceLock lock(connection);
    // The policy numbers with duplicate sets, how many sets each, in index
    // order: the sets are grouped by the columns of one index, read in its
    // order without a sort or a hash table spilling to disk.
    struct PolicySets {
        QString policyNumber;
        int sets = 0;
    };
    QList<PolicySets> policies;
    DupesOutcome outcome;
    Query query(connection);
    // The inner query yields one row per duplicate set (same policy, effective date and type more
    // than once); the outer one counts sets per policy. A policy with three copies of one set and
    // two of another gives sets = 2, and later 3 rows deleted.
    query.open(
        QStringLiteral("select policy_number, count(*) as sets from (select policy_number from "
                       "al3data\\al3transactions where policy_number is not null and trim(policy_number)<>'' "
                       "group by policy_number, transaction_effective_date, transaction_type having count(*) > 1) "
                       "s group by policy_number order by policy_number"));
    for (; !query.eof(); query.next()) {
        policies << PolicySets{query.text(QStringLiteral("policy_number")), query.integer(QStringLiteral("sets"))};
        outcome.sets += policies.last().sets;
    }
    query.close();

    setProgressRange(0, outcome.sets, progress);
    setProgressPosition(0, progress);
    // A slice of policy numbers at a time, one statement each that keeps the
    // first row of every set in the order current, assigned, lowest id and
    // deletes the rest; null dates and types form sets of their own.
    constexpr int PoliciesPerStatement = 500;
    // Slicing bounds the length of the in-list; with 1,200 policies the statements cover 500, 500
    // and 200 numbers.
    for (qsizetype first = 0; first < policies.size(); first += PoliciesPerStatement) {
        const qsizetype end = qMin(policies.size(), first + PoliciesPerStatement);
        QStringList numbers;
        int sets = 0;
        for (qsizetype i = first; i < end; ++i) {
            numbers << quoteSql(policies.at(i).policyNumber);
            sets += policies.at(i).sets;
        }
        // row_number restarts at 1 in every partition, so copy 1 is the row kept and every row
        // ranked after it is deleted.
        outcome.deleted += executeCounted(
            connection,
            QStringLiteral("delete from al3data\\al3transactions where transaction_id in (select transaction_id from "
                           "(select transaction_id, row_number() over (partition by policy_number, "
                           "transaction_effective_date, transaction_type order by case when \"current\"=true then 0 "
                           "else 1 end, case when assigned=true then 0 else 1 end, transaction_id) as copy from "
                           "al3data\\al3transactions where policy_number in (") +
                numbers.join(QStringLiteral(", ")) + QStringLiteral(")) ranked where copy > 1)"));
        // Progress advances by the sets of the slice, so it ends exactly at outcome.sets.
        stepProgress(sets, progress);
    }
    return outcome;
}

} // namespace al3
