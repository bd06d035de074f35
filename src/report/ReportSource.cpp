/*
 * Builds and runs the report's SQL against the transactions table. The constructor records, for
 * each layout column, whether the schema types it as a date or a logical value, and setCriteria
 * turns criteria into a where and order part with bound values. countRows, fetchRows and
 * forEachRow all run that one statement through runBound, find result columns by name once per
 * query, and convert values in readRow so dates and logicals arrive in one form. The drop-down
 * lists come from distinct-value queries that are trimmed, sorted and deduplicated, and
 * reportValueText turns a row value into its printed text.
 */
#include "report/ReportSource.h"

#include "store/Connection.h"
#include "store/DatabaseError.h"
#include "store/Query.h"
#include "store/Schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace al3 {

namespace {

// The client's name and the carrier's name are looked up per row, by key.
const char *const ClientName = "(select c.keyfield from cinfo c where t.assigned_to=c.id)";
// Both subqueries use the outer alias t, so they only work inside a statement that names the
// transactions table t, as selectStatement and countRows do.
const char *const CarrierName = "(select n.al3_company_name from naiccodes n where n.naic_code=t.naic)";

// The statement is translated to the engine's dialect before prepare, and values are bound
// positionally in list order. Either a failed prepare or a failed exec throws DatabaseError with
// the driver's message and the untranslated statement.
void runBound(QSqlQuery &query, Connection &connection, const QString &statement, const QVariantList &values)
{
    if (!query.prepare(connection.translate(statement)))
        throw DatabaseError(query.lastError().text(), statement);
    for (const QVariant &v : values)
        query.addBindValue(v);
    if (!query.exec())
        throw DatabaseError(query.lastError().text(), statement);
}

} // namespace

// isDate_ and isLogical_ get one entry per layout column in the same order as columns_, so readRow
// indexes all three by one position. A column the table does not define gets false in both and its
// value passes through unchanged.
ReportSource::ReportSource(Connection &connection, const ReportLayout &layout)
    : connection_(connection), columns_(layout.rowColumns())
{
    const TableDef *table = findTable(QStringLiteral("al3transactions"));
    for (const QString &c : columns_) {
        const ColumnDef *def = table->column(c);
        isDate_ << (def && def->type == ColumnType::Date);
        isLogical_ << (def && def->type == ColumnType::Logical);
    }
    // Starts with empty criteria so a statement exists before any caller sets one.
    setCriteria({});
}

void ReportSource::setCriteria(const ReportCriteria &criteria)
{
    statement_ = buildReportStatement(criteria, connection_.engine());
}

// keyfield and carrier_name are skipped in the loop because they always come from the two lookup
// subqueries appended last, wherever the layout puts them. readRow finds columns by name, so
// select order need not match layout order.
QString ReportSource::selectStatement() const
{
    QStringList select;
    for (const QString &c : columns_) {
        if (c == QLatin1String("keyfield") || c == QLatin1String("carrier_name"))
            continue;
        // Column names come from the layout, checked against the schema.
        select << QLatin1Char('"') + c + QLatin1Char('"');
        // Quoting first and then prefixing gives t."premium" for a column named premium.
        select.last().prepend(QStringLiteral("t."));
    }
    select << QLatin1String(ClientName) + QStringLiteral(" as keyfield");
    select << QLatin1String(CarrierName) + QStringLiteral(" as carrier_name");
    return QStringLiteral("select ") + select.join(QStringLiteral(", ")) +
           QStringLiteral(" from al3data\\al3transactions t") + statement_.where + statement_.order;
}

qint64 ReportSource::countRows()
{
    QSqlQuery query(connection_.database());
    query.setForwardOnly(true);
    // Only the where part is used, since ordering cannot change a count; the same values are
    // bound, so the count matches what fetchRows pages through. An empty result reads as 0.
    runBound(query, connection_, QStringLiteral("select count(*) from al3data\\al3transactions t") + statement_.where,
             statement_.values);
    return query.next() ? query.value(0).toLongLong() : 0;
}

