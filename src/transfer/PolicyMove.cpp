/*
 * Moves policies from one client to another inside a single transaction and sorts each requested
 * id into moved or notMoved by whether its conditional update changed a row.
 */
#include "transfer/PolicyMove.h"

#include "store/Connection.h"
#include "transfer/CountedStatement.h"

namespace al3 {

MoveOutcome movePolicies(Connection &connection, int fromClientId, int toClientId, const QList<int> &policyIds)
{
    MoveOutcome outcome;
    Transaction transaction(connection);
    for (const int id : policyIds) {
        // Matching on groupid as well makes the update change nothing for a policy no longer under
        // the From client, so it lands in notMoved. A repeated id moves the first time and lands
        // in notMoved after that, unless From and To are the same client.
        const int changed =
            executeCounted(connection, QStringLiteral("update cpolicy set groupid=? where id=? and groupid=?"),
                           {toClientId, id, fromClientId});
        (changed > 0 ? outcome.moved : outcome.notMoved) << id;
    }
    transaction.commit();
    return outcome;
}

} // namespace al3
