#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace al3 {

class Connection;

// Runs one statement of the program's dialect with its values bound ("?"),
// forward-only; throws DatabaseError with the engine's text and the statement.
QSqlQuery runBound(Connection &connection, const QString &sql, const QVariantList &binds = {});

} // namespace al3
