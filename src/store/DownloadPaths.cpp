/*
 * Reads and writes the al3paths rows with one prepared statement per call, on the connection the
 * object was built with. Listed text is trimmed. An update that changes no row is treated as a
 * path deleted elsewhere and throws.
 */
#include "store/DownloadPaths.h"

#include "store/DatabaseError.h"
#include "store/PreparedStatement.h"

namespace al3 {

std::vector<DownloadPaths::Path> DownloadPaths::list() const
{
    // When two descriptions are equal, id decides the order, so the list comes back in the same
    // order on every call.
    PreparedStatement s(connection_, QStringLiteral("select id, path, path_description from al3data\\al3paths "
                                                    "order by path_description, id"));
    s.run();
    std::vector<Path> paths;
    while (s.next())
        paths.push_back({s.value(0).toInt(), s.value(1).toString().trimmed(), s.value(2).toString().trimmed()});
    return paths;
}

void DownloadPaths::add(const QString &path, const QString &description)
{
    PreparedStatement s(connection_,
                        QStringLiteral("insert into al3data\\al3paths (path, path_description) values (?, ?)"));
    s.run({path, description});
}

void DownloadPaths::update(int id, const QString &path, const QString &description)
{
    const QString statement =
        QStringLiteral("update al3data\\al3paths set path = ?, path_description = ? where id = ?");
    PreparedStatement s(connection_, statement);
    s.run({path, description, id});
    // Zero rows means no row has this id any more; without the throw, the caller's change would
    // vanish with no error.
    if (s.rowsAffected() == 0)
        throw DatabaseError(QStringLiteral("This path has been deleted by another user."), statement);
}

void DownloadPaths::remove(int id)
{
    PreparedStatement s(connection_, QStringLiteral("delete from al3data\\al3paths where id = ?"));
    // The row count is not checked, so removing an id that is already gone does nothing and does
    // not throw.
    s.run({id});
}

} // namespace al3
