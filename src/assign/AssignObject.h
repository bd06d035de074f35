#pragma once

#include "assign/ClientSuggestion.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace al3 {

// One row of the Assign window's list: a candidate transaction and the four
// prepared cells of its page row. A row is open (NEW and ASSIGN client links),
// client-chosen (the client's policies offered) or assigned.
struct AssignObject {
    bool assigned = false;
    bool loaded = true; // false: known by its transaction id only, cells not read yet
    int transactionId = 0;
    int clientId = -1;                   // -1 until a client is chosen
    QString clientName;                  // the insured's name (keyfield_search), plain text
    QString policyCell;                  // HTML
    QString clientCell;                  // HTML
    QString newPolicyCell;               // HTML
    QStringList policyTable;             // HTML lines
    QList<ClientSuggestion> suggestions; // clients that may be the insured, best first
};

} // namespace al3
