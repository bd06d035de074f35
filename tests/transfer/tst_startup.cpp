/*
 * Checks how StartCommand parses the command line, how the download program is found and run from
 * a given folder, and how runAndWait passes arguments. The parse rows map argument lists to a Form
 * plus user number, login and password. The run tests write a shell script named TransMan.exe into
 * a temporary folder; it records its arguments in arguments.txt beside it, and the test reads that
 * file once the call returns. These tests rely on a Unix shell and /bin/echo.
 */
#include "transfer/RunAndWait.h"
#include "transfer/StartUp.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace al3;

using Form = StartCommand::Form;
// Needed so Form can be a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(StartCommand::Form)

namespace {

// A stand-in for the download program: records its arguments, one a line.
QString writeStandIn(const QString &folder)
{
    const QString path = folder + QStringLiteral("/TransMan.exe");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    // Each argument goes on its own line into arguments.txt in the script's folder, so the
    // argument list can be compared as text.
    f.write("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"$(dirname \"$0\")/arguments.txt\"\n");
    f.close();
    // Without the owner execute bit the script cannot start, and the call would fail as in
    // aProgramThatCannotStartIsReported.
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return path;
}

QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class TestStartUp : public QObject {
    Q_OBJECT
private slots:
    void commandLineForms_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Form>("form");
        QTest::addColumn<int>("user");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::newRow("none") << QStringList{} << Form::LoginDialog << 0 << QString() << QString();
        QTest::newRow("unattended") << QStringList{"0"} << Form::Unattended << 0 << QString() << QString();
        QTest::newRow("user number") << QStringList{"42"} << Form::UserNumber << 42 << QString() << QString();
        // Leading zeros are accepted, while 0 alone selects the unattended form.
        QTest::newRow("zero with digits") << QStringList{"007"} << Form::UserNumber << 7 << QString() << QString();
        QTest::newRow("login and password") << QStringList{"jsmith", "pw"} << Form::Credentials << 0 << "jsmith"
                                            << "pw";
        QTest::newRow("third ignored") << QStringList{"jsmith", "pw", "extra"} << Form::Credentials << 0 << "jsmith"
                                       << "pw";
        // An empty first argument falls back to the dialog; an empty second leaves a lone number.
        QTest::newRow("empty first") << QStringList{"", "pw"} << Form::LoginDialog << 0 << QString() << QString();
        QTest::newRow("empty second") << QStringList{"12", ""} << Form::UserNumber << 12 << QString() << QString();
        // Only a whole number may stand alone; it reaches SQL as an integer.
        QTest::newRow("sql in the number") << QStringList{"1 or 1=1"} << Form::Invalid << 0 << QString() << QString();
        QTest::newRow("a name alone") << QStringList{"jsmith"} << Form::Invalid << 0 << QString() << QString();
        QTest::newRow("decimal") << QStringList{"4.5"} << Form::Invalid << 0 << QString() << QString();
        // Numbers beyond int range are rejected rather than wrapped, and a leading blank is not
        // trimmed.
        QTest::newRow("past the integer range")
            << QStringList{"99999999999"} << Form::Invalid << 0 << QString() << QString();
        QTest::newRow("blank around") << QStringList{" 5"} << Form::Invalid << 0 << QString() << QString();
    }
    void commandLineForms()
    {
        QFETCH(QStringList, arguments);
        QFETCH(Form, form);
        QFETCH(int, user);
        QFETCH(QString, login);
        QFETCH(QString, password);
        const StartCommand command = parseCommandLine(arguments);
        QCOMPARE(command.form, form);
        QCOMPARE(command.userNumber, user);
        QCOMPARE(command.loginName, login);
        QCOMPARE(command.password, password);
        // error is set exactly for Invalid and quotes the first argument.
        QCOMPARE(command.error.isEmpty(), form != Form::Invalid);
        if (form == Form::Invalid)
            QVERIFY(command.error.contains(arguments.first()));
    }

    void theDownloadProgramRunsWithItsArgument()
    {
        QTemporaryDir folder;
        QVERIFY(!writeStandIn(folder.path()).isEmpty());
        // Blanks around the folder are trimmed before /TransMan.exe is appended.
        QCOMPARE(ivansProgramPath(QStringLiteral("  ") + folder.path() + QStringLiteral(" ")),
                 folder.path() + QStringLiteral("/TransMan.exe"));
        // The script receives /A as its only argument.
        ivansDownloadCall(QStringLiteral(" ") + folder.path());
        // The call has waited for the program: its record is complete.
        QCOMPARE(readAll(folder.path() + QStringLiteral("/arguments.txt")), QStringLiteral("/A\n"));
    }

    void aProgramThatCannotStartIsReported()
    {
        QTemporaryDir folder;
        try {
            ivansDownloadCall(folder.path());
            QFAIL("a missing program was reported as run");
        } catch (const RunError &e) {
            // The message names the full program path that failed to start.
            QCOMPARE(e.message(), QStringLiteral("Error running ") + folder.path() + QStringLiteral("/TransMan.exe"));
        }
    }

    void parametersAreNeverShellText()
    {
        QTemporaryDir folder;
        const QString marker = folder.path() + QStringLiteral("/touched");
        // Passed as one argument without a shell, the text is printed by echo and the touch never
        // runs.
        runAndWait(QStringLiteral("/bin/echo"), {QStringLiteral("; touch ") + marker});
        QVERIFY(!QFile::exists(marker));
    }
};

QTEST_GUILESS_MAIN(TestStartUp)
#include "tst_startup.moc"
