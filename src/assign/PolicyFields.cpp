/*
 * Turns a transaction into the list of cpolicy fields an assignment writes, and renders that list
 * as SQL. A fixed table gives each column its caption, its value kind, whether an update or an
 * insert writes it, and a function that computes its value from a FieldSource. policyFields runs
 * the code lookups once, walks the table and applies the premium rule. Each PolicyField formats
 * its value either as a SQL literal for the statements or as display text for previews. Two
 * joiners build the update's assignment list and the insert's column and value lists from the
 * written fields only.
 */
#include "assign/PolicyFields.h"

#include "assign/AssignmentEngine.h"
#include "store/CodeLookups.h"
#include "store/Query.h"
#include "store/SqlLiterals.h"

namespace al3 {

namespace {

using Kind = PolicyField::Kind;

// What a field's value is made from.
struct FieldSource {
    // Held by reference, so a FieldSource must not outlive the row it was built from.
    const TransactionRow &row;
    int userId;
    int clientId;
    // True for a termination transaction type; it clears active and sets termdate.
    bool terminating;
    QString reason;
    QString kavType;
};

// One row of the table of written columns.
struct FieldDefinition {
    // The text put into the SQL, which may be quoted (as the type column is), while name is the
    // bare name used to read the stored record.
    const char16_t *column;
    const char16_t *name;
    const char16_t *caption;
    Kind kind;
    bool update; // written into an existing policy
    bool insert; // written into a new policy
    QVariant (*value)(const FieldSource &);
};

QString policynoValue(const TransactionRow &row)
{
    // The masked policy number wins unless it is blank after trimming; then the raw AL3 number is
    // used.
    return row.policyNumberMasked.trimmed().isEmpty() ? row.policyNumber : row.policyNumberMasked;
}

// The engine's columns in statement order. An update writes the rows marked
// for it, an insert those marked for it; nothing else writes cpolicy from a
// transaction.
const FieldDefinition fieldDefinitions[] = {
    {u"entryid", u"entryid", u"Entered by", Kind::Integer, false, true,
     [](const FieldSource &s) { return QVariant(s.userId); }},
    {u"entrydate", u"entrydate", u"Entered on", Kind::Date, false, true,
     [](const FieldSource &s) { return QVariant(s.row.importDate); }},
    {u"changeid", u"changeid", u"Last changed by", Kind::Integer, true, true,
     [](const FieldSource &s) { return QVariant(s.userId); }},
    {u"changedate", u"changedate", u"Last changed on", Kind::Date, true, true,
     [](const FieldSource &s) { return QVariant(s.row.importDate); }},
    {u"active", u"active", u"Active", Kind::Logical, true, true,
     [](const FieldSource &s) { return QVariant(!s.terminating); }},
    {u"groupid", u"groupid", u"Client", Kind::Integer, false, true,
     [](const FieldSource &s) { return QVariant(s.clientId); }},
    {u"premium", u"premium", u"Premium", Kind::Number, true, true,
     [](const FieldSource &s) { return QVariant(s.row.premium); }},
    {u"policyno", u"policyno", u"Policy number", Kind::Text, true, true,
     [](const FieldSource &s) { return QVariant(policynoValue(s.row)); }},
    {u"naic", u"naic", u"NAIC code", Kind::Text, true, true, [](const FieldSource &s) { return QVariant(s.row.naic); }},
    {u"al3id", u"al3id", u"AL3 policy number", Kind::Text, true, true,
     [](const FieldSource &s) { return QVariant(s.row.policyNumber); }},
    {u"al3company", u"al3company", u"AL3 carrier address", Kind::Text, true, true,
     [](const FieldSource &s) { return QVariant(s.row.messageAddress); }},
    {u"al3line", u"al3line", u"AL3 line", Kind::Text, true, true,
     [](const FieldSource &s) { return QVariant(s.row.lobCode); }},
    {u"company", u"company", u"Company", Kind::Text, false, true,
     [](const FieldSource &s) { return QVariant(carrierDisplayName(s.row)); }},
    {u"periodstart", u"periodstart", u"Term starts", Kind::Date, true, true,
     [](const FieldSource &s) { return QVariant(s.row.periodStartDate); }},
    {u"periodend", u"periodend", u"Term ends", Kind::Date, true, true,
     [](const FieldSource &s) { return QVariant(s.row.periodEndDate); }},
    {u"\"type\"", u"type", u"Line", Kind::Text, false, true, [](const FieldSource &s) { return QVariant(s.kavType); }},
    {u"termdate", u"termdate", u"Termination date", Kind::Date, true, true,
     [](const FieldSource &s) { return s.terminating ? QVariant(s.row.transactionEffectiveDate) : QVariant(); }},
    {u"termreason", u"termreason", u"Termination reason", Kind::Text, true, true,
     [](const FieldSource &s) { return QVariant(s.reason); }},
};

QString dateText(const QDate &date)
{
    // An invalid date renders as empty text, so it matches a blank stored value.
    return date.isValid() ? date.toString(QStringLiteral("MM/dd/yyyy")) : QString();
}

} // namespace

QString PolicyField::sqlValue() const
{
    switch (kind) {
    case Kind::Integer:
        return QString::number(value.toInt());
    case Kind::Date:
        // An invalid date becomes the literal null, so an update from a transaction that does not
        // terminate the policy writes termdate=null.
        return value.isValid() ? sqlDateValue(value.toDate()) : QStringLiteral("null");
    case Kind::Logical:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::Number:
        return sqlFloatValue(value.toDouble());
    case Kind::Text:
        return quoteSql(value.toString());
    }
    return {};
}

QString PolicyField::text() const
{
    return textOf(value);
}

QString PolicyField::textOf(const QVariant &stored) const
{
    // An invalid or null value is blank for every kind, so a blank stored field equals a blank new
    // value.
    if (!stored.isValid() || stored.isNull())
        return {};
    switch (kind) {
    case Kind::Integer:
        return QString::number(stored.toInt());
    case Kind::Date:
        // A stored date may come back as another type, and dateFromVariant converts it before the
        // mm/dd/yyyy formatting.
        return dateText(stored.typeId() == QMetaType::QDate ? stored.toDate() : dateFromVariant(stored));
    case Kind::Logical:
        return stored.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    case Kind::Number:
        // Numbers use the same formatter as the SQL literal, so the displayed amount is exactly
        // what the statement writes.
        return sqlFloatValue(stored.toDouble());
    case Kind::Text:
        return stored.toString();
    }
    return {};
}

bool PolicyField::sameAs(const QVariant &stored) const
{
    // Compares display texts, not QVariants, so a stored value read back with another type but
    // giving the same text counts as unchanged.
    return text() == textOf(stored);
}

QList<PolicyField> policyFields(Query &lookups, const TransactionRow &row, PolicyWrite write, int userId, int clientId)
{
    const bool insert = write == PolicyWrite::Insert;
    // reason and kavType are filled in after construction because both need lookups. kavType is
    // looked up only for an insert, since only an insert writes type.
    FieldSource source{row, userId, clientId, isTerminationType(row.transactionType), {}, {}};
    source.reason = lookupCodeDescription(lookups, QStringLiteral("REACD"), row.terminationReason);
    if (insert)
        source.kavType = lookupKavCode(lookups, QStringLiteral("LOBCD"), row.lobCode);
    lookups.close();

    QList<PolicyField> fields;
    for (const FieldDefinition &definition : fieldDefinitions) {
        // Skips rows not flagged for this kind of write; entryid, entrydate, groupid, company and
        // type are written only by an insert.
        if (!(insert ? definition.insert : definition.update))
            continue;
        PolicyField field;
        field.column = QString::fromUtf16(definition.column);
        field.name = QString::fromUtf16(definition.name);
        field.caption = QString::fromUtf16(definition.caption);
        field.kind = definition.kind;
        field.value = definition.value(source);
        // An update keeps the policy's premium when the transaction ends the
        // policy or brings no premium; a new policy always gets one.
        if (!insert && field.name == QLatin1String("premium")) {
            if (source.terminating) {
                field.written = false;
                field.keptReason = QStringLiteral("kept: a cancellation leaves the premium as it is");
            } else if (!(row.premium > 0)) {
                field.written = false;
                field.keptReason = QStringLiteral("kept: the download carries no premium");
            }
        }
        fields << field;
    }
    return fields;
}

QString policyUpdateAssignments(const QList<PolicyField> &fields)
{
    QStringList assignments;
    // Kept fields are left out, so the update of a cancellation never names premium.
    for (const PolicyField &field : fields)
        if (field.written)
            assignments << field.column + QLatin1Char('=') + field.sqlValue();
    return assignments.join(QStringLiteral(", "));
}

QString policyInsertColumnsAndValues(const QList<PolicyField> &fields)
{
    QStringList columns, values;
    for (const PolicyField &field : fields) {
        if (!field.written)
            continue;
        columns << field.column;
        values << field.sqlValue();
    }
    // Columns and values are collected in the same loop, so the nth column always pairs with the
    // nth value.
    return QLatin1Char('(') + columns.join(QStringLiteral(", ")) + QStringLiteral(") values(") +
           values.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace al3
