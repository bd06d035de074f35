/*
 * Checks the program's start-up against a real test database, both by calling the login and
 * settings lookups directly and by starting the built program as a separate process with various
 * command lines. Each process test builds an Installation holding a fresh database with one
 * download path and one user, then delivers fixture downloads into it. It runs the program through
 * start and checks the exit status, the printed output and error text, what still waits in the
 * download folder, the day's backup archive and the database rows. The argument "0" runs an
 * unattended transfer. The other command lines end with a message because no window can be shown.
 * Tests that need the built program skip when it is absent.
 */
#include "RecordingPrompt.h"
#include "TestDatabase.h"
#include "TestInstallation.h"
#include "samples/DemoAgency.h"
#include "transfer/StartUp.h"
#include "transfer/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

using namespace al3;

namespace {

// Fixture names are appended directly to this path, so it must keep its trailing slash.
const QString Fixtures = QStringLiteral(AL3_TESTS_DIR "/import/fixtures/transfer/");

// An installation of the built program around a fresh database, with one
// download path and one user.
struct Installation {
    // db is declared before files because members are built in declaration order and files is
    // given db's address; program and download are then read from the finished files.
    test::TestDatabase db;
    test::TestInstallation files{&db};
    QString program = files.installProgram();
    QString download = files.downloadFolder();

    Installation()
    {
        db.connection().execute(QStringLiteral("insert into al3data\\al3paths (path, path_description) "
                                               "values ('%1', 'Downloads')")
                                    .arg(download));
        // User 5 with login JSMITH is the account the command-line cases log in as, either by name
        // or as the number "5".
        db.connection().execute(QStringLiteral("insert into users (id, keyfield, loginname, password) "
                                               "values (5, 'SMITH', 'JSMITH', 'SECRET')"));
    }
    void deliver(const QString &fixture, const QString &name)
    {
        // The second argument names the destination folder, and name is the file name the program
        // will see there, such as "a.al3".
        files.deliver(Fixtures + fixture, QStringLiteral("download"), name);
    }
    // A successful transfer leaves this list empty, while a refused or failed start leaves the
    // files in place.
    QStringList waiting() const { return files.waiting(); }

    struct Run {
        // status stays -1 when the process crashes or does not end, so checks for 0 or for a value
        // above 0 both fail then.
        int status = -1;
        QString out, err;
    };
    // Runs the program on the offscreen platform, or with no display at all
    // and no platform chosen; never waits for a window.
    enum class Screen { Offscreen, None };
    Run start(const QStringList &arguments, Screen screen = Screen::Offscreen)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("XDG_RUNTIME_DIR")); // as in a plain terminal session
        if (screen == Screen::Offscreen) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        } else {
            // With these variables removed Qt has no display to connect to, so the test sees
            // whether the program reports the missing display itself rather than the window system
            // aborting.
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
            env.remove(QStringLiteral("DISPLAY"));
            env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        }
        p.setProcessEnvironment(env);
        p.start(program, arguments);
        Run run;
        // Waits at most 60 seconds; after a kill it waits again so the process is gone before
        // returning, and err then holds a fixed text naming the hang.
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            run.err = QStringLiteral("the program did not end");
            return run;
        }
        // For a crash the exit code means nothing, so it is replaced by -1.
        run.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        run.out = QString::fromUtf8(p.readAllStandardOutput());
        run.err = QString::fromUtf8(p.readAllStandardError());
        return run;
    }
};

} // namespace

