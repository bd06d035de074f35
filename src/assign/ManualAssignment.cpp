/*
 * Performs a manual assignment inside one database transaction: it claims the row, re-reads it
 * with its carrier names, checks that the target client or policy still exists, flags an address
 * difference, writes the policy and commits. assignOutcomeMessage turns each outcome other than
 * Written into a sentence for the user.
 */
#include "assign/ManualAssignment.h"

#include "assign/AssignmentEngine.h"
#include "assign/BoundQuery.h"
#include "assign/ClientFromTransaction.h"
#include "assign/TransactionRow.h"
#include "store/Connection.h"
#include "store/Query.h"

namespace al3 {

AssignResult assignToPolicy(Connection &connection, int transactionId, const QString &command, int target, int userId)
{
    // Any command other than "NP" takes the "P" path, where target is a policy id rather than a
    // client id.
    const bool newPolicy = command == QLatin1String("NP");
    Transaction transaction(connection);

    // The claim: of two workstations assigning the same transaction, the second
    // finds it no longer unassigned and writes nothing.
    QSqlQuery claim = runBound(connection,
                               QStringLiteral("update al3data\\al3transactions set assigned=true where "
                                              "transaction_id=? and assigned=false and \"current\"=true"),
                               {transactionId});
    // Exactly one changed row means this call won the claim. Zero means the transaction is
    // unknown, already assigned or no longer current. Every return from here on leaves before the
    // commit at the end.
    if (claim.numRowsAffected() != 1)
        return {AssignOutcome::AssignedElsewhere, -1};

    QSqlQuery read = runBound(connection,
                              QStringLiteral("select t.*, n.al3_company_name, n.kav_company_name from "
                                             "al3data\\al3transactions t left join naiccodes n on t.naic=n.naic_code "
                                             "where t.transaction_id=?"),
                              {transactionId});
    if (!read.next())
        return {AssignOutcome::AssignedElsewhere, -1};
    const TransactionRow row = TransactionRow::fromRecord(read.record());
    // Releases the read's result set before the lookups and writes that follow on the same
    // connection.
    read.finish();

    Query query(connection);
    // For "NP" the target already is the client. For "P" it is replaced below by the policy's
    // owner, and -1 there means the policy row is gone.
    int clientId = target;
    if (newPolicy) {
        QSqlQuery client = runBound(connection, QStringLiteral("select id from cinfo where id=?"), {target});
        if (!client.next())
            return {AssignOutcome::ClientGone, -1};
    } else {
        if (row.policyNumber.trimmed().isEmpty())
            return {AssignOutcome::NoPolicyNumber, -1};
        clientId = policyClientId(query, target);
        if (clientId == -1)
            return {AssignOutcome::PolicyGone, -1};
    }

    // The address check runs before the policy write and inside the same transaction, so it
    // commits or fails together with the write.
    checkClientAddress(connection, clientId, transactionId);
    if (newPolicy)
        insertHostPolicy(query, row, clientId, userId);
    else
        updateHostPolicy(query, row, target, userId, clientId);
    transaction.commit();
    return {AssignOutcome::Written, clientId};
}

QString assignOutcomeMessage(AssignOutcome outcome)
{
    switch (outcome) {
    case AssignOutcome::Written:
        return {};
    case AssignOutcome::AssignedElsewhere:
        return QStringLiteral("This transaction has been assigned on another workstation meanwhile. Nothing was "
                              "written.");
    case AssignOutcome::NoPolicyNumber:
        return QStringLiteral("This transaction has no policy number, so it cannot be written into a KAV policy. "
                              "Nothing was written; create a new policy for it instead.");
    case AssignOutcome::PolicyGone:
        return QStringLiteral("The KAV policy no longer exists (it was deleted or moved meanwhile). Nothing was "
                              "written.");
    case AssignOutcome::ClientGone:
        return QStringLiteral("The client no longer exists. Nothing was written.");
    }
    // Reached only for a value outside the enumeration, and gives empty text, as Written does.
    return {};
}

} // namespace al3
