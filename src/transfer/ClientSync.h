#pragma once

#include <QString>

namespace al3 {

class Connection;

// The statements behind the Client Sync window. Each claims the transaction's
// flag first (still set) and writes nothing when another workstation has
// handled it meanwhile.
namespace ClientSync {

// The flagged transactions with a 9BIS group, with their client's stored
// address and the 9BIS record: ordered by client name, and within a client
// newest transaction first. Columns transaction_id, id, keyfield, address1,
// address2, city, state, zip, al3_line.
QString flaggedListStatement();

// Copies the 9BIS address into the client and clears the flag, in one
// database transaction. False (nothing written) when the flag was no longer set.
bool sync(Connection &connection, int clientId, int transactionId, const QString &insuredAddressRecord, int userId);

// Clears one transaction's flag; false when it was no longer set.
bool ignore(Connection &connection, int transactionId);

// Clears every flag, also of transactions the list does not show; returns how many.
int ignoreAll(Connection &connection);

} // namespace ClientSync

} // namespace al3
