#pragma once

#include "base/Error.h"
#include "store/Connection.h"
#include "store/LiveTable.h"

#include <QString>
#include <memory>

namespace al3 {

class Prompt;

// Server types of Data.INI as a set: bit n stands for CONTYPE n.
enum ServerType : unsigned { RemoteServer = 1u << 0, LocalServer = 1u << 1, InternetServer = 1u << 2 };
QString serverTypeName(unsigned serverTypes);
// The set named by a CONTYPE value: only its low eight bits count, and numbers
// from 8 up fall outside the set altogether.
unsigned serverTypesFromContype(int contype);

// The program's folders and connection settings worked out from its folder and Data.INI.
struct DataSettings {
    QString programPath; // with its trailing separator
    QString programPathUnc;
    QString installRoot;
    QString dataPath;
    QString helpPath;
    QString reportsPath;
    QString usersPath;
    QString htmlPath;
    QString downloadPath; // with its trailing separator
    QString backupPath;
    QString restorePath;
    unsigned serverTypes = RemoteServer;
    int compressionMode = 3;
    bool usePaths = true;
    QString activeImage = QStringLiteral("\\active.gif");
    QString terminatedImage = QStringLiteral("\\terminiated.gif");
};

// Works the settings out from a program folder and the text of its Data.INI.
DataSettings readDataSettings(const QString &programFolder, const QString &iniText);

// The data module: the one holder of the connection, the shared live tables,
// the folders and the logged-in user.
class Database {
public:
    // Why the program cannot start, with the message to show: an information
    // for a locked-out installation, an error otherwise.
    class Error : public al3::Error {
    public:
        enum class Reason { LockedOut, NoDataIni, NotConnected };
        Error(Reason reason, const QString &message);
        Reason reason() const { return reason_; }

    private:
        Reason reason_;
    };

    explicit Database(Prompt &prompt);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Reads Data.INI in the program folder, creates the download folders,
    // connects and opens the shared tables (which reads none of their rows).
    // Throws Database::Error when the program must end.
    void dataModuleCreate(const QString &programFolder);
    void dataModuleDestroy();
    // (Re)connects cntAl3 to the path; throws Database::Error (NotConnected)
    // with the connection message.
    void connectToData(const QString &path);

    const DataSettings &settings() const { return settings_; }
    Connection &cntAl3() const { return *connection_; }
    bool connected() const { return connection_ != nullptr; }
    // The prompt of the program's windows.
    Prompt &prompt() const { return prompt_; }

    int currentUserId = 0;

    std::unique_ptr<LiveTable> tblElements, tblAl3Settings, tblCInfo, tblData, tblNAICCodes, tblCarrierUmbrellas,
        tblCodeDefs, tblAl3Paths, tblAl3Sessions, tblCodes, tblDDT;

private:
    void openINI(const QString &folder);
    void openTables();

    Prompt &prompt_;
    DataSettings settings_;
    std::unique_ptr<Connection> connection_;
};

// The engine that serves a set of server types: the local engine alone means SQLite.
Engine engineFor(unsigned serverTypes);

} // namespace al3
