/*
 * Lists users and, per user, the rights of one kind granted and not granted, and grants or revokes
 * rights, each as one prepared statement run at once. Every list goes through items, which reads
 * an id and a trimmed name from the first two columns. The kind picks the target table, its name
 * column and the link_type number, which are spliced into the statement text. User and target ids
 * are bound as values.
 */
#include "store/UserRights.h"

#include "store/PreparedStatement.h"

namespace al3 {

namespace {

// The table and name column of what a right of this kind points to.
QString targetTable(UserRights::Kind kind)
{
    // Carrier rights point to carrierumbrellas rows; every other kind points to al3paths rows.
    return kind == UserRights::Kind::Carrier ? QStringLiteral("carrierumbrellas") : QStringLiteral("al3data\\al3paths");
}

QString targetName(UserRights::Kind kind)
{
    return kind == UserRights::Kind::Carrier ? QStringLiteral("kav_umbrella_name") : QStringLiteral("path_description");
}

// The link_type stored in al3rights is the enum's number, Carrier 0 and Directory 1. It goes into
// the SQL text literally, so only these enum values ever reach it.
QString linkType(UserRights::Kind kind)
{
    return QString::number(int(kind));
}

} // namespace

std::vector<UserRights::Item> UserRights::items(const QString &statement, int userId) const
{
    PreparedStatement s(connection_, statement);
    // A negative user id means the statement has no placeholder, and nothing is bound; users()
    // passes -1 for this.
    s.run(userId < 0 ? QVariantList{} : QVariantList{userId});
    std::vector<Item> list;
    while (s.next())
        list.push_back({s.value(0).toInt(), s.value(1).toString().trimmed()});
    return list;
}

std::vector<UserRights::Item> UserRights::users() const
{
    return items(QStringLiteral("select id, keyfield from users order by keyfield, id"), -1);
}

std::vector<UserRights::Item> UserRights::granted(int userId, Kind kind) const
{
    // The id listed is the al3rights row's own id, which is what revoke takes. Ties in name are
    // ordered by id, so the order stays stable.
    return items(QStringLiteral("select r.id, t.%1 from al3data\\al3rights r, %2 t where r.link_type=%3 and "
                                "r.user_id=? and r.link_id=t.id order by t.%1, r.id")
                     .arg(targetName(kind), targetTable(kind), linkType(kind)),
                 userId);
}

std::vector<UserRights::Item> UserRights::notGranted(int userId, Kind kind) const
{
    // "not exists" rather than "not in": one right with a null link would
    // otherwise empty the whole list.
    return items(QStringLiteral("select t.id, t.%1 from %2 t where t.id is not null and not exists (select 1 from "
                                "al3data\\al3rights r where r.link_type=%3 and r.user_id=? and r.link_id=t.id) "
                                "order by t.%1, t.id")
                     .arg(targetName(kind), targetTable(kind), linkType(kind)),
                 userId);
}

void UserRights::grant(int userId, Kind kind, int targetId)
{
    // The insert selects from the target table, so a target id that no longer exists inserts
    // nothing. The not-exists test skips a right already held. "on conflict do nothing" turns a
    // uniqueness clash, such as one from a concurrent grant, into no row rather than an error.
    PreparedStatement s(
        connection_, QStringLiteral("insert into al3data\\al3rights (user_id, link_id, link_type) select ?, t.id, %1 "
                                    "from %2 t where t.id=? and not exists (select 1 from al3data\\al3rights r "
                                    "where r.link_type=%1 and r.user_id=? and r.link_id=t.id) "
                                    "on conflict do nothing")
                         .arg(linkType(kind), targetTable(kind)));
    // userId is bound twice, in placeholder order: once as the inserted user_id and once in the
    // not-exists test.
    s.run({userId, targetId, userId});
}

void UserRights::grantAll(int userId, Kind kind)
{
    // One row is inserted per target not yet granted. Targets with a null id are passed over,
    // since a right must point to a row.
    PreparedStatement s(
        connection_, QStringLiteral("insert into al3data\\al3rights (user_id, link_id, link_type) select ?, t.id, %1 "
                                    "from %2 t where t.id is not null and not exists (select 1 from "
                                    "al3data\\al3rights r where r.link_type=%1 and r.user_id=? and r.link_id=t.id) "
                                    "on conflict do nothing")
                         .arg(linkType(kind), targetTable(kind)));
    s.run({userId, userId});
}

void UserRights::revoke(int rightId)
{
    PreparedStatement s(connection_, QStringLiteral("delete from al3data\\al3rights where id=?"));
    s.run({rightId});
}

void UserRights::revokeAll(int userId, Kind kind)
{
    // Removes every right of this kind for the user; rights of the other kind stay.
    PreparedStatement s(connection_, QStringLiteral("delete from al3data\\al3rights where user_id=? and link_type=") +
                                         linkType(kind));
    s.run({userId});
}

} // namespace al3
