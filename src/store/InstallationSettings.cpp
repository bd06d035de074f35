/*
 * Reads and writes the al3settings row with prepared statements on the caller's connection. Each
 * save updates a single column with no where clause, so it applies to every row the table holds. A
 * helper turns zero updated rows into the same missing-row error that read raises.
 */
#include "store/InstallationSettings.h"

#include "store/Connection.h"
#include "store/DatabaseError.h"
#include "store/PreparedStatement.h"

namespace al3 {

namespace {

// Every save goes through this helper: it runs the statement with its bound values and throws,
// quoting the statement text, when no row was updated.
void update(Connection &connection, const QString &statement, const QVariantList &values)
{
    PreparedStatement s(connection, statement);
    s.run(values);
    if (s.rowsAffected() == 0)
        throw DatabaseError(QStringLiteral("The settings row of al3settings is missing."), statement);
}

} // namespace

InstallationSettings InstallationSettings::read(Connection &connection)
{
    PreparedStatement s(connection, QStringLiteral("select ivans_path, auto_download, use_carrier_rights, "
                                                   "use_directory_rights from al3data\\al3settings"));
    s.run();
    // Only the first returned row is read, and an empty table throws instead of returning
    // defaults.
    if (!s.next())
        throw DatabaseError(QStringLiteral("The settings row of al3settings is missing."));
    InstallationSettings settings;
    settings.ivansPath = s.value(0).toString().trimmed();
    // The flags are read by column position and converted with QVariant::toBool, whatever type the
    // driver returns for them.
    settings.autoDownload = s.value(1).toBool();
    settings.useCarrierRights = s.value(2).toBool();
    settings.useDirectoryRights = s.value(3).toBool();
    return settings;
}

void InstallationSettings::saveIvansPath(Connection &connection, const QString &path)
{
    update(connection, QStringLiteral("update al3data\\al3settings set ivans_path = ?"), {path});
}

void InstallationSettings::saveAutoDownload(Connection &connection, bool on)
{
    update(connection, QStringLiteral("update al3data\\al3settings set auto_download = ?"), {on});
}

void InstallationSettings::saveUseCarrierRights(Connection &connection, bool on)
{
    update(connection, QStringLiteral("update al3data\\al3settings set use_carrier_rights = ?"), {on});
}

void InstallationSettings::saveUseDirectoryRights(Connection &connection, bool on)
{
    update(connection, QStringLiteral("update al3data\\al3settings set use_directory_rights = ?"), {on});
}

} // namespace al3