QList<ReportRow> ReportSource::fetchRows(qint64 first, int count)
{
    QSqlQuery query(connection_.database());
    query.setForwardOnly(true);
    // Negative arguments are clamped to 0, so fetchRows(-5, 20) asks for the first 20 rows. Limit
    // and offset go into the text as plain numbers after where and order, so the bound values
    // still line up with their placeholders.
    runBound(query, connection_,
             selectStatement() +
                 QStringLiteral(" limit %1 offset %2").arg(std::max(0, count)).arg(std::max<qint64>(0, first)),
             statement_.values);
    QList<ReportRow> rows;
    rows.reserve(count);
    // Positions are looked up once per query rather than once per row.
    const QList<int> positions = valuePositions(query);
    while (query.next())
        rows << readRow(query, positions);
    return rows;
}

// No limit is added: the whole result is read in order, and a callback returning false leaves the
// remaining rows unread.
void ReportSource::forEachRow(const std::function<bool(const ReportRow &)> &row)
{
    QSqlQuery query(connection_.database());
    query.setForwardOnly(true);
    runBound(query, connection_, selectStatement(), statement_.values);
    const QList<int> positions = valuePositions(query);
    while (query.next())
        if (!row(readRow(query, positions)))
            break;
}

// indexOf gives -1 for a name the result lacks.
QList<int> ReportSource::valuePositions(const QSqlQuery &query) const
{
    const QSqlRecord record = query.record();
    QList<int> positions;
    positions.reserve(columns_.size());
    for (const QString &column : columns_)
        positions << record.indexOf(column);
    return positions;
}

// A null value stays a null QVariant before any type check, so an empty date is never converted.
// Date columns go through dateFromVariant and logical columns become bool, so reportValueText sees
// QDate or bool whatever the driver returned.
ReportRow ReportSource::readRow(const QSqlQuery &query, const QList<int> &positions) const
{
    ReportRow row;
    row.reserve(columns_.size());
    for (qsizetype i = 0; i < columns_.size(); ++i) {
        const QVariant v = query.value(positions[i]);
        if (v.isNull())
            row << QVariant();
        else if (isDate_[i])
            row << QVariant(dateFromVariant(v));
        else if (isLogical_[i])
            row << QVariant(v.toBool());
        else
            row << v;
    }
    return row;
}

QStringList ReportSource::distinctValues(const QString &select)
{
    QSqlQuery query(connection_.database());
    query.setForwardOnly(true);
    runBound(query, connection_, select, {});
    QStringList values;
    while (query.next()) {
        // Trimming before the empty check also drops values made only of blanks.
        const QString v = query.value(0).toString().trimmed();
        if (!v.isEmpty())
            values << v;
    }
    // Case-insensitive order with a case-sensitive tie-break puts "ABC" right before "abc" in a
    // fixed order. std::unique then drops only exact duplicates, so both spellings stay.
    std::sort(values.begin(), values.end(), [](const QString &a, const QString &b) {
        const int byName = a.compare(b, Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : a < b;
    });
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

namespace {

// The distinct values of a column of the transactions, each found by one step
// along the column's index from the one before: as many steps as there are
// values, however many transactions hold them.
QString distinctTransactionColumn(const QString &column)
{
    // The recursion starts at the column's minimum and each step takes the smallest value above
    // the last one. When none is left, the subquery yields null, which stops the recursion, and
    // the outer where drops that null row. The column name is pasted into the text, so only known
    // column names may be passed.
    return QStringLiteral("with recursive v(x) as (select min(%1) from al3data\\al3transactions union all "
                          "select (select min(t.%1) from al3data\\al3transactions t where t.%1 > v.x) from v "
                          "where v.x is not null) select x from v where x is not null")
        .arg(column);
}

} // namespace

QStringList ReportSource::transactionTypes()
{
    return distinctValues(distinctTransactionColumn(QStringLiteral("transaction_type")));
}

QStringList ReportSource::carrierNames()
{
    // Only carriers with at least one stored transaction, found through the naic index.
    return distinctValues(QStringLiteral("select distinct n.al3_company_name from naiccodes n where exists "
                                         "(select 1 from al3data\\al3transactions t where t.naic=n.naic_code)"));
}

QStringList ReportSource::lines()
{
    return distinctValues(distinctTransactionColumn(QStringLiteral("line")));
}

// Dates use month/day/year. Other values use QVariant::toString with trailing whitespace removed
// but leading blanks kept, so "  AB  " prints as "  AB". A null value prints as an empty string.
QString reportValueText(const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("MM/dd/yyyy"));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    default: {
        QString text = value.toString();
        while (!text.isEmpty() && text.back().isSpace())
            text.chop(1);
        return text;
    }
    }
}

} // namespace al3
