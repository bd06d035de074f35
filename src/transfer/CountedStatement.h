#pragma once

#include <QString>
#include <QVariantList>

namespace al3 {

class Connection;

// Runs a statement of the program's dialect with bound values ("?") and gives
// the number of rows it changed: the way a write claims a row that another
// workstation may have changed since it was read. Throws DatabaseError.
int executeCounted(Connection &connection, const QString &statement, const QVariantList &binds = {});

} // namespace al3
