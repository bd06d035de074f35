/*
 * Lists import sessions from the al3sessions table for a grid, highest session number first, after
 * passing the SQL text through the connection's translate. Column 1 holds the number that
 * sessionId reads, and column 2 holds the file list that data returns under Qt::UserRole.
 */
#include "ui/SessionListModel.h"

#include "store/Connection.h"
#include "store/Query.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace al3 {

SessionListModel::SessionListModel(Connection &connection, QObject *parent)
    : QSqlQueryModel(parent), connection_(connection)
{
}

void SessionListModel::reload()
{
    QSqlQuery query(connection_.database());
    query.exec(connection_.translate(QStringLiteral("select session_date, session_id, session_files from "
                                                    "al3data\\al3sessions order by session_id desc")));
    setQuery(std::move(query));
    setHeaderData(0, Qt::Horizontal, QStringLiteral("Date"));
    setHeaderData(1, Qt::Horizontal, QStringLiteral("Number"));
}

int SessionListModel::sessionId(int row) const
{
    // Returns -1 for any row outside 0..rowCount()-1, the same value callers treat as no session.
    return row < 0 || row >= rowCount() ? -1 : record(row).value(1).toInt();
}

QVariant SessionListModel::data(const QModelIndex &index, int role) const
{
    // Qt::UserRole ignores the index's column and always yields column 2 of that row.
    if (role == Qt::UserRole)
        return record(index.row()).value(2);
    if (index.column() == 0 && role == Qt::DisplayRole) {
        const QDate day = dateFromVariant(QSqlQueryModel::data(index, role));
        // A date that does not convert shows as a blank cell, not as raw text.
        return day.isValid() ? QVariant(day.toString(QStringLiteral("M/d/yyyy"))) : QVariant();
    }
    return QSqlQueryModel::data(index, role);
}

} // namespace al3
