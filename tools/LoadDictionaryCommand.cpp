/*
 * Loads dictionary elements and code lists from a folder into the database. The folder is read and
 * checked first, and the database is opened only if that read succeeds, so a bad folder changes
 * nothing. Afterwards a line is printed for each of the two parts that the folder supplied.
 */
#include "AdminCommands.h"

#include "store/Connection.h"
#include "store/DatabaseError.h"
#include "store/DictionaryLoader.h"

#include <QDir>
#include <QTextStream>

namespace {

const char *const LoadDictionaryUsage =
    "usage: al3admin load-dictionary --data <folder|postgresql://host:port/db> <dictionary folder>\n"
    "  reads elements.txt and/or ddt.txt from the folder and replaces the rows of\n"
    "  al3data\\elements and al3data\\ddt with them\n";

} // namespace

int runLoadDictionary(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QString dataPath;
    QString folder;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--data") && i + 1 < args.size()) {
            dataPath = args.at(++i);
        } else if (folder.isEmpty() && !args.at(i).startsWith(QLatin1String("--"))) {
            folder = args.at(i);
        } else {
            err << "al3admin load-dictionary: unexpected argument " << args.at(i) << "\n" << LoadDictionaryUsage;
            return 2;
        }
    }
    if (dataPath.isEmpty() || folder.isEmpty()) {
        err << LoadDictionaryUsage;
        return 2;
    }

    al3::DictionaryLoader dictionary;
    if (!dictionary.readFolder(folder)) {
        for (const QString &e : dictionary.errors())
            err << e << "\n";
        err << "al3admin load-dictionary: nothing was loaded.\n";
        return 1;
    }
    try {
        auto connection = al3::Connection::open(dataPath, engineOfDataPath(dataPath));
        dictionary.load(*connection);
    } catch (const al3::DatabaseError &e) {
        err << "al3admin load-dictionary: " << e.message() << "\nNothing was loaded.\n";
        return 1;
    }
    // Either part may be absent from the folder, so each line is printed only when that part was
    // read.
    if (dictionary.hasElements())
        out << "Loaded " << dictionary.elementCount() << " rows into al3data\\elements from "
            << al3::DictionaryLoader::ElementsFile << ".\n";
    if (dictionary.hasCodes())
        out << "Loaded " << dictionary.codeCount() << " rows into al3data\\ddt from "
            << al3::DictionaryLoader::CodesFile << ".\n";
    return 0;
}
