/*
 * Backs the Client Sync window's actions. Each action first clears a transaction's sync_flag with
 * a conditional update and goes on only when that update changed a row, so of two workstations
 * acting on the same transaction only one writes. sync claims the flag and applies the address
 * change inside one database transaction.
 */
#include "transfer/ClientSync.h"

#include "assign/ClientFromTransaction.h"
#include "store/Connection.h"
#include "store/Query.h"
#include "transfer/CountedStatement.h"

namespace al3::ClientSync {

namespace {

// The update matches only while the flag is still true. The first caller therefore counts 1 and
// any later one counts 0.
bool claimFlag(Connection &connection, int transactionId)
{
    return executeCounted(connection,
                          QStringLiteral("update al3data\\al3transactions set sync_flag=false where "
                                         "transaction_id=? and sync_flag=true"),
                          {transactionId}) > 0;
}

} // namespace

QString flaggedListStatement()
{
    return QStringLiteral(
        "select t.transaction_id, c.id, c.keyfield, c.address1, c.address2, c.city, c.state, c.zip, g.al3_line "
        "from al3data\\al3transactions t, al3data\\al3groups g, cinfo c where t.assigned_to=c.id and "
        "t.sync_flag=true and t.transaction_id=g.transaction_id and g.\"group\"='9BIS' "
        "order by c.keyfield, c.id, t.transaction_date desc, t.transaction_id desc");
}

bool sync(Connection &connection, int clientId, int transactionId, const QString &insuredAddressRecord, int userId)
{
    // Opened before the claim, so that clearing the flag and the address change are committed
    // together by the commit below.
    Transaction transaction(connection);
    if (!claimFlag(connection, transactionId))
        return false;
    // The date comes from the database server's clock rather than the workstation's, written
    // month/day/year with two-digit month and day.
    const QString dateText = connection.serverNow().date().toString(QStringLiteral("MM/dd/yyyy"));
    Query query(connection);
    applyAddressChange(query, clientId, transactionId, insuredAddressRecord, dateText, userId);
    transaction.commit();
    return true;
}

bool ignore(Connection &connection, int transactionId)
{
    return claimFlag(connection, transactionId);
}

int ignoreAll(Connection &connection)
{
    // Returns the number of flags cleared.
    return executeCounted(connection,
                          QStringLiteral("update al3data\\al3transactions set sync_flag=false where sync_flag=true"));
}

} // namespace al3::ClientSync
