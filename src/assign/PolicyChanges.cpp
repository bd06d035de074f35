/*
 * Builds the field-by-field preview of an assignment from the same PolicyField list the write
 * statements are made of, so the preview shows the values the engine writes. read loads the
 * transaction and the target row. forUpdate then compares each field with the stored policy, while
 * forNewPolicy lists only the values a new policy gets. NameLookup replaces user and client ids
 * with their keyfield names and caches them per lookup object, so each id is queried at most once
 * per preview.
 */
#include "assign/PolicyChanges.h"

#include "assign/BoundQuery.h"
#include "assign/PolicyFields.h"
#include "store/Query.h"

#include <QHash>

namespace al3 {

namespace {

// A stored value, null as an invalid QVariant.
QVariant storedValue(const QSqlRecord &record, const QString &name)
{
    // A missing column and a SQL null both give an invalid QVariant, which textOf renders as empty
    // text.
    const int index = record.indexOf(name);
    if (index < 0 || record.isNull(index))
        return {};
    return record.value(index);
}

// People read who entered or changed a policy, and whose policy it is, by name.
class NameLookup {
public:
    explicit NameLookup(Connection &connection) : connection_(connection) {}

    QString display(const QString &column, const QString &idText)
    {
        if (idText.isEmpty())
            return idText;
        const bool user = column == QLatin1String("changeid") || column == QLatin1String("entryid");
        const bool client = column == QLatin1String("groupid");
        if (!user && !client)
            return idText;
        // The cache key puts the column's first letter in front of the id, so id 12 becomes "c12"
        // for changeid, "e12" for entryid and "g12" for groupid, which keeps user and client ids
        // apart.
        const QString key = column.left(1) + idText;
        if (const auto it = names_.constFind(key); it != names_.cend())
            return *it;
        QSqlQuery q = runBound(connection_,
                               user ? QStringLiteral("select keyfield from users where id=?")
                                    : QStringLiteral("select keyfield from cinfo where id=?"),
                               {idText.toInt()});
        const QString name = q.next() ? q.value(0).toString().trimmed() : QString();
        // A blank or unknown name shows as "#12". This fallback is cached too, so a missing row is
        // not queried again.
        const QString shown = name.isEmpty() ? QStringLiteral("#") + idText : name;
        names_.insert(key, shown);
        return shown;
    }

private:
    Connection &connection_;
    QHash<QString, QString> names_;
};

bool namesAUser(const PolicyField &field)
{
    return field.name == QLatin1String("changeid") || field.name == QLatin1String("entryid");
}

const QString transactionSelect = QStringLiteral(
    "select t.*, n.al3_company_name, n.kav_company_name from al3data\\al3transactions t left join naiccodes n on "
    "t.naic=n.naic_code where t.transaction_id=?");

} // namespace

PolicyChanges PolicyChanges::forUpdate(Query &lookups, const TransactionRow &row, const QSqlRecord &policy, int userId)
{
    PolicyChanges changes;
    changes.found_ = true;
    NameLookup names(lookups.connection());
    // The policy's own client, 0 when groupid is null, feeds the fields' client value.
    const int clientId = storedValue(policy, QStringLiteral("groupid")).toInt();
    for (const PolicyField &field : policyFields(lookups, row, PolicyWrite::Update, userId, clientId)) {
        // Below 0 there is no assigning person, so changeid and entryid are dropped from the list
        // rather than shown with a negative id.
        if (userId < 0 && namesAUser(field))
            continue;
        const QVariant stored = storedValue(policy, field.name);
        PolicyChange change;
        change.column = field.name;
        change.caption = field.caption;
        // Before and after both go through textOf, so a date or amount is compared in the same
        // form the engine writes it.
        change.before = names.display(field.name, field.textOf(stored));
        change.written = field.written;
        if (field.written) {
            change.after = names.display(field.name, field.text());
            change.changed = !field.sameAs(stored);
        } else {
            // A field the assignment leaves alone shows its stored value on both sides, stays
            // unchanged and carries the reason it is kept.
            change.after = change.before;
            change.note = field.keptReason;
        }
        changes.fields_ << change;
    }
    return changes;
}

PolicyChanges PolicyChanges::forNewPolicy(Query &lookups, const TransactionRow &row, int clientId, int userId)
{
    PolicyChanges changes;
    changes.found_ = true;
    changes.newPolicy_ = true;
    NameLookup names(lookups.connection());
    for (const PolicyField &field : policyFields(lookups, row, PolicyWrite::Insert, userId, clientId)) {
        if (userId < 0 && namesAUser(field))
            continue;
        PolicyChange change;
        change.column = field.name;
        change.caption = field.caption;
        change.after = names.display(field.name, field.text());
        // A new policy has no before value, so every non-empty value counts as a change; a blank
        // termdate or termination reason counts as unchanged.
        change.changed = !change.after.isEmpty();
        changes.fields_ << change;
    }
    return changes;
}

PolicyChanges PolicyChanges::read(Connection &connection, int transactionId, int target, bool newPolicy, int userId)
{
    QSqlQuery transaction = runBound(connection, transactionSelect, {transactionId});
    // Each failed read returns the default object, whose found() is false.
    if (!transaction.next())
        return {};
    const TransactionRow row = TransactionRow::fromRecord(transaction.record());
    transaction.finish();

    Query lookups(connection);
    if (newPolicy) {
        QSqlQuery client = runBound(connection, QStringLiteral("select id from cinfo where id=?"), {target});
        if (!client.next())
            return {};
        client.finish();
        return forNewPolicy(lookups, row, target, userId);
    }
    QSqlQuery policy = runBound(connection, QStringLiteral("select * from cpolicy where id=?"), {target});
    if (!policy.next())
        return {};
    const QSqlRecord record = policy.record();
    // The record is copied out before finish(), so it survives the release of the query.
    policy.finish();
    return forUpdate(lookups, row, record, userId);
}

int PolicyChanges::changedCount() const
{
    int n = 0;
    for (const PolicyChange &change : fields_)
        n += change.changed ? 1 : 0;
    return n;
}

int PolicyChanges::unchangedCount() const
{
    // Kept fields count as unchanged, so changed plus unchanged always equals the number of
    // fields.
    return int(fields_.size()) - changedCount();
}

const PolicyChange *PolicyChanges::field(const QString &column) const
{
    // Returns the first field with that column. The pointer refers into fields_ and stays valid
    // only while this object lives and its list is unchanged.
    for (const PolicyChange &change : fields_)
        if (change.column == column)
            return &change;
    return nullptr;
}

} // namespace al3
