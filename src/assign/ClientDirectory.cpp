/*
 * Pages through client rows proper (id = groupid) in the order of sortKey() and then id. after()
 * and before() continue from a given entry's computed key and id rather than from an offset, so
 * each page is one keyed statement. firstStartingWith and byId return entries of the same shape,
 * so either can seed the next page, and every list goes through select() and runBound.
 */
#include "assign/ClientDirectory.h"

#include "assign/BoundQuery.h"

#include <algorithm>

namespace al3 {

namespace {

} // namespace

ClientDirectory::ClientDirectory(Connection &connection) : connection_(connection) {}

QString ClientDirectory::sortKey()
{
    // A null keyfield sorts as the empty key, ahead of all others. Every list selects this same
    // expression as its third column, so ClientEntry::key holds exactly what the database ordered
    // by.
    return QStringLiteral("coalesce(upper(keyfield), '')");
}

QList<ClientEntry> ClientDirectory::select(const QString &sql, const QVariantList &binds)
{
    QSqlQuery q = runBound(connection_, sql, binds);
    QList<ClientEntry> rows;
    while (q.next())
        rows.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()});
    return rows;
}

QList<ClientEntry> ClientDirectory::after(const std::optional<ClientEntry> &from, int count)
{
    const QString key = sortKey();
    if (!from) {
        return select(QStringLiteral("select id, keyfield, %1 from cinfo where id = groupid order by %1, id limit %2")
                          .arg(key)
                          .arg(count),
                      {});
    }
    const QString k = from->key;
    // Spells (key, id) > (k, id) with a leading %1 >= ? that the index can use. From key SMITH
    // with id 12, SMITH 15 passes, SMITH 9 does not, and SMYTH passes on the key alone.
    return select(QStringLiteral("select id, keyfield, %1 from cinfo where id = groupid and "
                                 "%1 >= ? and (%1 > ? or id > ?) order by %1, id limit %2")
                      .arg(key)
                      .arg(count),
                  {k, k, from->id});
}

QList<ClientEntry> ClientDirectory::before(const ClientEntry &from, int count)
{
    const QString key = sortKey();
    const QString k = from.key;
    QList<ClientEntry> rows = select(QStringLiteral("select id, keyfield, %1 from cinfo where id = groupid and "
                                                    "%1 <= ? and (%1 < ? or id < ?) order by %1 desc, id desc limit %2")
                                         .arg(key)
                                         .arg(count),
                                     {k, k, from.id});
    // Rows are fetched nearest first so that the limit keeps those next to from; reversing
    // restores ascending order.
    std::reverse(rows.begin(), rows.end());
    return rows;
}

std::optional<ClientEntry> ClientDirectory::firstStartingWith(const QString &prefix)
{
    const QString wanted = prefix.toUpper();
    if (wanted.isEmpty()) {
        // An empty prefix matches any client, so the first client in order is the answer.
        const QList<ClientEntry> first = after(std::nullopt, 1);
        return first.isEmpty() ? std::nullopt : std::optional(first.front());
    }
    // The first few rows from the prefix on: an engine's collation may place a
    // name with punctuation between the prefix and the first real match.
    const QList<ClientEntry> rows = select(
        QStringLiteral("select id, keyfield, %1 from cinfo where id = groupid and %1 >= ? order by %1, id limit 20")
            .arg(sortKey()),
        {wanted});
    for (const ClientEntry &row : rows)
        if (row.keyfield.toUpper().startsWith(wanted))
            return row;
    return std::nullopt;
}

std::optional<ClientEntry> ClientDirectory::byId(int id)
{
    const QList<ClientEntry> rows = select(
        QStringLiteral("select id, keyfield, %1 from cinfo where id = ? and groupid = ?").arg(sortKey()), {id, id});
    return rows.isEmpty() ? std::nullopt : std::optional(rows.front());
}

QSqlRecord ClientDirectory::record(int id)
{
    QSqlQuery q = runBound(connection_, QStringLiteral("select * from cinfo where id = ?"), {id});
    return q.next() ? q.record() : QSqlRecord();
}

} // namespace al3
