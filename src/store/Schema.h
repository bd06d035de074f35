#pragma once

#include "store/SqlDialect.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <vector>

namespace al3 {

enum class ColumnType { Integer, AutoInc, Character, Memo, Logical, Date, Double };

struct ColumnDef {
    QString name; // lower case, as stored
    ColumnType type;
    int width = 0; // Character only; 0 for an unbounded text
};

struct IndexDef {
    QString name;
    QString expression; // column list or expression, in the engine-neutral form
    bool unique = false;
};

struct TableDef {
    QString name; // e.g. "al3transactions"
    bool own;     // true: lives in al3data; false: a host table
    std::vector<ColumnDef> columns;
    QStringList key; // columns that identify a row; empty for one-row tables
    std::vector<IndexDef> indexes;

    // "al3data\al3transactions" or "cinfo": how statements of the program name it.
    QString sqlName() const;
    const ColumnDef *column(const QString &name) const; // case-insensitive
};

// Every table the program reads or writes, in creation order.
const std::vector<TableDef> &schema();
const TableDef *findTable(const QString &name); // "al3data\x", "al3data/x.adt", "x"

enum class SchemaMode {
    EmptyDatabase,  // every table is new
    BesideExisting, // the agency's tables exist: create only what is missing, fill the
                    // search structures from the policies there, write no host row;
                    // running it again changes nothing
};

// Statements that create the tables, their indexes, the policy number search
// structures and the counter rows, in the engine's dialect.
QStringList createSchemaStatements(Engine engine, SchemaMode mode = SchemaMode::EmptyDatabase);

// The tables the program itself creates and relies on, as "al3data.name" (or
// the bare name of a structure beside the host tables).
QStringList ownStructureNames(Engine engine);

// A select of the ids of the cpolicy rows whose trimmed policyno may contain
// `number` (letter case ignored), served by the engine's policy number index
// that createSchemaStatements makes: a superset of the exact matches, to be
// combined with the exact condition. Empty when the index cannot serve the
// number (a LIKE wildcard or backslash in it on PostgreSQL).
QString policynoContainsCandidates(Engine engine, const QString &number);

// A select with its bound values.
struct BoundSelect {
    QString sql; // empty when there is nothing to narrow by
    QVariantList values;
};

// A select of the ids of the stored transactions whose policy number may
// contain `part` (letter case ignored), served by the substring structure that
// createSchemaStatements makes: a superset of the exact matches, to be combined
// with the exact condition. Empty for a part the structure cannot serve.
BoundSelect transactionPolicyContainsCandidates(Engine engine, const QString &part);

// Name of the table holding record locks on the local engine.
inline constexpr const char *LockTableName = "al3locks";

} // namespace al3
