#pragma once

#include "store/Connection.h"
#include "store/LiveTable.h"

#include <QString>
#include <memory>

namespace al3 {

class Prompt;

// Server types of Data.INI as a set: bit n stands for CONTYPE n.
enum ServerType : unsigned { RemoteServer = 1u << 0, LocalServer = 1u << 1, InternetServer = 1u << 2 };
QString ServerTypeName(unsigned serverTypes);
// The set named by a CONTYPE value: only its low eight bits count, and numbers
// from 8 up fall outside the set altogether.
unsigned ServerTypesFromContype(int contype);

// The program's folders and connection settings worked out from its folder and Data.INI.
struct DataSettings {
    QString ProgramPath;    // with its trailing separator
    QString ProgramPathUnc;
    QString InstallRoot;
    QString DataPath;
    QString HelpPath;
    QString ReportsPath;
    QString UsersPath;
    QString HtmlPath;
    QString DownloadPath;   // with its trailing separator
    QString BackupPath;
    QString RestorePath;
    unsigned ServerTypes = RemoteServer;
    int CompressionMode = 3;
    bool UsePaths = true;
    QString ActiveImage = QStringLiteral("\\active.gif");
    QString TerminatedImage = QStringLiteral("\\terminiated.gif");
};

// Works the settings out from a program folder and the text of its Data.INI.
DataSettings ReadDataSettings(const QString &programFolder, const QString &iniText);

// The data module: the one holder of the connection, the shared live tables,
// the folders and the logged-in user.
class TDBS {
public:
    enum class CreateResult { Ready, LockedOut, NoDataIni, NotConnected };

    explicit TDBS(Prompt &prompt);
    ~TDBS();
    TDBS(const TDBS &) = delete;
    TDBS &operator=(const TDBS &) = delete;

    // Reads Data.INI in the program folder, creates the download folders,
    // connects and opens the shared tables. Anything but Ready means the
    // program must end (the message has been shown).
    CreateResult DataModuleCreate(const QString &programFolder);
    void DataModuleDestroy();
    // (Re)connects cntAl3 to the path; false (after the connection message) on failure.
    bool ConnectToData(const QString &path);

    const DataSettings &settings() const { return settings_; }
    Connection &cntAl3() const { return *connection_; }
    bool connected() const { return connection_ != nullptr; }
    Prompt &prompt() const { return prompt_; }

    int CurrentUserId = 0;

    std::unique_ptr<LiveTable> tblElements, tblAl3Settings, tblCInfo, tblData, tblNAICCodes, tblCarrierUmbrellas,
        tblCodeDefs, tblAl3Paths, tblAl3Sessions, tblCodes, tblDDT;

private:
    bool OpenINI(const QString &programFolder);
    void openTables();

    Prompt &prompt_;
    DataSettings settings_;
    std::unique_ptr<Connection> connection_;
};

// The engine that serves a set of server types: the local engine alone means SQLite.
Engine EngineFor(unsigned serverTypes);

} // namespace al3
