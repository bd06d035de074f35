#pragma once

#include "assign/ClientDirectory.h"

#include <QAbstractListModel>

namespace al3 {

// The client list as a window onto the name order: it holds the pages read so
// far around the place it was positioned on, reads the next page when the view
// scrolls to the end (fetchMore) and the previous one when it reaches the top
// (fetchEarlier). Positioning on a client reads only the pages around it.
class ClientListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int pageSize = 100;

    explicit ClientListModel(ClientDirectory &directory, QObject *parent = nullptr);

    // Starts again from the first client.
    void reload();
    // Reads the pages around the client and returns its row.
    int positionOn(const ClientEntry &client);
    // Reads the page before the first row held; returns the rows added at the top.
    int fetchEarlier();
    bool atStart() const { return atStart_; }

    ClientEntry entry(int row) const { return rows_.value(row); }
    int rowOf(int clientId) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    ClientDirectory &directory_;
    QList<ClientEntry> rows_;
    bool atStart_ = true;
    bool atEnd_ = true;
};

} // namespace al3
