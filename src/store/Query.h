#pragma once

#include <QDate>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <memory>

namespace al3 {

class Connection;

// An SQL query bound to a connection. Holds one statement at a time and, after
// a SELECT, a cursor on a row. Statements are written in the program's dialect.
class Query {
public:
    explicit Query(Connection &connection);

    // Closes, runs the SELECT and moves to the first row. Throws DatabaseError.
    void open(const QString &select);
    // Closes, runs the statement and closes again. Throws DatabaseError.
    void execute(const QString &statement);
    void close();

    bool eof() const { return eof_; }
    void next();
    // Values of the current row by column name (case-insensitive).
    QVariant value(const QString &column) const;
    QString text(const QString &column) const;  // null -> ""
    int integer(const QString &column) const;   // null -> 0
    double number(const QString &column) const; // null -> 0
    bool logical(const QString &column) const;  // null -> false
    QDate date(const QString &column) const;    // null -> invalid date
    bool isNull(const QString &column) const;
    QSqlRecord record() const;
    int recordCount(); // rows of the open result

    Connection &connection() const { return connection_; }

private:
    Connection &connection_;
    QSqlQuery query_;
    bool eof_ = true;
};

// Dates come back from SQLite as ISO text and from PostgreSQL as dates.
QDate dateFromVariant(const QVariant &value);

std::unique_ptr<Query> createQuery(Connection &connection);
void freeQuery(std::unique_ptr<Query> &query);
void openQuery(Query &query, const QString &select);
void executeSql(Query &query, const QString &statement);
// select code from codes where groupid = n order by code
void loadCodeList(Query &query, int group);
// The 9BIS record of the transaction, or empty.
QString fetchInsuredAddressLine(Query &query, int transactionId);

} // namespace al3
