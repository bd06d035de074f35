/*
 * Translates a statement to the connection's dialect, prepares it, binds the values in placeholder
 * order and returns the rows affected. A failed prepare or exec throws DatabaseError carrying the
 * translated SQL.
 */
#include "transfer/CountedStatement.h"

#include "store/Connection.h"
#include "store/DatabaseError.h"

#include <QSqlError>
#include <QSqlQuery>

namespace al3 {

int executeCounted(Connection &connection, const QString &statement, const QVariantList &binds)
{
    const QString sql = connection.translate(statement);
    QSqlQuery query(connection.database());
    if (!query.prepare(sql))
        throw DatabaseError(query.lastError().text(), sql);
    for (const QVariant &value : binds)
        query.addBindValue(value);
    if (!query.exec())
        throw DatabaseError(query.lastError().text(), sql);
    // Qt gives -1 here when the driver cannot tell the count, so callers testing "> 0" treat that
    // as nothing changed.
    return query.numRowsAffected();
}

} // namespace al3
