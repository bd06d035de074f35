/*
 * Wraps a forward-only QSqlQuery prepared once from the translated statement; run rebinds
 * positional values each call, and any failure becomes a DatabaseError carrying the untranslated
 * statement.
 */
#include "store/PreparedStatement.h"

#include "store/Connection.h"
#include "store/DatabaseError.h"

#include <QSqlError>

namespace al3 {

PreparedStatement::PreparedStatement(Connection &connection, const QString &statement)
    : statement_(statement), query_(connection.database())
{
    query_.setForwardOnly(true);
    if (!query_.prepare(connection.translate(statement)))
        throw DatabaseError(query_.lastError().text(), statement);
}

void PreparedStatement::run(const QVariantList &values)
{
    // Finishing first releases any result left from the previous run before new values are bound.
    query_.finish();
    for (int i = 0; i < values.size(); ++i)
        query_.bindValue(i, values.at(i));
    if (!query_.exec())
        throw DatabaseError(query_.lastError().text(), statement_);
}

} // namespace al3