class TestStartUpDb : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init before every test function, so each one passes through AL3_REQUIRE_ENGINE
    // first.
    void init() { AL3_REQUIRE_ENGINE(); }

    void loginLookups()
    {
        test::TestDatabase db;
        // The apostrophe is doubled inside the SQL literal, so the stored login name is O'NEIL.
        db.connection().execute(QStringLiteral("insert into users (id, keyfield, loginname, password) values "
                                               "(5, 'SMITH', 'JSMITH', 'SECRET'), (6, 'ONEIL', 'O''NEIL', 'PW')"));
        Connection &c = db.connection();
        // Case and surrounding blanks are ignored for the login name, and case for the password: "
        // jsmith " with "secret" finds user 5.
        QCOMPARE(lookupLogin(c, QStringLiteral(" jsmith "), QStringLiteral("secret")), std::optional<int>(5));
        QCOMPARE(lookupLogin(c, QStringLiteral("o'neil"), QStringLiteral("pw")), std::optional<int>(6));
        QCOMPARE(lookupLogin(c, QStringLiteral("JSMITH"), QStringLiteral("WRONG")), std::nullopt);
        // Quotes in the password are compared as plain text, so this matches no user.
        QCOMPARE(lookupLogin(c, QStringLiteral("JSMITH"), QStringLiteral("' OR '1'='1")), std::nullopt);
        const auto user = lookupUserNumber(c, 5);
        QVERIFY(user);
        QCOMPARE(user->loginName, QStringLiteral("JSMITH"));
        QCOMPARE(user->password, QStringLiteral("SECRET"));
        QVERIFY(!lookupUserNumber(c, 7));

        QCOMPARE(readDownloadSettings(c).autoDownload, false);
        // The path is stored with blanks around it, and ivansProgramPath trims them and appends
        // "/TransMan.exe": ' X:\IVANS ' becomes "X:\IVANS/TransMan.exe".
        c.execute(QStringLiteral("update al3data\\al3settings set auto_download=true, ivans_path=' X:\\IVANS '"));
        QCOMPARE(readDownloadSettings(c).autoDownload, true);
        QCOMPARE(ivansProgramPath(readDownloadSettings(c).ivansPath), QStringLiteral("X:\\IVANS/TransMan.exe"));
    }

    void theUnattendedStartTransfersEverythingAndEnds()
    {
        Installation in;
        if (in.program.isEmpty())
            QSKIP("al3import is not built");
        in.deliver(QStringLiteral("two-policies.al3"), QStringLiteral("a.al3"));
        in.deliver(QStringLiteral("one-policy.al3"), QStringLiteral("b.al3"));
        // No display and no platform named: "0" needs neither.
        const auto run = in.start({QStringLiteral("0")}, Installation::Screen::None);
        QVERIFY2(run.status == 0, qPrintable(run.out + run.err));
        // The three transactions come from the two fixtures together, matching the rows counted
        // below.
        QVERIFY2(run.out.contains(QStringLiteral("2 file(s) transferred, 3 transaction(s) imported")),
                 qPrintable(run.out));
        // Only the summary: no remarks of the window system.
        QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
        QVERIFY(in.waiting().isEmpty());
        ZipArchive zip;
        // Both delivered files must be in the day's archive, in the backup folder under the
        // download folder.
        QCOMPARE(zip.entryNames(in.download + QStringLiteral("/backup/") + dailyArchiveName(QDate::currentDate())),
                 (QStringList{QStringLiteral("a.al3"), QStringLiteral("b.al3")}));
        // import_by=0 ties every imported row to user number 0, the one the unattended start runs
        // as.
        QCOMPARE(in.db.connection()
                     .scalar(QStringLiteral("select count(*) from al3data\\al3transactions "
                                            "where import_by=0"))
                     .toInt(),
                 3);
    }

    void aFailedFileMakesTheUnattendedStartFail()
    {
        Installation in;
        if (in.program.isEmpty())
            QSKIP("al3import is not built");
        in.deliver(QStringLiteral("one-policy.al3"), QStringLiteral("a.al3"));
        in.deliver(QStringLiteral("broken.al3"), QStringLiteral("b.al3"));
        const auto run = in.start({QStringLiteral("0")});
        // One good and one broken file still give a nonzero status, with b.al3 named on the error
        // channel.
        QVERIFY2(run.status != 0, qPrintable(run.out));
        QVERIFY2(run.err.contains(QStringLiteral("b.al3")), qPrintable(run.err));
        QVERIFY(run.out.contains(QStringLiteral("FAILED")));
        // Only the broken file is left waiting, so a.al3 was transferred even though b.al3 failed.
        QCOMPARE(in.waiting(), QStringList{QStringLiteral("b.al3")});
    }

    void refusedCommandLinesEndWithoutAWindow_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // A wrong password and an unknown login give the same message.
        QTest::newRow("wrong password") << QStringList{"jsmith", "wrong"}
                                        << "The login name or password given on the command line is not valid.";
        QTest::newRow("unknown login") << QStringList{"nobody", "secret", "third"}
                                       << "The login name or password given on the command line is not valid.";
        QTest::newRow("not a number") << QStringList{"5;drop table users"} << "is not a user number";
        // Both would show the login dialog, which cannot be answered without a display.
        QTest::newRow("no arguments") << QStringList{} << "There is no display to show the login dialog on.";
        // An unknown user number is not refused outright; it falls back to the login dialog.
        QTest::newRow("no such user number") << QStringList{"77"} << "There is no display to show the login dialog on.";
        // Logged in, but the main window could be neither seen nor closed.
        QTest::newRow("login and password")
            << QStringList{"jsmith", "secret"} << "There is no display to show the main window on.";
        // These rows run on the offscreen platform, yet the program still reports that there is no
        // display for the main window.
        QTest::newRow("user number") << QStringList{"5"} << "There is no display to show the main window on.";
    }
    void refusedCommandLinesEndWithoutAWindow()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        Installation in;
        if (in.program.isEmpty())
            QSKIP("al3import is not built");
        in.deliver(QStringLiteral("one-policy.al3"), QStringLiteral("a.al3"));
        const auto run = in.start(arguments);
        // Requiring a status above 0 rules out both success (0) and a crash or hang (-1).
        QVERIFY2(run.status > 0, qPrintable(run.err));
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // Nothing was transferred: no user 0 by mistake.
        QCOMPARE(in.waiting(), QStringList{QStringLiteral("a.al3")});
        // Exactly one user row means JSMITH is still the only user after each refused command
        // line.
        QCOMPARE(in.db.connection().scalar(QStringLiteral("select count(*) from users")).toInt(), 1);
    }

    // The demo's users, typed as the demo prints them, get past the login in
    // both command-line forms (to the window that cannot be shown here).
    void demoUsersLogInFromTheCommandLine()
    {
        Installation in;
        if (!QFile::exists(in.program))
            QSKIP("al3import is not built");
        test::RecordingPrompt prompt;
        // Fills the database with the demo data, which includes the login dholt and user number 1;
        // any prompts go to the recording prompt.
        DemoAgency::fill(in.db.connection(), prompt);
        const QString loggedIn = QStringLiteral("There is no display to show the main window on.");
        for (const QStringList &arguments : {QStringList{"dholt", "demo"}, QStringList{"1"}}) {
            const auto run = in.start(arguments);
            // Status 1 is the program's own end after it reports that the main window cannot be
            // shown, which it does only after a successful login.
            QCOMPARE(run.status, 1);
            QVERIFY2(run.err.contains(loggedIn), qPrintable(run.err));
        }
        const auto refused = in.start({QStringLiteral("dholt"), QStringLiteral("wrong")});
        QVERIFY2(refused.err.contains(QStringLiteral("not valid")), qPrintable(refused.err));
    }

    // With no display at all, the forms that need windows say so and end with
    // status 1 (not the window system's abort).
    void formsWithWindowsNeedADisplay()
    {
        Installation in;
        if (!QFile::exists(in.program))
            QSKIP("al3import is not built");
        in.deliver(QStringLiteral("one-policy.al3"), QStringLiteral("a.al3"));
        for (const QStringList &arguments : {QStringList{}, QStringList{"jsmith", "secret"}, QStringList{"5"}}) {
            // With no display at all, the message is the general one about windows rather than the
            // login dialog or main window texts.
            const auto run = in.start(arguments, Installation::Screen::None);
            QCOMPARE(run.status, 1);
            QVERIFY2(run.err.contains(QStringLiteral("There is no display to show the program's windows on.")),
                     qPrintable(run.err));
        }
        // None of these forms transferred anything, so the delivered file still waits.
        QCOMPARE(in.waiting(), QStringList{QStringLiteral("a.al3")});
    }

    void nothingWaitingWritesNoSession()
    {
        Installation in;
        if (!QFile::exists(in.program))
            QSKIP("al3import is not built");
        // Nothing was delivered, so the unattended start finds an empty download folder and still
        // ends with status 0.
        const auto run = in.start({QStringLiteral("0")});
        QVERIFY2(run.status == 0, qPrintable(run.out + run.err));
        QVERIFY2(run.out.contains(QStringLiteral("no download files were waiting")), qPrintable(run.out));
        QCOMPARE(in.db.connection().scalar(QStringLiteral("select count(*) from al3data\\al3sessions")).toInt(), 0);
    }
};

// Only the started program needs a window system, so the test runner itself runs without one.
QTEST_GUILESS_MAIN(TestStartUpDb)
#include "tst_db_startup.moc"
