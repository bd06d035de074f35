/*
 * Drives the repair and maintenance windows over an Installation built on a fresh test database,
 * checking each window's widgets, the prompts it raises and the rows or files it changes. Each
 * test slot builds its own Installation, so no data carries from one test to the next. Every test
 * checks ready before opening a window, because a failed data-module setup leaves the Database
 * unusable. RecordingPrompt keeps the questions, warnings and errors shown and answers questions
 * from its answers list, which lets a test both steer a confirmation and check its text
 * afterwards.
 */
#include "../assign/AssignFixture.h"
#include "RecordingPrompt.h"
#include "TestDatabase.h"
#include "store/Database.h"
#include "transfer/ZipArchive.h"
#include "ui/ClientSyncDialog.h"
#include "ui/IndexStrip.h"
#include "ui/MainWindow.h"
#include "ui/MovePolicyDialog.h"
#include "ui/PolicyListModel.h"
#include "ui/RestoreFromFileDialog.h"
#include "ui/SessionRollbackDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

using namespace al3;
using namespace al3::test;

namespace {

// An installation around a fresh database: Data.INI, the program's HTML
// folder, and backup and restore folders under the download folder.
struct Installation {
    TestDatabase db;
    QTemporaryDir root;
    ZipArchive zip;
    RecordingPrompt prompt;
    // Built from prompt, so prompt must be declared above it: members are constructed in
    // declaration order.
    Database dbs{prompt};
    // Stays false when dataModuleCreate throws, so the QVERIFY(in.ready) in each test stops it
    // before a window touches a half-built Database.
    bool ready = false;

    Installation()
    {
        QDir(root.path()).mkpath(QStringLiteral("Program"));
        // The INI names the engine (CONTYPE 1 for SQLite, 0 for any other), the test database's
        // data path and the HTML folder in the source tree.
        QFile ini(root.path() + QStringLiteral("/Program/Data.INI"));
        if (ini.open(QIODevice::WriteOnly))
            ini.write(QStringLiteral("[SERVER]\nCONTYPE=%1\n[PATHS]\nDATA=%2\nHTML=%3\n")
                          .arg(db.engine() == Engine::Sqlite ? 1 : 0)
                          .arg(db.dataPath(), QStringLiteral(AL3_SOURCE_DIR "/resources/html"))
                          .toUtf8());
        ini.close();
        try {
            // Reads the Program folder written above; any std::exception is caught and only clears
            // ready.
            dbs.dataModuleCreate(root.path() + QStringLiteral("/Program"));
            ready = true;
        } catch (const std::exception &) {
            ready = false;
        }
        // Set whether or not setup succeeded; the windows then act as this user id.
        dbs.currentUserId = 4;
    }
};

// Saves the window as <name>-<scale>.png into AL3_SCREENSHOT_DIR when it is set.
void screenshot(QWidget &w, const QString &name)
{
    // An unset or empty variable skips the grab, so ordinary runs write no image files.
    const QString shots = qEnvironmentVariable("AL3_SCREENSHOT_DIR");
    if (shots.isEmpty())
        return;
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
    // The scale factor in the name keeps shots from different scales apart: QT_SCALE_FACTOR=1.5
    // gives client-sync-1.5.png, and an unset factor gives client-sync-1.png.
    QVERIFY(w.grab().save(shots + QLatin1Char('/') + name + QLatin1Char('-') + scale + QStringLiteral(".png")));
}

// Searches every descendant by object name and returns null when no QPushButton has that name.
QPushButton *button(QWidget &w, const char *name)
{
    return w.findChild<QPushButton *>(QLatin1String(name));
}

} // namespace

class TestRepairWindows : public QObject {
    Q_OBJECT
private slots:
    void init() { AL3_REQUIRE_ENGINE(); }

