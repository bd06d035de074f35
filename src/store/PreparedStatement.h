#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace al3 {

class Connection;

// One statement of the program's dialect, prepared once and run with bound
// values as often as needed. Every failure is thrown as DatabaseError.
class PreparedStatement {
public:
    PreparedStatement(Connection &connection, const QString &statement);

    // Runs with these values for the "?" placeholders; a SELECT is then on
    // its first row when next() is called.
    void run(const QVariantList &values = {});
    bool next() { return query_.next(); }
    QVariant value(int column) const { return query_.value(column); }
    int rowsAffected() const { return query_.numRowsAffected(); }
    void finish() { query_.finish(); }

private:
    QString statement_;
    QSqlQuery query_;
};

} // namespace al3
