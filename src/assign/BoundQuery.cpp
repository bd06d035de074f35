/*
 * Runs one SQL statement with positional bind values on the connection's database after the
 * connection translates it, and throws DatabaseError when preparing or executing fails.
 */
#include "assign/BoundQuery.h"

#include "store/Connection.h"
#include "store/DatabaseError.h"

#include <QSqlError>

namespace al3 {

QSqlQuery runBound(Connection &connection, const QString &sql, const QVariantList &binds)
{
    const QString statement = connection.translate(sql);
    QSqlQuery q(connection.database());
    q.setForwardOnly(true);
    if (!q.prepare(statement))
        throw DatabaseError(q.lastError().text(), statement);
    // Values fill the placeholders in list order.
    for (const QVariant &v : binds)
        q.addBindValue(v);
    if (!q.exec())
        throw DatabaseError(q.lastError().text(), statement);
    return q;
}

} // namespace al3
