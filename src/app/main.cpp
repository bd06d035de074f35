// The program: creates the zip helper, the data module and the main window in
// that order, logs the user in from the command line or through the login
// dialog, may run the IVANS download program, then shows the main window.
//
//   al3import                      login dialog
//   al3import 0                    unattended transfer, no display needed; with
//                                  AL3_SCREENSHOT=file.png it saves a picture of the window
//   al3import <user number>        logs that user in
//   al3import <login> <password>   logs in without the dialog
//
// Every form but "0" shows windows: without a display they end with a message
// and status 1.

#include "base/Prompt.h"
#include "store/Database.h"
#include "store/DatabaseError.h"
#include "transfer/RunAndWait.h"
#include "transfer/StartUp.h"
#include "transfer/ZipArchive.h"
#include "ui/AssignWindow.h"
#include "ui/LoginDialog.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxPrompt.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>

#include <cstdio>

using namespace al3;

namespace {

// The arguments as the program sees them, without Qt's "-platform name"
// (which QApplication takes out of argv, with its other options, once it exists).
QStringList programArguments(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if ((a == QLatin1String("-platform") || a == QLatin1String("--platform")) && i + 1 < argc) {
            ++i;
            continue;
        }
        arguments << a;
    }
    return arguments;
}

bool platformChosen(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "-platform" || a == "--platform" || a.startsWith("-platform=") || a.startsWith("--platform="))
            return true;
    }
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

const char *const NoDisplay = "There is no display to show the program's windows on. Start it on the desktop, "
                              "or with 0 for the unattended transfer, which needs none.";

// True where windows need a display server and none is named (X11 or Wayland).
bool displayMissing()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
    return false;
#endif
}

// What the window system says on its own about a run without a screen (a
// window that cannot size itself, a missing runtime folder) is no news to the
// person reading the terminal; everything else goes through as before.
QtMessageHandler qtHandler = nullptr;
void quietPlatformNoise(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const bool noise = type == QtWarningMsg && (message.contains(QLatin1String("propagateSizeHints")) ||
                                                message.contains(QLatin1String("XDG_RUNTIME_DIR")) ||
                                                (context.category && qstrncmp(context.category, "qt.qpa", 6) == 0));
    if (!noise && qtHandler)
        qtHandler(type, context, message);
}

// Shows the login dialog; the user's number, or nothing when it was cancelled.
// Without a display nobody could answer it: that ends the program instead.
std::optional<int> showLoginDialog(Connection &connection, Prompt &prompt, bool headless)
{
    if (headless) {
        prompt.error(QStringLiteral("There is no display to show the login dialog on. Give a login name and a "
                                    "password, or 0 for the unattended transfer."));
        return std::nullopt;
    }
    LoginDialog frmLogin(connection, prompt);
    if (frmLogin.exec() != QDialog::Accepted)
        return std::nullopt;
    return frmLogin.userId();
}

void printSummary(const MainWindow &frmMain)
{
    QTextStream out(stdout);
    const TransferOutcome &o = frmMain.lastOutcome();
    out << "AL3 Import Utility: unattended transfer\n";
    if (o.nothingWaiting)
        out << "  no download files were waiting; no session was written\n";
    if (o.sessionId > 0)
        out << "  session " << o.sessionId << ": " << o.filesTransferred << " file(s) transferred, " << o.transactions
            << " transaction(s) imported\n";
    for (const QString &path : o.vanished)
        out << "  vanished before its turn (not imported): " << QDir::toNativeSeparators(path) << "\n";
    if (o.unassigned >= 0)
        out << "  " << o.autoAssigned << " transaction(s) assigned automatically, " << o.unassigned << " unassigned\n";
    if (!o.failedFile.isEmpty())
        out << "  FAILED at " << QDir::toNativeSeparators(o.failedFile) << "\n";
    else if (frmMain.failed())
        out << "  FAILED (see the error above)\n";
    out.flush();
}

} // namespace

