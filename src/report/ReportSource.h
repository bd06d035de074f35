#pragma once

#include "report/ReportCriteria.h"
#include "report/ReportLayout.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <QVariantList>
#include <functional>

class QSqlQuery;

namespace al3 {

class Connection;

// One row of the report: the values of ReportLayout::rowColumns(), in order.
// Dates come as QDate and logical columns as bool on both engines.
using ReportRow = QVariantList;

// The report's statements: the criteria lists, the number of rows, the rows
// of one page, and every row once for printing and export. Every value typed
// by a person is bound; nothing here is kept between calls but the statement.
class ReportSource {
public:
    ReportSource(Connection &connection, const ReportLayout &layout);

    void setCriteria(const ReportCriteria &criteria);
    const ReportStatement &statement() const { return statement_; }

    qint64 countRows();
    QList<ReportRow> fetchRows(qint64 first, int count);
    // Calls `row` for every row in report order from a forward-only cursor;
    // stops early when it returns false.
    void forEachRow(const std::function<bool(const ReportRow &)> &row);

    // The values the criteria's drop-down lists offer, trimmed, without empty ones.
    QStringList transactionTypes();
    QStringList carrierNames();
    QStringList lines();

    // The full select with its where and order parts, in the program's dialect.
    QString selectStatement() const;

private:
    QStringList distinctValues(const QString &select);
    // Where each column of the layout is in the query's result, found once per statement.
    QList<int> valuePositions(const QSqlQuery &query) const;
    ReportRow readRow(const QSqlQuery &query, const QList<int> &positions) const;

    Connection &connection_;
    QStringList columns_;
    QList<bool> isDate_, isLogical_;
    ReportStatement statement_;
};

// A report value as printed and exported: dates mm/dd/yyyy, logical values
// Yes / No, texts without trailing blanks.
QString reportValueText(const QVariant &value);

} // namespace al3
