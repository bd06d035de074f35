#pragma once

#include <QString>
#include <QStringList>

namespace al3 {

// One row of the Assign window's list: a candidate transaction and the four
// prepared cells of its page row. A row is open (NEW and ASSIGN client links),
// client-chosen (the client's policies offered) or assigned.
struct TAssignObject {
    bool Assigned = false;
    int TransactionId = 0;
    int ClientId = -1;       // -1 until a client is chosen
    QString ClientName;      // the insured's name (keyfield_search), plain text
    QString PolicyCell;      // HTML
    QString ClientCell;      // HTML
    QString NewPolicyCell;   // HTML
    QStringList PolicyTable; // HTML lines
};

} // namespace al3
