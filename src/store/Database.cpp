#include "store/Database.h"

#include "store/DatabaseError.h"
#include "store/IniFile.h"
#include "store/Prompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace al3 {

namespace {

const QString Server = QStringLiteral("SERVER");
const QString Paths = QStringLiteral("PATHS");
const QChar CR = QLatin1Char('\r');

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

QString replaceFirst(const QString &text, const QString &what, const QString &with)
{
    const qsizetype at = text.indexOf(what, 0, Qt::CaseInsensitive);
    if (at < 0)
        return text;
    return text.left(at) + with + text.mid(at + what.size());
}

QString ReadIniPath(const IniFile &ini, const QString &section, const QString &key, const QString &fallback)
{
    const QString v = ini.value(section, key);
    return v.trimmed().isEmpty() ? fallback : v;
}

} // namespace

QString ServerTypeName(unsigned serverTypes)
{
    switch (serverTypes) {
    case 0: return QStringLiteral("Empty");
    case RemoteServer: return QStringLiteral("Remote");
    case LocalServer: return QStringLiteral("Local");
    case RemoteServer | LocalServer: return QStringLiteral("Remote and Local");
    case InternetServer: return QStringLiteral("AIS");
    default: return QStringLiteral("Unknown");
    }
}

unsigned ServerTypesFromContype(int contype)
{
    const int low = contype & 0xFF;
    return low < 8 ? (1u << low) : 0u;
}

Engine EngineFor(unsigned serverTypes) { return serverTypes == LocalServer ? Engine::Sqlite : Engine::Postgres; }

DataSettings ReadDataSettings(const QString &programFolder, const QString &iniText)
{
    DataSettings s;
    s.ProgramPath = withTrailingSeparator(programFolder);
    s.ProgramPathUnc = s.ProgramPath;
    const QString sep = separatorOf(s.ProgramPath);
    s.InstallRoot = replaceFirst(s.ProgramPath, sep + QStringLiteral("Program") + sep, sep);

    const IniFile ini = IniFile::fromText(iniText);
    s.ServerTypes = ServerTypesFromContype(ini.integer(Server, QStringLiteral("CONTYPE"), 0));
    s.CompressionMode = ini.integer(Server, QStringLiteral("COMPRESSION"), 3);
    s.UsePaths = ini.integer(Server, QStringLiteral("USE"), 1) != 0;

    const QString defData = s.ProgramPathUnc + QStringLiteral("Data");
    const QString defHelp = s.ProgramPathUnc + QStringLiteral("Help");
    const QString defReports = s.ProgramPathUnc + QStringLiteral("Reports");
    const QString defUsers = s.InstallRoot + QStringLiteral("Users");
    const QString defHtml = s.ProgramPathUnc + QStringLiteral("Html");
    if (s.UsePaths) {
        s.DataPath = ReadIniPath(ini, Paths, QStringLiteral("DATA"), defData);
        s.HelpPath = ReadIniPath(ini, Paths, QStringLiteral("HELP"), defHelp);
        s.ReportsPath = ReadIniPath(ini, Paths, QStringLiteral("REPORTS"), defReports);
        s.UsersPath = ReadIniPath(ini, Paths, QStringLiteral("USER"), defUsers);
        s.HtmlPath = ReadIniPath(ini, Paths, QStringLiteral("HTML"), defHtml);
    } else {
        s.DataPath = defData;
        s.HelpPath = defHelp;
        s.ReportsPath = defReports;
        s.UsersPath = defUsers;
        s.HtmlPath = defHtml;
    }

    s.DownloadPath = replaceFirst(s.ProgramPathUnc, QStringLiteral("program"), QStringLiteral("download"));
    s.BackupPath = s.DownloadPath + QStringLiteral("backup") + sep;
    s.RestorePath = s.DownloadPath + QStringLiteral("restore") + sep;
    return s;
}

TDBS::TDBS(Prompt &prompt) : prompt_(prompt) {}

TDBS::~TDBS() { DataModuleDestroy(); }

bool TDBS::OpenINI(const QString &programFolder)
{
    const QString folder = withTrailingSeparator(QFileInfo(programFolder).absoluteFilePath());
    if (QFileInfo::exists(folder + QStringLiteral("Data/Lock.Out"))) {
        prompt_.inform(QStringLiteral("Sorry, No access to KAV3 at this time."));
        return false;
    }
    const QString iniPath = folder + QStringLiteral("Data.INI");
    if (!QFileInfo::exists(iniPath)) {
        prompt_.error(QStringLiteral("Data.INI file was not found.: ") + CR + QStringLiteral("Path:") + folder + CR +
                      QStringLiteral("KAV3 will not loaded."));
        return false;
    }
    QFile f(iniPath);
    const QString text = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    settings_ = ReadDataSettings(folder, text);
    return true;
}

TDBS::CreateResult TDBS::DataModuleCreate(const QString &programFolder)
{
    const QString folder = withTrailingSeparator(QFileInfo(programFolder).absoluteFilePath());
    if (QFileInfo::exists(folder + QStringLiteral("Data/Lock.Out"))) {
        OpenINI(programFolder);
        return CreateResult::LockedOut;
    }
    if (!OpenINI(programFolder))
        return CreateResult::NoDataIni;
    for (const QString &path : {settings_.DownloadPath, settings_.BackupPath, settings_.RestorePath}) {
        if (!QFileInfo::exists(path))
            QDir().mkdir(path); // one level only; a missing parent is skipped silently
    }
    if (!connected() && !ConnectToData(settings_.DataPath))
        return CreateResult::NotConnected;
    try {
        openTables();
    } catch (const DatabaseError &e) {
        prompt_.error(QStringLiteral("Error opening the database tables.") + CR + e.engineText());
        return CreateResult::NotConnected;
    }
    return CreateResult::Ready;
}

bool TDBS::ConnectToData(const QString &path)
{
    DataModuleDestroy();
    try {
        if ((settings_.ServerTypes & (RemoteServer | LocalServer | InternetServer)) == 0 ||
            (settings_.ServerTypes & ~unsigned(RemoteServer | LocalServer | InternetServer)) != 0)
            throw DatabaseError(QStringLiteral("The server type is not supported."));
        connection_ = Connection::open(path, EngineFor(settings_.ServerTypes), settings_.CompressionMode);
        return true;
    } catch (const DatabaseError &e) {
        // The path is shown as written; a PostgreSQL path never carries a password (it is refused).
        prompt_.error(QStringLiteral("Error with connection to server.") + CR + QStringLiteral("Server Type: ") +
                      ServerTypeName(settings_.ServerTypes) + CR + QStringLiteral("Path: ") + path + CR +
                      e.engineText());
        return false;
    }
}

void TDBS::openTables()
{
    Connection &c = *connection_;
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

void TDBS::DataModuleDestroy()
{
    for (auto *t : {&tblElements, &tblAl3Settings, &tblCInfo, &tblData, &tblNAICCodes, &tblCarrierUmbrellas,
                    &tblCodeDefs, &tblAl3Paths, &tblAl3Sessions, &tblCodes, &tblDDT})
        t->reset();
    connection_.reset();
}

} // namespace al3