    // Developer-only commands start disabled and actDeveloperExecute enables all five, while sync
    // and move policy are enabled from the start.
    void mainWindowMenus()
    {
        Installation in;
        QVERIFY(in.ready);
        MainWindow w(in.dbs, in.zip, in.prompt);
        const QStringList developerOnly = {"actSessionRollback", "actUnassign", "actImport", "actRestore",
                                           "actRemoveDupes"};
        for (const QString &name : developerOnly)
            QVERIFY2(!w.findChild<QAction *>(name)->isEnabled(), qPrintable(name));
        QVERIFY(w.findChild<QAction *>(QStringLiteral("actSyncClientInfo"))->isEnabled());
        QVERIFY(w.findChild<QAction *>(QStringLiteral("actMovePolicy"))->isEnabled());
        w.actDeveloperExecute();
        for (const QString &name : developerOnly)
            QVERIFY2(w.findChild<QAction *>(name)->isEnabled(), qPrintable(name));

        // Two transactions that differ only in id form one duplicate pair, so a real run must
        // bring the count from 2 to 1.
        Txn t;
        for (const int id : {1, 2}) {
            t.id = id;
            t.policy = QStringLiteral("P1");
            addTransaction(in.db.connection(), t);
        }
        // A "no" to the confirmation must leave both rows, which the count of 2 checks.
        in.prompt.answers = {false};
        w.findChild<QAction *>(QStringLiteral("actRemoveDupes"))->trigger();
        QCOMPARE(in.db.connection().scalar(QStringLiteral("select count(*) from al3data\\al3transactions")).toInt(), 2);
        // With "yes" the exact question text, \r\n included, is checked, and the run must end with
        // a warning starting "Done!".
        in.prompt.answers = {true};
        w.findChild<QAction *>(QStringLiteral("actRemoveDupes"))->trigger();
        QCOMPARE(in.prompt.questions.last(),
                 QStringLiteral("This will remove duplicate downloaded entries.\r\nDo you wish to run?"));
        // On failure the message lists every prompt raised, so the reason for a missing "Done!" is
        // visible.
        QVERIFY2(in.prompt.warnings.last().startsWith(QStringLiteral("Done!")), qPrintable(in.prompt.all().join('\n')));
        QCOMPARE(in.db.connection().scalar(QStringLiteral("select count(*) from al3data\\al3transactions")).toInt(), 1);
        // The commands are enabled again after the run.
        QVERIFY(w.findChild<QAction *>(QStringLiteral("actRemoveDupes"))->isEnabled());
    }

    void sessionRollbackWindow()
    {
        Installation in;
        QVERIFY(in.ready);
        // The settings name the backup and restore folders, but nothing has created them yet, so
        // the test makes both.
        const QString backup = in.dbs.settings().backupPath;
        QDir().mkpath(backup);
        QDir().mkpath(in.dbs.settings().restorePath);
        const QString source = in.root.path() + QStringLiteral("/a.al3");
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("data");
        f.close();
        // a.al3 goes into the daily archive for 2 Aug 2007, the date of session 7 inserted below.
        in.zip.add(backup + QLatin1Char('/') + dailyArchiveName(QDate(2007, 8, 2)), {source});
        // session_files holds names each followed by \r: session 7 lists one file, session 8 lists
        // two.
        in.db.connection().execute(QStringLiteral("insert into al3data\\al3sessions(session_id, import_by, "
                                                  "session_date, session_files) values(7, 1, %1, 'a.al3\r'), "
                                                  "(8, 1, %2, 'b.al3\rc.al3\r')")
                                       .arg(dateSql(QDate(2007, 8, 2)), dateSql(QDate(2007, 8, 3))));
        SessionRollbackDialog d(in.dbs, in.zip, in.prompt);
        d.show();
        QCOMPARE(d.windowTitle(), QStringLiteral("Session Rollback"));
        auto *files = d.findChild<QListWidget *>(QStringLiteral("lstFiles"));
        // Session 8 is the newer, so it is selected first and the file list shows its two names.
        QCOMPARE(d.selectedSession(), 8); // newest first
        QCOMPARE(files->count(), 2);
        screenshot(d, QStringLiteral("session-rollback"));
        // Row 1 is the older session 7, whose list is just a.al3.
        d.findChild<QTableView *>(QStringLiteral("grdSessions"))->selectRow(1);
        QCOMPARE(d.selectedSession(), 7);
        QCOMPARE(files->item(0)->text(), QStringLiteral("a.al3"));

        // Rolling back session 7 restores a.al3 to restorePath/8_2_2007, month, day and year of 2
        // Aug 2007 without padding; the selection then returns to session 8 and the button is
        // usable again.
        QTest::mouseClick(button(d, "btnRollback"), Qt::LeftButton);
        QCOMPARE(in.prompt.warnings, QStringList{QStringLiteral("Done!")});
        QVERIFY(QFile::exists(in.dbs.settings().restorePath + QStringLiteral("/8_2_2007/a.al3")));
        QCOMPARE(d.selectedSession(), 8);
        QVERIFY(button(d, "btnRollback")->isEnabled());
    }

