/*
 * Holds a contiguous run of clients in name order, read from ClientDirectory in pages of pageSize.
 * reload() starts at the first client, positionOn() centres the run on one client, fetchEarlier()
 * prepends the page before the first held row, and fetchMore() appends the page after the last.
 * atStart_ and atEnd_ record whether the directory ran out in each direction.
 */
#include "ui/ClientListModel.h"

#include <QFont>

namespace al3 {

ClientListModel::ClientListModel(ClientDirectory &directory, QObject *parent)
    : QAbstractListModel(parent), directory_(directory)
{
}

void ClientListModel::reload()
{
    beginResetModel();
    rows_ = directory_.after(std::nullopt, pageSize);
    atStart_ = true;
    // A page shorter than pageSize means the directory is exhausted: 37 rows set atEnd_. A page of
    // exactly 100 leaves atEnd_ false, and the next fetchMore reads an empty page and then sets
    // it.
    atEnd_ = rows_.size() < pageSize;
    endResetModel();
}

int ClientListModel::positionOn(const ClientEntry &client)
{
    // A client already held is returned without reading the directory again.
    if (const int row = rowOf(client.id); row >= 0)
        return row;
    beginResetModel();
    rows_ = directory_.before(client, pageSize);
    atStart_ = rows_.size() < pageSize;
    // The client's row is the number of rows read before it: a full earlier page puts it at row
    // 100.
    const int row = int(rows_.size());
    rows_.push_back(client);
    const QList<ClientEntry> later = directory_.after(client, pageSize);
    atEnd_ = later.size() < pageSize;
    rows_ += later;
    endResetModel();
    return row;
}

int ClientListModel::fetchEarlier()
{
    // With no rows there is no first entry to read backwards from.
    if (atStart_ || rows_.isEmpty())
        return 0;
    const QList<ClientEntry> earlier = directory_.before(rows_.front(), pageSize);
    atStart_ = earlier.size() < pageSize;
    if (earlier.isEmpty())
        return 0;
    // Rows are inserted at the top, so the view shifts its existing rows down rather than
    // resetting.
    beginInsertRows(QModelIndex(), 0, int(earlier.size()) - 1);
    rows_ = earlier + rows_;
    endInsertRows();
    return int(earlier.size());
}

int ClientListModel::rowOf(int clientId) const
{
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == clientId)
            return i;
    return -1;
}

int ClientListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ClientListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    if (role == Qt::DisplayRole)
        return rows_[index.row()].keyfield;
    if (role == Qt::UserRole)
        return rows_[index.row()].id;
    return {};
}

QVariant ClientListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section != 0)
        return {};
    if (role == Qt::DisplayRole)
        return tr("Client Name");
    if (role == Qt::FontRole) {
        QFont font;
        font.setUnderline(true);
        return font;
    }
    return {};
}

bool ClientListModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !atEnd_;
}

void ClientListModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || atEnd_)
        return;
    const QList<ClientEntry> later =
        directory_.after(rows_.isEmpty() ? std::nullopt : std::optional(rows_.back()), pageSize);
    atEnd_ = later.size() < pageSize;
    if (later.isEmpty())
        return;
    beginInsertRows(QModelIndex(), int(rows_.size()), int(rows_.size() + later.size()) - 1);
    rows_ += later;
    endInsertRows();
}

} // namespace al3
