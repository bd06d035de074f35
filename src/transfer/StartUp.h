#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The program's start-up without windows: the forms of the command line, the
// login look-ups and the call of the IVANS download program.
namespace al3 {

class Connection;

struct StartCommand {
    enum class Form {
        LoginDialog, // no arguments: ask for a login
        Unattended,  // "0": transfer everything without a user, then end
        UserNumber,  // one number: log in as that user
        Credentials, // login name and password (further arguments are ignored)
        Invalid,     // one argument that is no user number: refused
    };
    Form form = Form::LoginDialog;
    int userNumber = 0;
    QString loginName;
    QString password;
    QString error; // for Invalid: what to tell the user
};

// Reads the program's arguments (without the program's own name). An argument
// counts as given when it is not empty. A single argument other than "0" must
// be a whole number in the integer range; anything else is Invalid.
StartCommand parseCommandLine(const QStringList &arguments);

// The users.id of the login, or nothing. Both texts are trimmed and upper-cased
// (the login fields are upper case) before they are compared.
std::optional<int> lookupLogin(Connection &connection, const QString &loginName, const QString &password);

struct UserLogin {
    QString loginName;
    QString password;
};
// The login name and password of the user with that number, or nothing.
std::optional<UserLogin> lookupUserNumber(Connection &connection, int userNumber);

// auto_download and ivans_path of the settings row.
struct DownloadSettings {
    bool autoDownload = false;
    QString ivansPath;
};
DownloadSettings readDownloadSettings(Connection &connection);

// Trim(ivansPath) + "/TransMan.exe".
QString ivansProgramPath(const QString &ivansPath);
// Runs the IVANS download program with "/A" and waits for its end; throws
// RunError ("Error running " + its path) when it cannot be started.
void ivansDownloadCall(const QString &ivansPath);

} // namespace al3