    void restoreFromFileWindow()
    {
        Installation in;
        QVERIFY(in.ready);
        RestoreFromFileDialog d(in.dbs, in.prompt);
        d.show();
        QCOMPARE(d.windowTitle(), QStringLiteral("Restore from File"));
        // Each of the seven boxes starts unchecked; the box text names a failing one.
        for (QCheckBox *box : d.findChildren<QCheckBox *>())
            QVERIFY2(!box->isChecked(), qPrintable(box->text()));
        QCOMPARE(d.findChildren<QCheckBox *>().size(), 7);
        screenshot(d, QStringLiteral("restore-from-file"));
        // With no file chosen Restore raises one error, and with a missing file a second error
        // that names it; the button stays enabled after both.
        QTest::mouseClick(button(d, "btnRestore"), Qt::LeftButton);
        QCOMPARE(in.prompt.errors.size(), 1);
        d.setFile(in.root.path() + QStringLiteral("/missing.adt"));
        QTest::mouseClick(button(d, "btnRestore"), Qt::LeftButton);
        QCOMPARE(in.prompt.errors.size(), 2);
        QVERIFY(in.prompt.errors.last().contains(QStringLiteral("missing.adt")));
        QVERIFY(button(d, "btnRestore")->isEnabled());
    }

    void clientSyncWindow()
    {
        Installation in;
        QVERIFY(in.ready);
        Connection &c = in.db.connection();
        // Two clients with old addresses; each gets one transaction flagged for sync and assigned
        // to it, and a group carrying the same new address in capitals.
        addClient(c, 10, QStringLiteral("Adams, Ann"), QStringLiteral("1 Old Rd"), QString(), QStringLiteral("Oldtown"),
                  QStringLiteral("IL"), QStringLiteral("60000"));
        addClient(c, 11, QStringLiteral("Baker, Bob"), QStringLiteral("2 Elm St"), QString(),
                  QStringLiteral("Springfield"), QStringLiteral("IL"), QStringLiteral("62701"));
        for (const auto &[id, client] : {std::pair{1, 10}, std::pair{2, 11}}) {
            Txn t;
            t.id = id;
            t.policy = QStringLiteral("P%1").arg(id);
            addTransaction(c, t);
            c.execute(QStringLiteral("update al3data\\al3transactions set sync_flag=true, assigned_to=%1 where "
                                     "transaction_id=%2")
                          .arg(client)
                          .arg(id));
            addGroup(c, id, id,
                     addressRecord(QStringLiteral("77 NEW HARBOR RD"), QStringLiteral("APT 4"),
                                   QStringLiteral("PORTSMOUTH"), QStringLiteral("NH"), QStringLiteral("03801")));
        }
        ClientSyncDialog d(in.dbs, in.prompt);
        d.show();
        QCOMPARE(d.windowTitle(), QStringLiteral("Client Sync"));
        QCOMPARE(d.rowCount(), 2);
        const QString al3 = d.findChild<QTextBrowser *>(QStringLiteral("htmAl3Info"))->toPlainText();
        // The AL3 pane shows the capitalised group address as "77 New Harbor Rd", the same form
        // the sync later writes to cinfo.
        QVERIFY2(al3.contains(QStringLiteral("77 New Harbor Rd")), qPrintable(al3));
        QVERIFY(d.findChild<QTextBrowser *>(QStringLiteral("htmInfo"))->toPlainText().contains("1 Old Rd"));
        screenshot(d, QStringLiteral("client-sync"));

        // Type-ahead in the grid, and the index strip.
        d.grid()->setFocus();
        // Typed text is upper-cased into the search, and "ZZ" matches no client, so the not-found
        // marker shows until Return clears it.
        QTest::keyClicks(d.grid(), QStringLiteral("zz"));
        QCOMPARE(d.searchText(), QStringLiteral("ZZ"));
        QVERIFY(d.notFoundShown());
        QTest::keyClick(d.grid(), Qt::Key_Return);
        QVERIFY(!d.notFoundShown());
        // "BA" finds Baker, Bob, shown in lblName, without the not-found marker.
        QTest::keyClicks(d.grid(), QStringLiteral("ba"));
        QVERIFY(!d.notFoundShown());
        QCOMPARE(d.findChild<QLabel *>(QStringLiteral("lblName"))->text(), QStringLiteral("Baker, Bob"));
        d.clearTypeAhead();
        QVERIFY(d.indexStrip()->buttonCount() > 1);
        // Emits the strip's signal as a press on its first button, labelled "A", which moves to
        // Adams, Ann.
        emit d.indexStrip()->buttonClicked(0, QStringLiteral("A"));
        QCOMPARE(d.findChild<QLabel *>(QStringLiteral("lblName"))->text(), QStringLiteral("Adams, Ann"));
        // Locating by "b" moves to Baker, so Sync applies only to client 11: its address becomes
        // the new one while client 10 keeps "1 Old Rd".
        QVERIFY(d.locateClient(QStringLiteral("b")));
        QTest::mouseClick(button(d, "btnSync"), Qt::LeftButton);
        QCOMPARE(d.rowCount(), 1);
        QCOMPARE(c.scalar(QStringLiteral("select address1 from cinfo where id=11")).toString(),
                 QStringLiteral("77 New Harbor Rd"));
        QCOMPARE(c.scalar(QStringLiteral("select address1 from cinfo where id=10")).toString(),
                 QStringLiteral("1 Old Rd"));
        // Ignore takes the last row without changing cinfo; with no rows left Sync and Ignore turn
        // off while Ignore All stays on.
        QTest::mouseClick(button(d, "btnIgnore"), Qt::LeftButton);
        QCOMPARE(d.rowCount(), 0);
        QVERIFY(!button(d, "btnSync")->isEnabled());
        QVERIFY(!button(d, "btnIgnore")->isEnabled());
        QVERIFY(button(d, "btnIgnoreAll")->isEnabled());
        // No question, warning or error was raised anywhere in the run.
        QVERIFY(in.prompt.all().isEmpty());
    }

