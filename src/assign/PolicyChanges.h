#pragma once

#include "assign/TransactionRow.h"

#include <QList>
#include <QSqlRecord>
#include <QString>

namespace al3 {

class Connection;
class Query;

// One KAV policy field as an assignment leaves it.
struct PolicyChange {
    QString column;  // the cpolicy column
    QString caption; // for people
    QString before;  // as the policy holds it now; empty when blank (always empty for a new policy)
    QString after;   // as the assignment leaves it; empty when blank
    bool changed = false;
    bool written = true; // false: the assignment leaves the field alone
    QString note;        // why a field is left alone
};

// What writing a transaction into a KAV policy does to it, field by field,
// from the very fields the engine's statements are made of. Values read as the
// engine writes them (dates mm/dd/yyyy, amounts without thousands separators);
// users and clients by name where they are known.
class PolicyChanges {
public:
    // Writing the transaction into the existing policy whose stored row is
    // given. userId is the person who assigns; below 0 the "changed by" field
    // is left out.
    static PolicyChanges forUpdate(Query &lookups, const TransactionRow &row, const QSqlRecord &policy, int userId);
    // The fields of a new policy of the client.
    static PolicyChanges forNewPolicy(Query &lookups, const TransactionRow &row, int clientId, int userId);
    // Reads the transaction and the policy (or the client for a new policy);
    // an empty result (found() false) when either no longer exists.
    static PolicyChanges read(Connection &connection, int transactionId, int target, bool newPolicy, int userId);

    bool found() const { return found_; }
    bool newPolicy() const { return newPolicy_; }
    const QList<PolicyChange> &fields() const { return fields_; }
    int changedCount() const;
    int unchangedCount() const;
    // The field of the column, or nullptr.
    const PolicyChange *field(const QString &column) const;

private:
    bool found_ = false;
    bool newPolicy_ = false;
    QList<PolicyChange> fields_;
};

} // namespace al3
