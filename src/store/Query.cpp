/*
 * Runs translated SQL through a QSqlQuery owned by each Query, keeping its own end-of-rows flag so
 * that readers return a null value past the last row instead of failing. open and execute both
 * close first, which replaces the inner query with a fresh one on the same database, and execute
 * closes again so no result stays open. Free helpers wrap creation, freeing and a few fixed
 * statements, and dateFromVariant reads either engine's date form.
 */
#include "store/Query.h"

#include "store/Connection.h"
#include "store/DatabaseError.h"
#include "store/SqlLiterals.h"

#include <QSqlError>

namespace al3 {

Query::Query(Connection &connection) : connection_(connection), query_(connection.database()) {}

void Query::open(const QString &select)
{
    close();
    const QString sql = connection_.translate(select);
    if (!query_.exec(sql))
        throw DatabaseError(query_.lastError().text(), select);
    // eof_ is true when the result has no rows, so readers see an empty result at once.
    eof_ = !query_.first();
}

void Query::execute(const QString &statement)
{
    close();
    const QString sql = connection_.translate(statement);
    const bool ok = query_.exec(sql);
    // The error is read before the second close, which replaces the query and with it the error.
    const QSqlError error = query_.lastError();
    close();
    if (!ok)
        throw DatabaseError(error.text(), statement);
}

void Query::close()
{
    query_.finish();
    query_.clear();
    // A fresh QSqlQuery means a later open starts with no earlier statement or bound values.
    query_ = QSqlQuery(connection_.database());
    eof_ = true;
}

void Query::next()
{
    if (!eof_)
        eof_ = !query_.next();
}

QVariant Query::value(const QString &column) const
{
    if (eof_)
        return {};
    const QSqlRecord r = query_.record();
    const int index = r.indexOf(column);
    // An unknown column throws even though, past the last row, any name yields a null value.
    if (index < 0)
        throw DatabaseError(QStringLiteral("Column not found: %1").arg(column), query_.lastQuery());
    return query_.value(index);
}

QString Query::text(const QString &column) const
{
    return value(column).toString();
}
int Query::integer(const QString &column) const
{
    return value(column).toInt();
}
double Query::number(const QString &column) const
{
    return value(column).toDouble();
}
bool Query::logical(const QString &column) const
{
    return value(column).toBool();
}
QDate Query::date(const QString &column) const
{
    return dateFromVariant(value(column));
}
bool Query::isNull(const QString &column) const
{
    return value(column).isNull();
}
QSqlRecord Query::record() const
{
    return query_.record();
}

int Query::recordCount()
{
    if (!query_.isActive())
        return 0;
    // Counting walks the whole result, so the cursor is saved and put back; from before the first
    // row (negative at) it ends on the first row.
    const int at = query_.at();
    int count = 0;
    if (query_.first()) {
        count = 1;
        while (query_.next())
            ++count;
    }
    if (at >= 0)
        query_.seek(at);
    else
        query_.first();
    return count;
}

QDate dateFromVariant(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    const QString text = value.toString().trimmed();
    // left(10) keeps only the date part of text such as yyyy-MM-dd hh:mm:ss; text that does not
    // parse that way is tried as MM/dd/yyyy.
    QDate d = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = QDate::fromString(text, QStringLiteral("MM/dd/yyyy"));
    return d;
}

std::unique_ptr<Query> createQuery(Connection &connection)
{
    return std::make_unique<Query>(connection);
}

void freeQuery(std::unique_ptr<Query> &query)
{
    if (query)
        query->close();
    query.reset();
}

void openQuery(Query &query, const QString &select)
{
    query.open(select);
}
void executeSql(Query &query, const QString &statement)
{
    query.execute(statement);
}

void loadCodeList(Query &query, int group)
{
    query.open(QStringLiteral("select code from codes where groupid = %1 order by code").arg(group));
}

QString fetchInsuredAddressLine(Query &query, int transactionId)
{
    query.open(QStringLiteral("select al3_line from al3data\\al3groups where transaction_id=%1 and \"group\"='9BIS'")
                   .arg(transactionId));
    return query.eof() ? QString() : query.text(QStringLiteral("al3_line"));
}

} // namespace al3