    void movePolicyWindow()
    {
        Installation in;
        QVERIFY(in.ready);
        Connection &c = in.db.connection();
        addClient(c, 1, QStringLiteral("Adams, Ann"), QStringLiteral("1 Old Rd"), QString(), QStringLiteral("Oldtown"),
                  QStringLiteral("IL"), QStringLiteral("60000"));
        addClient(c, 2, QStringLiteral("Baker, Bob"), QStringLiteral("2 Elm St"));
        const QDate today = c.serverNow().date();
        // Client 1 gets four policies: two hand-entered or AL3-linked ones ending in a year, one
        // ended a year ago and passed false, and an AL3 one ending today passed true.
        addPolicy(c, 1, QStringLiteral("HAND-1"), QString(), today.addYears(1));
        addPolicy(c, 1, QStringLiteral("AL3-2"), QStringLiteral("AL3-2"), today.addYears(1));
        addPolicy(c, 1, QStringLiteral("OLD-3"), QString(), today.addYears(-1), false);
        addPolicy(c, 1, QStringLiteral("AL3-4"), QStringLiteral("AL3-4"), today, true);

        MovePolicyDialog d(in.dbs, in.prompt);
        QList<int> picks = {1, 2};
        // Each call to the picker returns the next queued id, 1 then 2, then -1 once the queue is
        // empty; the int argument is ignored.
        d.setClientPicker([&picks](int) { return picks.isEmpty() ? -1 : picks.takeFirst(); });
        d.show();
        QCOMPARE(d.windowTitle(), QStringLiteral("Move Policy"));
        QVERIFY(!button(d, "btnMove")->isEnabled());
        // Picking From with client 1 lists all four of its policies.
        d.btnClientClick(0);
        QCOMPARE(d.policies()->rowCount(), 4);
        QVERIFY(!button(d, "btnMove")->isEnabled()); // no To client yet
        d.btnClientClick(1);
        QVERIFY(!button(d, "btnMove")->isEnabled()); // nothing selected
        QTableView *grid = d.grid();
        // Selecting the first two rows with both clients set is what enables Move.
        grid->selectionModel()->select(d.policies()->index(0, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        grid->selectionModel()->select(d.policies()->index(1, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QVERIFY(button(d, "btnMove")->isEnabled());
        // The inactive policy: no picture, grey text, its end date after "$"; the one ending today has ended.
        QVERIFY(!d.policies()->index(2, 0).data(Qt::DecorationRole).isValid());
        QVERIFY(d.policies()->index(2, 4).data().toString().startsWith(QLatin1Char('$')));
        QCOMPARE(d.policies()->index(2, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(128, 128, 128));
        // pictureIndex is also checked directly for three end dates: today, three years ago, and
        // tomorrow.
        QCOMPARE(PolicyListModel::pictureIndex(true, QStringLiteral("X"), false, today, today), 3);
        QCOMPARE(PolicyListModel::pictureIndex(true, QStringLiteral("X"), true, today.addYears(-3), today), 4);
        QCOMPARE(PolicyListModel::pictureIndex(true, QString(), false, today.addDays(1), today), 0);
        screenshot(d, QStringLiteral("move-policy"));

        // Moving the two selected rows leaves two in the list, gives client 2 two policies, and
        // clears the selection, so Move turns off.
        QTest::mouseClick(button(d, "btnMove"), Qt::LeftButton);
        QCOMPARE(d.policies()->rowCount(), 2);
        QCOMPARE(c.scalar(QStringLiteral("select count(*) from cpolicy where groupid=2")).toInt(), 2);
        QVERIFY(!button(d, "btnMove")->isEnabled());
        // Cancelling the picker for To takes the To client away.
        d.btnClientClick(1);
        QCOMPARE(d.toId(), -1);
        QVERIFY(!button(d, "btnMove")->isEnabled());
    }
};

QTEST_MAIN(TestRepairWindows)
#include "tst_ui_repair.moc"
