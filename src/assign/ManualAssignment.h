#pragma once

#include <QString>

namespace al3 {

class Connection;

// What became of a transaction that a person chose a KAV policy for.
enum class AssignOutcome {
    Written,           // the policy is written and the transaction marked assigned
    AssignedElsewhere, // no longer current and unassigned: another workstation was first
    NoPolicyNumber,    // P for a transaction without a policy number: nothing to write
    PolicyGone,        // P for a KAV policy that no longer exists
    ClientGone,        // NP for a client that no longer exists
};

struct AssignResult {
    AssignOutcome outcome = AssignOutcome::Written;
    int clientId = -1; // the client the transaction was assigned to
};

// Writes the transaction into the KAV policy `target` (command "P") or as a
// new KAV policy of the client `target` (command "NP"), as one database
// transaction: it first claims the transaction (still current and unassigned,
// checked by the rows changed), then re-reads it, flags it for the address
// sync when the client's address differs, writes the policy and marks it
// assigned. Anything but Written leaves every row as it was. Database errors
// are thrown (DatabaseError), also leaving everything as it was.
AssignResult assignToPolicy(Connection &connection, int transactionId, const QString &command, int target, int userId);

// The sentence that tells a person why nothing was written.
QString assignOutcomeMessage(AssignOutcome outcome);

} // namespace al3
