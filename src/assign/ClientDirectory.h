#pragma once

#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QVariantList>

#include <optional>

namespace al3 {

class Connection;

// One client row proper (id = groupid) of the client list.
struct ClientEntry {
    int id = 0;
    QString keyfield;
    QString key; // its place in the order, as the database computes it (sortKey())
    bool operator==(const ClientEntry &) const = default;
};

// The KAV clients in name order, read a page at a time through the index on
// the upper-cased keyfield: lists of any length open and search in the same
// few keyed statements. The order is the upper-cased keyfield, then the id.
class ClientDirectory {
public:
    explicit ClientDirectory(Connection &connection);

    // Up to `count` clients after `from` (from the start when there is none), in order.
    QList<ClientEntry> after(const std::optional<ClientEntry> &from, int count);
    // Up to `count` clients before `from`, in order (the nearest last).
    QList<ClientEntry> before(const ClientEntry &from, int count);
    // The first client whose keyfield starts with the text, ignoring case.
    std::optional<ClientEntry> firstStartingWith(const QString &prefix);
    // The client row proper with this id.
    std::optional<ClientEntry> byId(int id);
    // Every column of the client with this id; empty when there is none.
    QSqlRecord record(int id);

    // The expression the list is ordered and searched by (an index of cinfo).
    static QString sortKey();

private:
    QList<ClientEntry> select(const QString &sql, const QVariantList &binds);

    Connection &connection_;
};

} // namespace al3
