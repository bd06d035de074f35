/*
 * Registers a download folder in the al3paths table with a single insert. The folder is made
 * absolute, and the description comes from the arguments or, failing that, from the folder's last
 * name. Returns 2 for bad usage, 1 when the database fails and 0 on success.
 */
#include "AdminCommands.h"

#include "store/Connection.h"
#include "store/DatabaseError.h"
#include "store/SqlLiterals.h"

#include <QDir>
#include <QTextStream>

int runAddPath(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QString dataPath;
    QStringList rest;
    for (int i = 0; i < args.size(); ++i) {
        // A trailing --data with no value falls through and is counted as a positional argument.
        if (args.at(i) == QLatin1String("--data") && i + 1 < args.size())
            dataPath = args.at(++i);
        else
            rest << args.at(i);
    }
    if (dataPath.isEmpty() || rest.isEmpty() || rest.size() > 2) {
        err << "usage: al3admin add-path --data <folder|URI> <download folder> [description]\n";
        return 2;
    }
    const QString folder = QDir::cleanPath(QDir(rest.at(0)).absolutePath());
    // Example: "downloads/acme/" run in /srv becomes /srv/downloads/acme, and without a
    // description the row gets "acme".
    const QString description = rest.size() > 1 ? rest.at(1) : QDir(folder).dirName();
    try {
        auto connection = al3::Connection::open(dataPath, engineOfDataPath(dataPath));
        connection->execute(QStringLiteral("insert into al3data\\al3paths (path, path_description) values (%1, %2)")
                                .arg(al3::quoteSql(folder), al3::quoteSql(description)));
    } catch (const al3::DatabaseError &e) {
        err << "al3admin add-path: " << e.message() << "\n";
        return 1;
    }
    out << "Download path " << QDir::toNativeSeparators(folder) << " (" << description << ") added.\n";
    return 0;
}
