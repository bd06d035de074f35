#pragma once

#include <QDate>
#include <QIdentityProxyModel>

class QSqlQueryModel;
class QSqlRecord;

namespace al3 {

class Connection;

// The policies of one client for the Move Policy grid, fetched as it scrolls:
// a picture column and "Type", "Policy #", " Company", "End". The picture
// tells a downloaded policy from one entered by hand, pending changes, and an
// ended term; an inactive policy has none and is written in grey, its end
// date after a "$".
class PolicyListModel : public QIdentityProxyModel {
    Q_OBJECT

public:
    explicit PolicyListModel(Connection &connection, QObject *parent = nullptr);
    // clientId -1 empties the list.
    void reload(int clientId);
    int policyId(int row) const;
    QSqlRecord record(int row) const;
    // Index of the picture a policy shows (0..4), -1 for none.
    static int pictureIndex(bool active, const QString &al3id, bool hasPending, const QDate &periodEnd,
                            const QDate &today);

    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    Connection &connection_;
    QSqlQueryModel *source_;
    QDate today_;
};

} // namespace al3
