/*
 * Builds the where and order clauses of the transaction report, with positional values, from the
 * ticked criteria. Each condition appends its placeholders and its values in the same order, so
 * s.values lines up with the ? marks in s.where. The remaining functions map criteria to captions
 * and sort columns and build escaped like patterns.
 */
#include "report/ReportCriteria.h"

#include "store/Schema.h"

namespace al3 {

namespace {

// A blank value adds nothing. Otherwise the trimmed value must equal the column exactly.
void addTextCondition(ReportStatement &s, QStringList &conditions, const QString &column, const QString &value)
{
    if (value.trimmed().isEmpty())
        return;
    conditions << QStringLiteral("(t.%1=?)").arg(column);
    s.values << value.trimmed();
}

// Both ends are needed, or no condition is added. The range is inclusive, with dates passed in ISO
// form.
void addDateRange(ReportStatement &s, QStringList &conditions, const QString &column, const QDate &from,
                  const QDate &to)
{
    if (!from.isValid() || !to.isValid())
        return;
    conditions << QStringLiteral("((t.%1 >= ?) and (t.%1 <= ?))").arg(column);
    s.values << from.toString(Qt::ISODate) << to.toString(Qt::ISODate);
}

} // namespace

ReportStatement buildReportStatement(const ReportCriteria &c, Engine engine)
{
    ReportStatement s;
    QStringList conditions;
    if (c.isTicked(ReportCriterion::Transaction))
        addTextCondition(s, conditions, QStringLiteral("transaction_type"), c.transactionType);
    if (c.isTicked(ReportCriterion::Line))
        addTextCondition(s, conditions, QStringLiteral("line"), c.line);
    // Any other assigned choice adds no condition.
    if (c.isTicked(ReportCriterion::Assigned)) {
        if (c.assigned == AssignedChoice::Assigned)
            conditions << QStringLiteral("(t.assigned=true)");
        else if (c.assigned == AssignedChoice::Unassigned)
            conditions << QStringLiteral("(t.assigned=false)");
    }
    if (c.isTicked(ReportCriterion::PolicyNumber) && !c.policyNumber.trimmed().isEmpty()) {
        const QString part = c.policyNumber.trimmed();
        // The substring structure names the few candidates; the like keeps the result exact.
        if (const BoundSelect candidates = transactionPolicyContainsCandidates(engine, part);
            !candidates.sql.isEmpty()) {
            // The candidate select's values are appended before the like pattern because its
            // placeholders come first in the condition.
            conditions << QStringLiteral("(t.transaction_id in (%1) and t.policy_number like ? escape '\\')")
                              .arg(candidates.sql);
            s.values << candidates.values;
        } else {
            conditions << QStringLiteral("(t.policy_number like ? escape '\\')");
        }
        // The pattern is appended last in both branches, matching the one like placeholder.
        s.values << containsPattern(part);
    }
    if (c.isTicked(ReportCriterion::TransactionDate))
        addDateRange(s, conditions, QStringLiteral("transaction_date"), c.transactionFrom, c.transactionTo);
    if (c.isTicked(ReportCriterion::EffectiveDate))
        addDateRange(s, conditions, QStringLiteral("transaction_effective_date"), c.effectiveFrom, c.effectiveTo);
    if (c.isTicked(ReportCriterion::DateImported))
        addDateRange(s, conditions, QStringLiteral("import_date"), c.importedFrom, c.importedTo);
    if (c.isTicked(ReportCriterion::Carrier) && !c.carrier.trimmed().isEmpty()) {
        // The carrier's name as the report shows it, narrowed in the statement.
        conditions << QStringLiteral(
            "(t.naic in (select n.naic_code from naiccodes n where trim(n.al3_company_name)=?))");
        s.values << c.carrier.trimmed();
    }
    // Conditions are joined with "and". With none ticked or filled, where stays empty.
    if (!conditions.isEmpty())
        s.where = QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));

    QStringList order;
    // Sort entries are applied in the order the user listed them, each with its own direction.
    for (const ReportSortEntry &e : c.sortOrder)
        order << criterionSortColumn(e.criterion) + (e.descending ? QStringLiteral(" desc") : QString());
    // The id runs the way the last sort entry does, so that an index on that
    // column and the id gives the rows in order, read forwards or backwards.
    const bool lastDescending = !c.sortOrder.isEmpty() && c.sortOrder.last().descending;
    order << (lastDescending ? QStringLiteral("t.transaction_id desc") : QStringLiteral("t.transaction_id"));
    s.order = QStringLiteral(" order by ") + order.join(QStringLiteral(", "));
    return s;
}

QString criterionCaption(ReportCriterion criterion)
{
    switch (criterion) {
    case ReportCriterion::Transaction:
        return QStringLiteral("Transaction");
    case ReportCriterion::Carrier:
        return QStringLiteral("Carrier");
    case ReportCriterion::Line:
        return QStringLiteral("Line");
    case ReportCriterion::DateImported:
        return QStringLiteral("Date Imported");
    case ReportCriterion::TransactionDate:
        return QStringLiteral("Transaction Date");
    case ReportCriterion::EffectiveDate:
        return QStringLiteral("Effective Date");
    case ReportCriterion::Assigned:
        return QStringLiteral("Assigned");
    case ReportCriterion::PolicyNumber:
        return QStringLiteral("Policy Number");
    }
    return {};
}

// Each criterion from 0 up to Carrier is tried, and its caption is compared exactly and
// case-sensitively. On no match, false is returned and *criterion is left unchanged.
bool criterionFromCaption(const QString &caption, ReportCriterion *criterion)
{
    for (int i = 0; i <= int(ReportCriterion::Carrier); ++i) {
        if (criterionCaption(ReportCriterion(i)) == caption) {
            *criterion = ReportCriterion(i);
            return true;
        }
    }
    return false;
}

QString criterionSortColumn(ReportCriterion criterion)
{
    switch (criterion) {
    case ReportCriterion::Transaction:
        return QStringLiteral("t.transaction_type");
    case ReportCriterion::Carrier:
        return QStringLiteral("carrier_name");
    case ReportCriterion::Line:
        return QStringLiteral("t.line");
    case ReportCriterion::DateImported:
        return QStringLiteral("t.import_date");
    case ReportCriterion::TransactionDate:
        return QStringLiteral("t.transaction_date");
    case ReportCriterion::EffectiveDate:
        return QStringLiteral("t.transaction_effective_date");
    case ReportCriterion::Assigned:
        return QStringLiteral("t.active"); // the assigned criterion sorts by the active flag
    case ReportCriterion::PolicyNumber:
        return QStringLiteral("t.policy_number");
    }
    return {};
}

QString sortDirectionText(bool descending)
{
    return descending ? QStringLiteral("Decending") : QStringLiteral("Ascending");
}

// Each %, _ and backslash is escaped with a backslash, to match the "escape '\'" clause, and the
// text is wrapped in %. For example, "12_3%" becomes "%12\_3\%%". Empty text gives "%%", which
// matches every value.
QString containsPattern(const QString &text)
{
    QString pattern;
    pattern.reserve(text.size() + 8);
    pattern += QLatin1Char('%');
    for (const QChar ch : text) {
        if (ch == QLatin1Char('%') || ch == QLatin1Char('_') || ch == QLatin1Char('\\'))
            pattern += QLatin1Char('\\');
        pattern += ch;
    }
    pattern += QLatin1Char('%');
    return pattern;
}

} // namespace al3
