#pragma once

#include "store/Schema.h"
#include "store/SqlDialect.h"

#include <QString>
#include <QStringList>

namespace al3 {

// Tables of the schema that already exist in the database at dataPath.
QStringList existingTables(const QString &dataPath, Engine engine);

class Connection;

// Creates every table, its indexes and the counter rows (for SQLite the folder
// and files are made as well), all in one transaction.
//   EmptyDatabase:  refuses, changing nothing, when any of the tables exists
//                   already: throws DatabaseError saying which.
//   BesideExisting: an agency's database; creates what is missing of the
//                   program's own structures and leaves every host row as it
//                   is. Safe to run again. A right granted more than once
//                   (before rights were unique) keeps its first row; the
//                   others are removed and named in the notes returned.
QStringList createDatabase(const QString &dataPath, Engine engine, SchemaMode mode = SchemaMode::EmptyDatabase);

// The program's own structures the database lacks (see ownStructureNames).
QStringList missingOwnStructures(Connection &connection);
// Throws DatabaseError naming the command that creates them when any is missing.
void checkOwnStructures(Connection &connection);

} // namespace al3
