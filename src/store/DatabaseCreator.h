#pragma once

#include "store/SqlDialect.h"

#include <QString>
#include <QStringList>

namespace al3 {

// Tables of the schema that already exist in the database at dataPath.
QStringList existingTables(const QString &dataPath, Engine engine);

// Creates every table, its indexes and the counter rows on an empty database
// (for SQLite the folder and files are made as well), all in one transaction.
// Refuses, changing nothing, when any of the tables exists already: throws
// DatabaseError saying which.
void createDatabase(const QString &dataPath, Engine engine);

} // namespace al3
