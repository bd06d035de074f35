#pragma once

#include <QString>

namespace al3 {

class Connection;

// The installation-wide switches of the al3settings row. Windows read them
// when they open and write each change with a short keyed update of its own
// column, so an open window never holds the row that imports count with.
struct InstallationSettings {
    QString ivansPath;
    bool autoDownload = false;
    bool useCarrierRights = false;
    bool useDirectoryRights = false;

    // Throws DatabaseError, also when the settings row is missing.
    static InstallationSettings read(Connection &connection);

    static void saveIvansPath(Connection &connection, const QString &path);
    static void saveAutoDownload(Connection &connection, bool on);
    static void saveUseCarrierRights(Connection &connection, bool on);
    static void saveUseDirectoryRights(Connection &connection, bool on);
};

} // namespace al3
