#pragma once

#include <QString>

namespace al3 {

class Query;

// The fifth cell of a client-chosen row: a table of the client's KAV policies
// from the open query (columns id, policyno, company, "type", active), each
// with its status picture and a "P" link that writes the transaction into it.
// Policy numbers, companies and types are HTML-escaped.
QString buildPolicyTable(Query &policies, int rowIndex, int transactionId, int clientId, const QString &htmlPath);

} // namespace al3
