#pragma once

#include "assign/TransactionRow.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace al3 {

class Query;

// One cpolicy column that the engine writes from a transaction, with the value
// it writes. The statements of the engine and the comparison shown before an
// assignment are both made from these, so they cannot tell different stories.
struct PolicyField {
    enum class Kind { Integer, Date, Logical, Number, Text };

    QString column;  // as written in a statement ("\"type\"")
    QString name;    // as read back from a row ("type")
    QString caption; // for people
    Kind kind = Kind::Text;
    QVariant value;      // what is written; an invalid QVariant is SQL null
    bool written = true; // false: the update leaves the column as it is
    QString keptReason;  // why it is not written, for people

    // The value as spliced into the statement.
    QString sqlValue() const;
    // The value as people read it, in the engine's forms: dates mm/dd/yyyy,
    // amounts with up to 15 significant digits and no thousands separators;
    // empty for null.
    QString text() const;
    // A stored value of the column in the same form as text().
    QString textOf(const QVariant &stored) const;
    // True when writing this field over the stored value leaves it as it
    // reads: null and the empty text are both blank.
    bool sameAs(const QVariant &stored) const;
};

enum class PolicyWrite {
    Update, // an existing KAV policy
    Insert, // a new KAV policy
};

// The columns the engine writes into a KAV policy for the transaction, in
// statement order. For an update the premium is listed unwritten when the
// transaction terminates the policy or carries no premium. The lookups
// ("REACD" reason text, and for an insert the "LOBCD" policy type) run on the
// query, which is closed on return.
QList<PolicyField> policyFields(Query &lookups, const TransactionRow &row, PolicyWrite write, int userId, int clientId);

// "col=value, col=value" of the written fields, for an update statement.
QString policyUpdateAssignments(const QList<PolicyField> &fields);
// "(col, col) values(value, value)" of the written fields, for an insert statement.
QString policyInsertColumnsAndValues(const QList<PolicyField> &fields);

} // namespace al3
