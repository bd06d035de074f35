/*
 * Works out the program's folders and server settings from its folder and Data.INI, then builds
 * the data module on them. readDataSettings is a pure function of the folder and the INI text, and
 * its helpers keep the folder's own separator style. Database::dataModuleCreate checks for a
 * lock-out file, reads the INI into settings_, makes the download folders, connects through
 * connectToData and opens the shared live tables. dataModuleDestroy drops the tables before the
 * connection they were built on. Failures that must end the program surface as Database::Error
 * with a reason.
 */
#include "store/Database.h"

#include "store/DatabaseError.h"
#include "store/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace al3 {

namespace {

const QString Server = QStringLiteral("SERVER");
const QString Paths = QStringLiteral("PATHS");
const QChar CR = QLatin1Char('\r');

// A path that holds any backslash is treated as using backslashes; any other path uses forward
// slashes.
QString separatorOf(const QString &path)
{
    return path.contains(QLatin1Char('\\')) ? QStringLiteral("\\") : QStringLiteral("/");
}

QString withTrailingSeparator(QString path)
{
    const QString sep = separatorOf(path);
    if (!path.endsWith(sep))
        path += sep;
    return path;
}

// Replaces only the first match, found without regard to case; text with no match comes back
// unchanged.
QString replaceFirst(const QString &text, const QString &what, const QString &with)
{
    const qsizetype at = text.indexOf(what, 0, Qt::CaseInsensitive);
    if (at < 0)
        return text;
    return text.left(at) + with + text.mid(at + what.size());
}

// A key that is missing or holds only blanks gives the fallback; any other value is returned as
// written, untrimmed.
QString readIniPath(const IniFile &ini, const QString &section, const QString &key, const QString &fallback)
{
    const QString v = ini.value(section, key);
    return v.trimmed().isEmpty() ? fallback : v;
}

} // namespace

// Only the exact sets listed have a name: 3 (remote and local) is named, while 5 (remote and
// internet) gives Unknown.
QString serverTypeName(unsigned serverTypes)
{
    switch (serverTypes) {
    case 0:
        return QStringLiteral("Empty");
    case RemoteServer:
        return QStringLiteral("Remote");
    case LocalServer:
        return QStringLiteral("Local");
    case RemoteServer | LocalServer:
        return QStringLiteral("Remote and Local");
    case InternetServer:
        return QStringLiteral("AIS");
    default:
        return QStringLiteral("Unknown");
    }
}

// CONTYPE 0 gives RemoteServer (1), 1 gives LocalServer (2) and 2 gives InternetServer (4). 0x101
// counts as 1. Any value from 8 up, and -1 (whose low byte is 255), gives the empty set.
unsigned serverTypesFromContype(int contype)
{
    const int low = contype & 0xFF;
    return low < 8 ? (1u << low) : 0u;
}

Engine engineFor(unsigned serverTypes)
{
    // Only the local type alone selects SQLite; any set that holds another type goes to
    // PostgreSQL.
    return serverTypes == LocalServer ? Engine::Sqlite : Engine::Postgres;
}

DataSettings readDataSettings(const QString &programFolder, const QString &iniText)
{
    DataSettings s;
    s.programPath = withTrailingSeparator(programFolder);
    s.programPathUnc = s.programPath;
    const QString sep = separatorOf(s.programPath);
    s.installRoot = replaceFirst(s.programPath, sep + QStringLiteral("Program") + sep, sep);

    const IniFile ini = IniFile::fromText(iniText);
    // Defaults when the keys are missing: CONTYPE 0 (remote), COMPRESSION 3 and USE 1.
    s.serverTypes = serverTypesFromContype(ini.integer(Server, QStringLiteral("CONTYPE"), 0));
    s.compressionMode = ini.integer(Server, QStringLiteral("COMPRESSION"), 3);
    s.usePaths = ini.integer(Server, QStringLiteral("USE"), 1) != 0;

    const QString defData = s.programPathUnc + QStringLiteral("Data");
    const QString defHelp = s.programPathUnc + QStringLiteral("Help");
    const QString defReports = s.programPathUnc + QStringLiteral("Reports");
    const QString defUsers = s.installRoot + QStringLiteral("Users");
    const QString defHtml = s.programPathUnc + QStringLiteral("Html");
    // With USE set to 0 the PATHS section is ignored, and every folder takes its default under the
    // program or install folder.
    if (s.usePaths) {
        s.dataPath = readIniPath(ini, Paths, QStringLiteral("DATA"), defData);
        s.helpPath = readIniPath(ini, Paths, QStringLiteral("HELP"), defHelp);
        s.reportsPath = readIniPath(ini, Paths, QStringLiteral("REPORTS"), defReports);
        s.usersPath = readIniPath(ini, Paths, QStringLiteral("USER"), defUsers);
        s.htmlPath = readIniPath(ini, Paths, QStringLiteral("HTML"), defHtml);
    } else {
        s.dataPath = defData;
        s.helpPath = defHelp;
        s.reportsPath = defReports;
        s.usersPath = defUsers;
        s.htmlPath = defHtml;
    }

    s.downloadPath = replaceFirst(s.programPathUnc, QStringLiteral("program"), QStringLiteral("download"));
    s.backupPath = s.downloadPath + QStringLiteral("backup") + sep;
    s.restorePath = s.downloadPath + QStringLiteral("restore") + sep;
    return s;
}

