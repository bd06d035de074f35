#pragma once

#include <QSqlQueryModel>

namespace al3 {

class Connection;

// The import sessions, newest first, fetched as the grid scrolls: "Date"
// (M/d/yyyy) and "Number"; the session's file list under Qt::UserRole.
class SessionListModel : public QSqlQueryModel {
    Q_OBJECT

public:
    explicit SessionListModel(Connection &connection, QObject *parent = nullptr);
    void reload();
    int sessionId(int row) const;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    Connection &connection_;
};

} // namespace al3