int main(int argc, char *argv[])
{
    qtHandler = qInstallMessageHandler(quietPlatformNoise);
    const StartCommand given = parseCommandLine(programArguments(argc, argv));
    if (given.form == StartCommand::Form::Unattended && !platformChosen(argc, argv)) {
        qputenv("QT_QPA_PLATFORM", "offscreen"); // nobody is at the keyboard
    } else if (given.form != StartCommand::Form::Invalid && !platformChosen(argc, argv) && displayMissing()) {
        // The window system would abort the program on its own; say why instead.
        std::fprintf(stderr, "%s\n", NoDisplay);
        return 1;
    }

    QApplication app(argc, argv); // takes its own options out of argv
    const StartCommand command = parseCommandLine(programArguments(argc, argv));
    const bool unattended = command.form == StartCommand::Form::Unattended;
    QApplication::setApplicationName(QStringLiteral("al3import"));
    QApplication::setApplicationDisplayName(QStringLiteral("AL3 Import Utility"));

    // Without a display nobody could answer a message box: messages go to the terminal.
    const QString platform = QGuiApplication::platformName();
    const bool headless = unattended || platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
    TerminalPrompt terminalPrompt;
    MessageBoxPrompt boxPrompt;
    Prompt &prompt = headless ? static_cast<Prompt &>(terminalPrompt) : static_cast<Prompt &>(boxPrompt);

    if (command.form == StartCommand::Form::Invalid) {
        prompt.error(command.error);
        return 2;
    }

    ZipArchive zip;
    Database dbs(prompt);
    try {
        dbs.dataModuleCreate(QCoreApplication::applicationDirPath());
    } catch (const Database::Error &e) {
        if (e.reason() == Database::Error::Reason::LockedOut)
            prompt.inform(e.message());
        else
            prompt.error(e.message());
        return 1;
    }
    MainWindow frmMain(dbs, zip, prompt);

    Connection &connection = dbs.cntAl3();
    try {
        std::optional<int> user;
        bool assignFirst = false;
        switch (command.form) {
        case StartCommand::Form::Unattended:
            user = 0;
            break;
        case StartCommand::Form::UserNumber:
            if (const auto login = lookupUserNumber(connection, command.userNumber)) {
                user = LoginDialog::logIn(connection, prompt, login->loginName, login->password);
                if (!user) {
                    prompt.error(QStringLiteral("User %1 could not be logged in.").arg(command.userNumber));
                    return 1;
                }
                assignFirst = true;
            } else {
                user = showLoginDialog(connection, prompt, headless);
            }
            break;
        case StartCommand::Form::Credentials:
            user = LoginDialog::logIn(connection, prompt, command.loginName, command.password);
            if (!user) {
                prompt.error(QStringLiteral("The login name or password given on the command line is not valid."));
                return 1;
            }
            break;
        case StartCommand::Form::LoginDialog:
        case StartCommand::Form::Invalid:
            user = showLoginDialog(connection, prompt, headless);
            break;
        }
        if (!user)
            return headless ? 1 : 0; // the login dialog was cancelled, or could not be shown
        if (headless && !unattended) {
            // Logged in, but the windows that follow could not be seen or closed.
            prompt.error(QStringLiteral("There is no display to show the main window on. Start the program on the "
                                        "desktop, or with 0 for the unattended transfer."));
            return 1;
        }
        dbs.currentUserId = *user;
        if (assignFirst) {
            // The user-number form: the assign window comes first; the main window shows once it is closed.
            AssignWindow::execute(connection, dbs.settings().htmlPath, *user, prompt);
        }

        const DownloadSettings download = readDownloadSettings(connection);
        if (download.autoDownload) {
            try {
                ivansDownloadCall(download.ivansPath);
            } catch (const RunError &e) {
                prompt.warn(e.message()); // the program goes on without the download
            }
        }
    } catch (const DatabaseError &e) {
        prompt.error(e.message());
        return 1;
    }

    frmMain.show();
    const int status = app.exec();
    if (unattended) {
        // A picture of the window as the run left it, for the record of an unattended run.
        const QString picture = qEnvironmentVariable("AL3_SCREENSHOT");
        if (!picture.isEmpty() && !frmMain.grab().save(picture))
            prompt.warn(QStringLiteral("The picture of the window could not be saved to ") + picture);
        printSummary(frmMain);
        return frmMain.failed() ? 1 : 0;
    }
    return status;
}