Database::Error::Error(Reason reason, const QString &message) : al3::Error(message), reason_(reason) {}

Database::Database(Prompt &prompt) : prompt_(prompt) {}

Database::~Database()
{
    dataModuleDestroy();
}

void Database::openINI(const QString &folder)
{
    // folder must already end with its separator, which dataModuleCreate ensures.
    const QString iniPath = folder + QStringLiteral("Data.INI");
    if (!QFileInfo::exists(iniPath))
        throw Error(Error::Reason::NoDataIni, QStringLiteral("Data.INI file was not found.: ") + CR +
                                                  QStringLiteral("Path:") + folder + CR +
                                                  QStringLiteral("KAV3 will not loaded."));
    QFile f(iniPath);
    // A file that exists but cannot be opened is read as empty text, so every setting falls back
    // to its default.
    const QString text = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    settings_ = readDataSettings(folder, text);
}

void Database::dataModuleCreate(const QString &programFolder)
{
    const QString folder = withTrailingSeparator(QFileInfo(programFolder).absoluteFilePath());
    // The lock-out file is checked before Data.INI is read, so a locked-out installation stops
    // even without an INI.
    if (QFileInfo::exists(folder + QStringLiteral("Data/Lock.Out")))
        throw Error(Error::Reason::LockedOut, QStringLiteral("Sorry, No access to KAV3 at this time."));
    openINI(folder);
    for (const QString &path : {settings_.downloadPath, settings_.backupPath, settings_.restorePath}) {
        if (!QFileInfo::exists(path))
            QDir().mkdir(path); // one level only; a missing parent is skipped silently
    }
    // An existing connection is kept; the tables are opened afresh either way.
    if (!connected())
        connectToData(settings_.dataPath);
    try {
        openTables();
    } catch (const DatabaseError &e) {
        throw Error(Error::Reason::NotConnected,
                    QStringLiteral("Error opening the database tables.") + CR + e.engineText());
    }
}

void Database::connectToData(const QString &path)
{
    // The tables and the old connection are dropped first, so a failed reconnect leaves the module
    // disconnected rather than holding tables on the old connection.
    dataModuleDestroy();
    try {
        // The set must name at least one known type and hold no unknown bit: 5 passes, while 0 and
        // 8 are refused.
        if ((settings_.serverTypes & (RemoteServer | LocalServer | InternetServer)) == 0 ||
            (settings_.serverTypes & ~unsigned(RemoteServer | LocalServer | InternetServer)) != 0)
            throw DatabaseError(QStringLiteral("The server type is not supported."));
        connection_ = Connection::open(path, engineFor(settings_.serverTypes), settings_.compressionMode);
    } catch (const DatabaseError &e) {
        // The path is shown as written; a PostgreSQL path never carries a password (it is refused).
        throw Error(Error::Reason::NotConnected, QStringLiteral("Error with connection to server.") + CR +
                                                     QStringLiteral("Server Type: ") +
                                                     serverTypeName(settings_.serverTypes) + CR +
                                                     QStringLiteral("Path: ") + path + CR + e.engineText());
    }
}

// Opening a live table reads none of its rows: they are read a page at a
// time when a window asks, so start-up costs the same for any agency.
void Database::openTables()
{
    Connection &c = *connection_;
    // The order is set before open, so each table opens already sorted; tables given no order are
    // opened without one.
    auto make = [&c](const char *name, const char *order = nullptr) {
        auto t = std::make_unique<LiveTable>(c, QLatin1String(name));
        if (order)
            t->setOrder(QLatin1String(order));
        t->open();
        return t;
    };
    tblElements = make("al3data/elements.adt", "al3group, element");
    tblAl3Settings = make("al3data/al3settings.adt");
    tblCInfo = make("cinfo.adt", "keyfield");
    tblData = make("data.adt");
    tblNAICCodes = make("naiccodes.adt");
    tblCarrierUmbrellas = make("carrierumbrellas.adt", "kav_umbrella_name");
    tblCodeDefs = make("al3data/al3codedefs.adt");
    tblAl3Paths = make("al3data/al3paths.adt");
    tblAl3Sessions = make("al3data/al3sessions.adt");
    tblCodes = make("codes.adt", "code");
    tblDDT = make("al3data/ddt.adt", "al3codevalue");
}

void Database::dataModuleDestroy()
{
    // The tables go before the connection because each was built on it; resetting a pointer that
    // holds nothing does nothing.
    for (auto *t : {&tblElements, &tblAl3Settings, &tblCInfo, &tblData, &tblNAICCodes, &tblCarrierUmbrellas,
                    &tblCodeDefs, &tblAl3Paths, &tblAl3Sessions, &tblCodes, &tblDDT})
        t->reset();
    connection_.reset();
}

} // namespace al3
