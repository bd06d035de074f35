#pragma once

#include <QList>

namespace al3 {

class Connection;

struct MoveOutcome {
    QList<int> moved;
    QList<int> notMoved; // no longer under the From client: moved or deleted elsewhere meanwhile
};

// Re-parents the policies to the To client in one database transaction. Only
// policies still under the From client move; the transactions assigned to the
// From client keep their assigned_to.
MoveOutcome movePolicies(Connection &connection, int fromClientId, int toClientId, const QList<int> &policyIds);

} // namespace al3
