#pragma once

#include <QDateTime>
#include <QString>

// The engine's side of clients: a new client filled from the insured data of
// a transaction, and the insured's address compared with, or copied into, the
// client the transaction was assigned to.
namespace al3 {

class Connection;
class LiveTable;
class Prompt;
class Query;

// Fills the cinfo row that `client` has just appended (the caller posts or
// cancels it). clientType is the transaction's "type" ("P": a person, anything
// else a business); name its keyfield_search; now the server's date and time.
// Texts are cut to the widths of their columns. id, groupid and clientsince
// are left to the caller.
void fillClientFromTransaction(LiveTable &client, Query &query, int transactionId, int userId,
                               const QString &clientType, const QString &name, const QDateTime &now);

// Sets the transaction's sync_flag when the client's stored address differs
// from the transaction's 9BIS address. An unknown client (also -1) is left alone.
void checkClientAddress(Connection &connection, int clientId, int transactionId);

// Before a new client is stored: true when no client has this address, or when
// the person, asked through the prompt, wants to go on anyway.
bool confirmNewClientAddress(Query &query, Prompt &prompt, const QString &address1, const QString &city,
                             const QString &postalCode, const QString &state);

// Opens the query on the flagged transactions with their client's address and
// their 9BIS record (columns transaction_id, id, keyfield, address1, address2,
// city, state, zip, al3_line).
void openAddressChanges(Query &query);

// Copies the 9BIS address into the client and clears the transaction's flag.
// dateText is the server's date as "mm/dd/yyyy".
void applyAddressChange(Query &query, int clientId, int transactionId, const QString &insuredAddressRecord,
                        const QString &dateText, int userId);

// transactionId -1: every transaction.
void setSyncFlag(Query &query, int transactionId, bool flag);

// The fields of the insured's 9BIS address record, as extracted from it.
struct InsuredAddress {
    QString address1;
    QString address2;
    QString city;
    QString state;
    QString postalCode;
    QString phone1;
    QString phone2;

    static InsuredAddress fromRecord(const QString &record);
};

} // namespace al3
