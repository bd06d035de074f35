#pragma once

#include <QString>

namespace al3 {

enum class Engine { Sqlite, Postgres };

// Turns a statement written in the program's own dialect into the engine's:
//   al3data\name          -> al3data.name (an attached database or a schema)
//   {d 'mm/dd/yyyy'}      -> the engine's date literal; {d ''} -> null
//   select [distinct] top n ... -> select [distinct] ... limit n
//   "TYPE"                -> "type" (quoted names are stored in lower case)
//   like                  -> ilike on PostgreSQL, so matching ignores letter case on both
// The inside of string literals is never changed. Throws DatabaseError on a
// date escape that holds no valid date.
QString translateSql(const QString &statement, Engine engine);

} // namespace al3
