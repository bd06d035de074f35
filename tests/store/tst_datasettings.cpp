/*
 * Checks how data settings are derived from a program folder and the text of Data.INI, how CONTYPE
 * numbers map to server-type names, and which errors Database::dataModuleCreate throws when
 * start-up cannot go on. The folder and INI tests pass the INI text to readDataSettings as a
 * string, so they need no files. The start-up tests build a TestInstallation on disk and catch the
 * thrown Database::Error through refuse. Database is given a RecordingPrompt so the tests can
 * check that the data module shows nothing itself.
 */
#include "RecordingPrompt.h"
#include "TestInstallation.h"
#include "store/Database.h"
#include "store/IniFile.h"

#include <QtTest>
#include <optional>

using namespace al3;

class TestDataSettings : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a program folder and the three folders expected from it. Download takes the
    // place of the first "Program" in the path, so "Programs" becomes "downloads". Backup is
    // download plus backup\. Users replaces the last Program folder, and without one it is added
    // inside the program folder, which then serves as download too.
    void folders_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("download");
        QTest::addColumn<QString>("backup");
        QTest::addColumn<QString>("users");
        QTest::newRow("network share") << R"(\\server\share\Agency\Program\)"
                                       << R"(\\server\share\Agency\download\)"
                                       << R"(\\server\share\Agency\download\backup\)"
                                       << R"(\\server\share\Agency\Users)";
        QTest::newRow("no program in path") << R"(C:\Agency\Bin\)"
                                            << R"(C:\Agency\Bin\)"
                                            << R"(C:\Agency\Bin\backup\)"
                                            << R"(C:\Agency\Bin\Users)";
        QTest::newRow("first occurrence only") << R"(C:\Programs\Agency\Program\)"
                                               << R"(C:\downloads\Agency\Program\)"
                                               << R"(C:\downloads\Agency\Program\backup\)"
                                               << R"(C:\Programs\Agency\Users)";
        // A program folder without a trailing separator still gives download and backup paths that
        // end in a separator.
        QTest::newRow("unix install") << "/opt/agency/Program"
                                      << "/opt/agency/download/"
                                      << "/opt/agency/download/backup/"
                                      << "/opt/agency/Users";
    }
    void folders()
    {
        QFETCH(QString, program);
        QFETCH(QString, download);
        QFETCH(QString, backup);
        QFETCH(QString, users);
        // An empty INI text leaves every setting at the defaults worked out from the program
        // folder.
        const DataSettings s = readDataSettings(program, QString());
        QCOMPARE(s.downloadPath, download);
        QCOMPARE(s.backupPath, backup);
        QCOMPARE(s.usersPath, users);
    }
    void iniValues()
    {
        const QString ini = QStringLiteral("[SERVER]\nCONTYPE=1\nCOMPRESSION=x2\n[PATHS]\nDATA=   \n"
                                           "HTML=\\\\srv\\a,b\\Html\nREPORTS=C:\\R\n");
        const DataSettings s = readDataSettings(R"(C:\A\Program\)", ini);
        // CONTYPE=1 in [SERVER] gives exactly the LocalServer flag.
        QCOMPARE(s.serverTypes, unsigned(LocalServer));
        QCOMPARE(s.compressionMode, 3);                               // not a whole number: the default
        QCOMPARE(s.dataPath, QStringLiteral(R"(C:\A\Program\Data)")); // blank keeps the default
        QCOMPARE(s.htmlPath, QStringLiteral(R"(\\srv\a,b\Html)"));    // backslashes and commas as written
        QCOMPARE(s.reportsPath, QStringLiteral(R"(C:\R)"));
        // With USE=0 in [SERVER], REPORTS under [PATHS] is expected to be ignored, so the reports
        // path stays the program folder plus Reports.
        const DataSettings noPaths =
            readDataSettings(R"(C:\A\Program\)", QStringLiteral("[SERVER]\nUSE=0\n[PATHS]\nREPORTS=C:\\R\n"));
        QCOMPARE(noPaths.reportsPath, QStringLiteral(R"(C:\A\Program\Reports)"));
    }
    // Server types are flags: serverTypesFromContype turns a CONTYPE into a set and serverTypeName
    // names that set. 3 names Unknown, and 8 gives no type, so Empty. 257 names Local because only
    // the low eight bits count (257 & 0xFF = 1).
    void serverTypeNames_data()
    {
        QTest::addColumn<int>("contype");
        QTest::addColumn<QString>("name");
        QTest::newRow("remote") << 0 << "Remote";
        QTest::newRow("local") << 1 << "Local";
        QTest::newRow("internet") << 2 << "AIS";
        QTest::newRow("unknown type") << 3 << "Unknown";
        QTest::newRow("outside the set") << 8 << "Empty";
        QTest::newRow("low eight bits") << 257 << "Local";
    }
    void serverTypeNames()
    {
        QFETCH(int, contype);
        QFETCH(QString, name);
        QCOMPARE(serverTypeName(serverTypesFromContype(contype)), name);
        // A set holding two types is named with both, joined by "and".
        QCOMPARE(serverTypeName(RemoteServer | LocalServer), QStringLiteral("Remote and Local"));
    }

    // Without Data.INI the start-up refuses with NoDataIni, and once Data/Lock.Out exists the
    // lock-out refusal wins instead. The messages use \r between their lines.
    void startUpRefusals()
    {
        test::TestInstallation root; // without Data.INI
        const QString program = root.programFolder();
        test::RecordingPrompt prompt;
        Database dbs(prompt);
        {
            const auto e = refuse(dbs, program);
            QVERIFY(e);
            QCOMPARE(e->reason(), Database::Error::Reason::NoDataIni);
            QVERIFY(e->message().startsWith("Data.INI file was not found.: \rPath:"));
            QVERIFY(e->message().endsWith("\rKAV3 will not loaded."));
        }
        // An empty file at this path is enough to bring the LockedOut refusal.
        QFile lock(program + "/Data/Lock.Out");
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.close();
        {
            // The lock-out test comes first: only its message, though Data.INI is missing too.
            const auto e = refuse(dbs, program);
            QVERIFY(e);
            QCOMPARE(e->reason(), Database::Error::Reason::LockedOut);
            QCOMPARE(e->message(), QStringLiteral("Sorry, No access to KAV3 at this time."));
        }
        QVERIFY(prompt.all().isEmpty()); // the caller shows the message, not the data module
    }
    void connectionFailureNamesTheServerType()
    {
        test::TestInstallation root;
        // CONTYPE=1 lets the start-up get past the Data.INI check and makes the server type Local,
        // which the refusal names once the connection fails.
        root.writeDataIni("[SERVER]\nCONTYPE=1\n");
        const QString program = root.programFolder();
        test::RecordingPrompt prompt;
        Database dbs(prompt);
        const auto e = refuse(dbs, program);
        QVERIFY(e);
        QCOMPARE(e->reason(), Database::Error::Reason::NotConnected);
        QVERIFY2(e->message().startsWith("Error with connection to server.\rServer Type: Local\rPath: "),
                 qPrintable(e->message()));
        // the download folders were made, one level at a time
        QVERIFY(QFileInfo::exists(root.path("download/backup")));
        // Both backup and restore must exist under download, so the intermediate download folder
        // was created first.
        QVERIFY(QFileInfo::exists(root.path("download/restore")));
    }

private:
    // The refusal dataModuleCreate throws for the program folder, or nothing when it starts.
    static std::optional<Database::Error> refuse(Database &dbs, const QString &program)
    {
        // Returns a copy of the thrown error, so reason() and message() can be read after the
        // catch has ended.
        try {
            dbs.dataModuleCreate(program);
        } catch (const Database::Error &e) {
            return e;
        }
        return std::nullopt;
    }
};

QTEST_GUILESS_MAIN(TestDataSettings)
#include "tst_datasettings.moc"
