#pragma once

#include "assign/TransactionRow.h"

#include <QDate>
#include <QList>
#include <QString>

// The assignment engine: which transactions wait for assignment, which KAV
// policy a transaction belongs to, and writing that policy from it. Every
// operation works through the query or connection the caller gives it and
// lets database errors (DatabaseError) through to the caller.
namespace al3 {

class Connection;
class ProgressSink;
class Query;

// Opens the query on the current, unassigned transactions a user may work on,
// ordered by insured and policy number, with the carrier's al3_company_name and
// kav_company_name; the query stands on its first row.
void openUnassignedTransactions(Query &query, int userId, bool useDirectoryRights, bool useCarrierRights);
// The statement of that query with other columns of t (the transaction) and n (its carrier).
QString unassignedTransactionsSql(const QString &columns, int userId, bool useDirectoryRights, bool useCarrierRights);
// Its from and where parts alone (" from ... where ..."), for statements that
// read the candidates in another order or a part at a time.
QString unassignedTransactionsFrom(int userId, bool useDirectoryRights, bool useCarrierRights);

// Every current, unassigned transaction, whoever may see it.
int countUnassignedTransactions(Query &query);

struct HostPolicyMatch {
    int policyId = -1; // -1: none, or several policies carry the number in al3id
    int clientId = -1;
    bool found = false;
};

// Letters and digits in a policy number: a number with fewer than
// MinimumContainsLength of them is too short to be found inside another.
int significantCharacters(const QString &number);
inline constexpr int MinimumContainsLength = 5;

// The KAV policy of a transaction: by al3id first, then by a policy number that
// contains the normalised or the masked number (latest period end first, no
// period end last). A number of fewer than MinimumContainsLength significant
// characters must equal the policy number (blanks and letter case aside), so
// that "12" never lands on "HO 5512038". A blank number takes no part in the
// second search. The query is closed on return.
HostPolicyMatch findHostPolicy(Query &query, const QString &policyNumber, const QString &policyNumberMasked);

// kav_company_name when it is not blank, otherwise al3_company_name (untrimmed).
QString carrierDisplayName(const TransactionRow &row);

// "XLC", three blanks or the empty text, compared exactly.
bool isTerminationType(const QString &transactionType);

// Writes an existing KAV policy (policyId -1: every policy whose al3id is the
// transaction's policy number) and marks the transaction assigned to clientId.
// A transaction without a policy number is left alone.
void updateHostPolicy(Query &query, const TransactionRow &row, int policyId, int changerId, int clientId);

// Inserts a KAV policy for the client and marks the transaction assigned to it.
void insertHostPolicy(Query &query, const TransactionRow &row, int clientId, int userId);

void markTransactionAssigned(Query &query, int transactionId, int clientId);

// groupid of the policy, -1 when there is no such policy.
int policyClientId(Query &query, int policyId);

// One transaction written by the automatic update.
struct AutoAssignment {
    int transactionId = 0;
    QString policyNumber;
    int policyId = -1; // -1: several policies with the number in al3id
    int clientId = -1;
};

struct AutoUpdateResult {
    int candidates = 0;
    QList<AutoAssignment> assigned;
};

// After a transfer: writes every candidate transaction whose KAV policy can be
// found, without asking. A failing statement ends the pass; what was written
// before it stays written.
AutoUpdateResult autoUpdateKnownPolicies(Connection &connection, ProgressSink &progress, int userId,
                                         bool useDirectoryRights, bool useCarrierRights);

// How dates and floating values are spliced into the engine's statements.
QString sqlDateValue(const QDate &date); // {d 'mm/dd/yyyy'}, or {d ''} (null) for no date
QString sqlFloatValue(double value);     // up to 15 significant digits, '.' as separator

} // namespace al3
