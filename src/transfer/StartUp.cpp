/*
 * Turns the start-up arguments into a StartCommand, looks up users for the two login forms, reads
 * the download settings and runs the download program. The functions share no state; each one
 * works on the connection it is given.
 */
#include "transfer/StartUp.h"

#include "store/Connection.h"
#include "store/Query.h"
#include "store/SqlLiterals.h"
#include "transfer/RunAndWait.h"

#include <QRegularExpression>

namespace al3 {

StartCommand parseCommandLine(const QStringList &arguments)
{
    StartCommand command;
    const QString first = arguments.value(0);
    const QString second = arguments.value(1);
    // One argument means the first is non-empty and the second is empty; anything after those two
    // is never read. ["5"] gives UserNumber 5 and ["0"] gives Unattended. An empty first argument,
    // as in ["", "x"], leaves the default LoginDialog.
    if (!first.isEmpty() && second.isEmpty()) {
        if (first == QLatin1String("0")) {
            command.form = StartCommand::Form::Unattended;
            return command;
        }
        // Only an optional minus sign followed by digits passes, so "+5", " 5" and "5.0" are
        // refused. toInt then fails for values outside int, such as "99999999999", which leaves ok
        // false.
        static const QRegularExpression wholeNumber(QStringLiteral("^-?[0-9]+$"));
        bool ok = false;
        // When the pattern does not match, toInt is never called and ok stays false, so the
        // argument is refused.
        const int number = wholeNumber.match(first).hasMatch() ? first.toInt(&ok, 10) : 0;
        if (!ok) {
            command.form = StartCommand::Form::Invalid;
            command.error = QStringLiteral("\"") + first +
                            QStringLiteral("\" is not a user number. Start the program with no arguments, "
                                           "with 0, with a user number, or with a login name and a password.");
            return command;
        }
        command.form = StartCommand::Form::UserNumber;
        command.userNumber = number;
    } else if (!first.isEmpty() && !second.isEmpty()) {
        // Two non-empty arguments are taken as given, without trimming; lookupLogin trims and
        // upper-cases them later.
        command.form = StartCommand::Form::Credentials;
        command.loginName = first;
        command.password = second;
    }
    return command;
}

std::optional<int> lookupLogin(Connection &connection, const QString &loginName, const QString &password)
{
    Query query(connection);
    // Both sides are trimmed and upper-cased before the comparison, so " admin " is looked up as
    // "ADMIN".
    openQuery(query, QStringLiteral("select id from users where loginname=") + quoteSql(loginName.trimmed().toUpper()) +
                         QStringLiteral(" and password=") + quoteSql(password.trimmed().toUpper()));
    if (query.eof())
        return std::nullopt;
    // If several users match, the id of the first row returned is used.
    return query.integer(QStringLiteral("id"));
}

std::optional<UserLogin> lookupUserNumber(Connection &connection, int userNumber)
{
    Query query(connection);
    openQuery(query, QStringLiteral("select * from users where id=") + QString::number(userNumber));
    if (query.eof())
        return std::nullopt;
    // The stored login name and password are returned exactly as read, without trimming or
    // changing case.
    return UserLogin{query.text(QStringLiteral("loginname")), query.text(QStringLiteral("password"))};
}

DownloadSettings readDownloadSettings(Connection &connection)
{
    Query query(connection);
    openQuery(query, QStringLiteral("select auto_download, ivans_path from al3data\\al3settings"));
    DownloadSettings settings;
    // Without a settings row, automatic download stays off and the path stays empty.
    if (!query.eof()) {
        settings.autoDownload = query.logical(QStringLiteral("auto_download"));
        settings.ivansPath = query.text(QStringLiteral("ivans_path"));
    }
    return settings;
}

QString ivansProgramPath(const QString &ivansPath)
{
    // Only the setting is trimmed; a trailing separator in it gives a doubled separator before the
    // fixed program name.
    return ivansPath.trimmed() + QStringLiteral("/TransMan.exe");
}

void ivansDownloadCall(const QString &ivansPath)
{
    // The program gets the single argument /A. Its exit status is not read, so only a failure to
    // start reaches the caller, as RunError.
    runAndWait(ivansProgramPath(ivansPath), {QStringLiteral("/A")});
}

} // namespace al3
