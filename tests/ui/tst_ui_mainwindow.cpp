/*
 * Drives MainWindow and LoginDialog end to end against a fresh test database, a recording prompt
 * and real files on disk. Each MainWindow test builds an Installation, which creates the data
 * module, registers the download folder and drops two fixture files in it. The window then lists
 * those files, and Step 1 (the button or actTransferExecute) imports, archives and removes them.
 * Meanwhile the test checks the grid, the summary page, the status bar and the session row.
 * Zero-interval timers act on the window in the middle of a transfer, which works only because the
 * run lets events through. The login tests check focus colours, upper-casing and the static logIn
 * path.
 */
#include "RecordingPrompt.h"
#include "TestDatabase.h"
#include "TestInstallation.h"
#include "samples/DemoAgency.h"
#include "store/Database.h"
#include "store/Query.h"
#include "transfer/StartUp.h"
#include "transfer/ZipArchive.h"
#include "ui/LoginDialog.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTextBrowser>
#include <QtTest>

using namespace al3;

namespace {

const QString Fixtures = QStringLiteral(AL3_TESTS_DIR "/import/fixtures/transfer/");

// An installation around a fresh database, started as the program starts,
// with two files waiting in its download folder.
struct Installation {
    test::TestDatabase db;
    test::TestInstallation files{&db};
    ZipArchive zip;
    test::RecordingPrompt prompt;
    // dbs is given prompt, and the tests read prompt's lists to see what was reported during setup
    // and during the run.
    Database dbs{prompt};
    // Members are built in declaration order, so files can take &db and download can ask files for
    // its folder; download must stay below files.
    QString download = files.downloadFolder();
    // Stays false when dataModuleCreate throws; every test checks it before going on.
    bool ready = false;

    Installation()
    {
        // A failure is only logged here, so the constructor still finishes and the test reports
        // the failure through ready.
        try {
            dbs.dataModuleCreate(files.programFolder());
            ready = true;
        } catch (const Database::Error &e) {
            qWarning("%s", qPrintable(e.message()));
        }
        // Registering the folder in al3paths makes it a download path: files found there get a
        // real pathId, unlike files added by hand.
        db.connection().execute(QStringLiteral("insert into al3data\\al3paths (path, path_description) "
                                               "values ('%1', 'Downloads')")
                                    .arg(download));
        files.deliver(Fixtures + QStringLiteral("two-policies.al3"), QStringLiteral("download"),
                      QStringLiteral("a.al3"));
        files.deliver(Fixtures + QStringLiteral("one-policy.al3"), QStringLiteral("download"), QStringLiteral("b.al3"));
    }
    QString file(const QString &name) const { return download + QLatin1Char('/') + name; }
    // This is where Step 1 archives transferred files: the backup path plus the daily archive name
    // for today.
    QString archive() const { return dbs.settings().backupPath + dailyArchiveName(QDate::currentDate()); }
};

// Pictures for a person to look at: AL3_SCREENSHOT_DIR, or screenshots/ in the
// build folder; the name carries the scaling (QT_SCALE_FACTOR=1.5 gives -150).
void saveScreenshot(QWidget &widget, const QString &name)
{
    QString folder = qEnvironmentVariable("AL3_SCREENSHOT_DIR");
    // An empty or unset variable falls back to the build folder.
    if (folder.isEmpty())
        folder = QStringLiteral(AL3_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    const int scale = qRound(widget.devicePixelRatioF() * 100);
    // A failed save is recorded as a test failure; QVERIFY returns from this helper only, and the
    // calling test goes on.
    QVERIFY(widget.grab().save(QStringLiteral("%1/%2-%3.png").arg(folder, name).arg(scale)));
}

QStringList gridTexts(const QTableWidget *grid)
{
    QStringList texts;
    // Column 0 is cut down to its file name, so comparisons don't depend on the temporary folder's
    // path.
    for (int i = 0; i < grid->rowCount(); ++i)
        texts << QFileInfo(grid->item(i, 0)->text()).fileName();
    return texts;
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    // Qt runs init before each test function, so every test gets this check.
    void init() { AL3_REQUIRE_ENGINE(); }

    void stepOneTransfersAndShowsTheSummary()
    {
        Installation in;
        QVERIFY(in.ready);
        // Setup must have reported nothing; otherwise the joined messages become the failure text.
        QVERIFY2(in.prompt.all().isEmpty(), qPrintable(in.prompt.all().join('\n')));
        // A nonzero user keeps the window waiting for Step 1; with user 0 it transfers and closes
        // on its own, as theUnattendedStartTransfersAndCloses shows.
        in.dbs.currentUserId = 4;
        MainWindow w(in.dbs, in.zip, in.prompt);
        QCOMPARE(w.windowTitle(), QStringLiteral("AL3 Import Utility"));
        w.show();
        auto *grid = w.findChild<QTableWidget *>(QStringLiteral("grdFiles"));
        auto *button = w.findChild<QPushButton *>(QStringLiteral("btnTransfer"));
        auto *page = w.findChild<QTextBrowser *>(QStringLiteral("htmTransactions"));
        QVERIFY(grid && button && page);
        QCOMPARE(button->text(), QStringLiteral("Step &1: Transfer")); // Alt+1
        // The grid is filled after the window shows, so the check polls.
        QTRY_COMPARE(gridTexts(grid), (QStringList{QStringLiteral("a.al3"), QStringLiteral("b.al3")}));
        QVERIFY(page->toPlainText().contains(QStringLiteral("Transfer Summary")));

        // The click runs the whole transfer before it returns, so the checks below see the
        // finished state.
        QTest::mouseClick(button, Qt::LeftButton);

        QVERIFY2(!w.failed(), qPrintable(in.prompt.all().join('\n')));
        QCOMPARE(grid->rowCount(), 0);
        // Both controls are enabled again once the run ends.
        QVERIFY(button->isEnabled() && grid->isEnabled());
        const QString shown = page->toPlainText();
        QVERIFY2(shown.contains(QStringLiteral("a.al3")) && shown.contains(QStringLiteral("b.al3")), qPrintable(shown));
        QVERIFY(shown.contains(QStringLiteral("Unassigned:")));
        const QString html = page->toHtml();
        QVERIFY(html.contains(QStringLiteral("#e8e8e8"), Qt::CaseInsensitive));

        const TransferOutcome &o = w.lastOutcome();
        QCOMPARE(o.filesTransferred, 2);
        QVERIFY(shown.contains(QStringLiteral("Session %1, started").arg(o.sessionId)));
        QVERIFY(shown.contains(QStringLiteral("Assigned automatically: 0")));
        // The two fixtures give three transactions between them. None are assigned automatically,
        // so the unassigned count is read from the outcome.
        QCOMPARE(w.statusBar()->currentMessage(),
                 QStringLiteral("Session %1: 2 of 2 file(s) transferred, 3 transaction(s); 0 assigned automatically, "
                                "%2 unassigned.")
                     .arg(o.sessionId)
                     .arg(o.unassigned));
        Query q(in.db.connection());
        q.open(QStringLiteral("select import_by, session_files from al3data\\al3sessions where session_id=%1")
                   .arg(o.sessionId));
        QVERIFY(!q.eof());
        QCOMPARE(q.integer(QStringLiteral("import_by")), 4);
        // Each transferred name is followed by a carriage return, so two files give
        // a.al3\rb.al3\r.
        QCOMPARE(q.text(QStringLiteral("session_files")), QStringLiteral("a.al3\rb.al3\r"));
        // Transferred files end up in today's archive and are gone from the download folder.
        QCOMPARE(in.zip.entryNames(in.archive()), (QStringList{QStringLiteral("a.al3"), QStringLiteral("b.al3")}));
        QVERIFY(!QFile::exists(in.file(QStringLiteral("a.al3"))));
        QVERIFY(!QFile::exists(in.file(QStringLiteral("b.al3"))));

        // Nothing is waiting now: Step 1 says so and writes no session.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(in.prompt.informations, QStringList{QStringLiteral("No download files are waiting.")});
        // Still one session row: the empty second click wrote none.
        QCOMPARE(in.db.connection().scalar(QStringLiteral("select count(*) from al3data\\al3sessions")).toInt(), 1);
    }

    // A corrupt file stops the run; the page keeps a row that names it and
    // says why after its message box is gone. Also the pictures to look at.
    void aCorruptFileShowsAsARow()
    {
        Installation in;
        QVERIFY(in.ready);
        QFile::copy(Fixtures + QStringLiteral("broken.al3"), in.file(QStringLiteral("c.al3")));
        in.dbs.currentUserId = 4;
        MainWindow w(in.dbs, in.zip, in.prompt);
        w.resize(900, 600);
        w.show();
        auto *page = w.findChild<QTextBrowser *>(QStringLiteral("htmTransactions"));
        auto *grid = w.findChild<QTableWidget *>(QStringLiteral("grdFiles"));
        // Three rows: the two delivered files plus c.al3.
        QTRY_COMPARE(grid->rowCount(), 3);

        // Called directly instead of clicked; it returns once the run has stopped.
        w.actTransferExecute();

        QVERIFY(w.failed());
        // Exactly one error went through the prompt.
        QCOMPARE(in.prompt.errors.size(), 1);
        // a.al3 and b.al3 were transferred before the run reached c.al3, so only the corrupt file
        // stays listed.
        QCOMPARE(gridTexts(grid), QStringList{QStringLiteral("c.al3")});
        const QString shown = page->toPlainText();
        QVERIFY2(shown.contains(QStringLiteral("c.al3")) && shown.contains(QStringLiteral("Not imported: ")) &&
                     shown.contains(QStringLiteral("the file stays in its folder")),
                 qPrintable(shown));
        QVERIFY(w.statusBar()->currentMessage().contains(QStringLiteral("stopped at c.al3, which was not imported")));
        // The first run is shown from the top of the page, column headings and all.
        QCOMPARE(page->verticalScrollBar()->value(), 0);
        saveScreenshot(w, QStringLiteral("mainwindow"));
    }

    // During the run the list loses each file as it is done, and holds
    // exactly the files still waiting whenever the window paints.
    void theListFollowsTheRun()
    {
        Installation in;
        QVERIFY(in.ready);
        QFile::copy(Fixtures + QStringLiteral("one-policy.al3"), in.file(QStringLiteral("c.al3")));
        QFile::copy(Fixtures + QStringLiteral("broken.al3"), in.file(QStringLiteral("d.al3")));
        in.dbs.currentUserId = 4;
        MainWindow w(in.dbs, in.zip, in.prompt);
        w.show();
        auto *grid = w.findChild<QTableWidget *>(QStringLiteral("grdFiles"));
        // Four files; d.al3 is corrupt and will stop the run.
        QTRY_COMPARE(grid->rowCount(), 4);
        QStringList seen;
        QStringList mismatches;
        QTimer watch;
        // With interval 0 the timer fires each time the run lets the event loop turn, so the check
        // samples the window between files.
        watch.setInterval(0);
        connect(&watch, &QTimer::timeout, &w, [&] {
            QStringList waiting;
            for (const TransferFile &f : w.run().files())
                waiting << QFileInfo(f.path).fileName();
            const QStringList shown = gridTexts(grid);
            // Each mismatch is recorded as grid / run, so a failure shows both lists.
            if (shown != waiting)
                mismatches << shown.join(QLatin1Char(',')) + QStringLiteral(" / ") + waiting.join(QLatin1Char(','));
            // Only changes are kept, so seen lists each distinct state once, however often the
            // timer fires.
            if (seen.isEmpty() || seen.last() != shown.join(QLatin1Char(',')))
                seen << shown.join(QLatin1Char(','));
        });
        watch.start();

        w.actTransferExecute();
        watch.stop();

        QVERIFY(w.failed()); // at d.al3
        QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(QLatin1Char('\n'))));
        // One file leaves per step until the run stops at d.al3, which stays.
        QCOMPARE(seen, (QStringList{QStringLiteral("a.al3,b.al3,c.al3,d.al3"), QStringLiteral("b.al3,c.al3,d.al3"),
                                    QStringLiteral("c.al3,d.al3"), QStringLiteral("d.al3")}));
        QCOMPARE(gridTexts(grid), QStringList{QStringLiteral("d.al3")});
    }

    void refreshListsFilesThatArrived()
    {
        Installation in;
        QVERIFY(in.ready);
        in.dbs.currentUserId = 4;
        MainWindow w(in.dbs, in.zip, in.prompt);
        w.show();
        // Waits until the window is exposed so the F5 key reaches it.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *grid = w.findChild<QTableWidget *>(QStringLiteral("grdFiles"));
        QTRY_COMPARE(grid->rowCount(), 2);
        QTemporaryDir elsewhere;
        const QString byHand = elsewhere.filePath(QStringLiteral("hand.al3"));
        QFile::copy(Fixtures + QStringLiteral("one-policy.al3"), byHand);
        // hand.al3 lives outside the download folder and is added by hand. Then the folder itself
        // changes without the window being told.
        w.addFiles({byHand});
        QFile::copy(Fixtures + QStringLiteral("one-policy.al3"), in.file(QStringLiteral("c.al3")));
        QFile::remove(in.file(QStringLiteral("a.al3")));

        w.activateWindow();
        // F5 rebuilds the list, keeping what was added by hand.
        QTest::keyClick(&w, Qt::Key_F5);

        // What is in the folder now, and the file added by hand still.
        QStringList listed = gridTexts(grid);
        // Sorted, because only the set of names is pinned, not their order.
        listed.sort();
        QCOMPARE(listed, (QStringList{QStringLiteral("b.al3"), QStringLiteral("c.al3"), QStringLiteral("hand.al3")}));
        // Only the file added by hand has pathId -1; files from the download folder carry a real
        // one.
        for (const TransferFile &f : w.run().files())
            QCOMPARE(f.pathId == -1, f.path == byHand);
        // The add-files folder is the registered download folder.
        QCOMPARE(w.addFilesFolder(), in.download);
    }

    // Closing during Step 1: the file in hand is finished, then the run stops
    // and the window closes; the rest stay on disk.
    void closingDuringStepOneStopsAfterTheFile()
    {
        Installation in;
        QVERIFY(in.ready);
        in.dbs.currentUserId = 4;
        MainWindow w(in.dbs, in.zip, in.prompt);
        w.show();
        QTRY_COMPARE(w.run().files().size(), 2);
        // Fires at the first event processing of the run, while a.al3 is in hand.
        QTimer::singleShot(0, &w, &QWidget::close);

        w.actTransferExecute();

        // The run reports stopped after finishing a.al3. The close takes effect only afterwards,
        // hence the polling check below.
        QVERIFY(w.lastOutcome().stopped);
        QCOMPARE(w.lastOutcome().filesTransferred, 1);
        QTRY_VERIFY(!w.isVisible());
        QVERIFY(!QFile::exists(in.file(QStringLiteral("a.al3"))));
        QVERIFY(QFile::exists(in.file(QStringLiteral("b.al3"))));
        // The session row lists only the one finished file.
        QCOMPARE(in.db.connection().scalar(QStringLiteral("select session_files from al3data\\al3sessions")).toString(),
                 QStringLiteral("a.al3\r"));
        // Stopping this way asks nothing and reports nothing.
        QVERIFY(in.prompt.all().isEmpty());

        // Without a run, closing closes.
        MainWindow idle(in.dbs, in.zip, in.prompt);
        idle.show();
        // close returns true when no run is in progress.
        QVERIFY(idle.close());
    }

    // The repair commands and the settings windows share the run's connection:
    // during Step 1 they are disabled, also when Developer Mode is switched
    // meanwhile, and afterwards each is as Developer Mode says.
    void stepOneDisablesTheRepairAndSettingsCommands()
    {
        Installation in;
        QVERIFY(in.ready);
        in.dbs.currentUserId = 4;
        MainWindow w(in.dbs, in.zip, in.prompt);
        w.show();
        QTRY_COMPARE(w.run().files().size(), 2);
        const QStringList ordinary{QStringLiteral("actSyncClientInfo"), QStringLiteral("actMovePolicy")};
        const QStringList developer{
            QStringLiteral("actSessionRollback"), QStringLiteral("actUnassign"),      QStringLiteral("actImport"),
            QStringLiteral("actRestore"),         QStringLiteral("actRemoveDupes"),   QStringLiteral("actCompanyCodes"),
            QStringLiteral("actLineCodes"),       QStringLiteral("actDownloadPaths"), QStringLiteral("actUsersRights")};
        // Returns the enabled actions in list order. A missing action cuts the loop short with a
        // one-entry list naming it, so the comparison shows which one.
        const auto enabled = [&] {
            QStringList on;
            for (const QString &name : ordinary + developer) {
                auto *action = w.findChild<QAction *>(name);
                if (!action)
                    return QStringList{QStringLiteral("missing ") + name};
                if (action->isEnabled())
                    on << name;
            }
            return on;
        };
        QCOMPARE(enabled(), ordinary);
        // Turning Developer Mode on enables the nine developer commands as well.
        w.actDeveloperExecute();
        QCOMPARE(enabled(), ordinary + developer);

        // Both start as not run, so the checks fail if the timer never fires during the run.
        QStringList duringRun{QStringLiteral("not run")};
        QStringList afterToggling{QStringLiteral("not run")};
        QTimer::singleShot(0, &w, [&] {
            duringRun = enabled();
            // Toggling twice during the run leaves Developer Mode on, yet everything stays
            // disabled until the run ends.
            w.actDeveloperExecute();
            w.actDeveloperExecute();
            afterToggling = enabled();
        });
        w.actTransferExecute();
        QCOMPARE(w.lastOutcome().filesTransferred, 2);
        QCOMPARE(duringRun, QStringList());
        QCOMPARE(afterToggling, QStringList());
        // After the run every command follows Developer Mode, which is on.
        QCOMPARE(enabled(), ordinary + developer);

        w.actDeveloperExecute();
        QCOMPARE(enabled(), ordinary);
        w.actTransferExecute(); // nothing to transfer: Developer Mode stays off
        QCOMPARE(enabled(), ordinary);
    }

    void theGridCommands()
    {
        Installation in;
        QVERIFY(in.ready);
        in.dbs.currentUserId = 4;
        MainWindow w(in.dbs, in.zip, in.prompt);
        // formActivate fills the grid at once, without showing the window, so no polling is
        // needed.
        w.formActivate();
        auto *grid = w.findChild<QTableWidget *>(QStringLiteral("grdFiles"));
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(grid->actions().size(), 3); // Remove, a separator, Delete
        QCOMPARE(grid->actions().at(0)->text(), QStringLiteral("Remove File from List"));
        QCOMPARE(grid->actions().at(2)->text(), QStringLiteral("Delete File"));

        QFile::copy(Fixtures + QStringLiteral("one-policy.al3"), in.file(QStringLiteral("c.al3")));
        QFile::copy(Fixtures + QStringLiteral("one-policy.al3"), in.file(QStringLiteral("d.al3")));
        // Rescanning picks up the two new files.
        w.initializeFileListFromPaths();
        QCOMPARE(grid->rowCount(), 4);

        // The selection stays where it was: on the next file, or the last one.
        grid->setCurrentCell(1, 0);
        // b.al3 leaves the list but not the disk; row 1 is now c.al3.
        w.actRemoveFileExecute();
        QCOMPARE(gridTexts(grid),
                 (QStringList{QStringLiteral("a.al3"), QStringLiteral("c.al3"), QStringLiteral("d.al3")}));
        QCOMPARE(grid->currentRow(), 1);
        QVERIFY(QFile::exists(in.file(QStringLiteral("b.al3"))));

        // Answers are used in order: the first delete is refused and c.al3 stays, then the second
        // is confirmed.
        in.prompt.answers = {false, true};
        w.actDeleteFileExecute();
        QVERIFY(QFile::exists(in.file(QStringLiteral("c.al3"))));
        w.actDeleteFileExecute();
        const QString question = QStringLiteral("Are you sure you want to delete this file?\n\n") +
                                 QDir::toNativeSeparators(in.file(QStringLiteral("c.al3")));
        // Both questions name the file with native separators.
        QCOMPARE(in.prompt.questions, QStringList(2, question));
        QVERIFY(!QFile::exists(in.file(QStringLiteral("c.al3"))));
        QCOMPARE(gridTexts(grid), (QStringList{QStringLiteral("a.al3"), QStringLiteral("d.al3")}));
        // After c.al3 is deleted from row 1, d.al3 moves up into that row.
        QCOMPARE(grid->currentRow(), 1);
        w.actRemoveFileExecute();
        // Removing the last row moves the selection up to row 0.
        QCOMPARE(grid->currentRow(), 0);
        w.actRemoveFileExecute();
        QCOMPARE(grid->rowCount(), 0);

        w.addFiles({in.file(QStringLiteral("b.al3"))});
        QCOMPARE(gridTexts(grid), QStringList{QStringLiteral("b.al3")});
        // A file added by hand gets pathId -1 even when it sits in the download folder.
        QCOMPARE(w.run().files().at(0).pathId, -1);
        auto *label = w.findChild<QLabel *>(QStringLiteral("lblProgress"));
        // Adding files leaves the progress label empty and the grid enabled.
        QVERIFY(label->text().isEmpty());
        QVERIFY(grid->isEnabled());

        // The File menu; Exit closes the window.
        auto *file = w.findChild<QMenu *>(QStringLiteral("mnuFile"));
        QVERIFY(file);
        QStringList commands;
        for (QAction *a : file->actions())
            commands << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(commands, (QStringList{QStringLiteral("&Add Files"), QStringLiteral("&Refresh"), QStringLiteral("-"),
                                        QStringLiteral("E&xit")}));
        // Refresh, at index 1, carries the F5 shortcut used in refreshListsFilesThatArrived.
        QCOMPARE(file->actions().at(1)->shortcut(), QKeySequence(Qt::Key_F5));
        // The Output menu opens the report.
        auto *output = w.findChild<QMenu *>(QStringLiteral("mnuOutput"));
        QVERIFY(output);
        QCOMPARE(output->actions().size(), 1);
        QCOMPARE(output->actions().at(0)->text(), QStringLiteral("Reports"));
        // Shown first, so the hidden state after Exit means something.
        w.show();
        file->actions().at(3)->trigger();
        QVERIFY(!w.isVisible());
    }

    void developerModeByShortcut()
    {
        Installation in;
        QVERIFY(in.ready);
        in.dbs.currentUserId = 4;
        MainWindow w(in.dbs, in.zip, in.prompt);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        // Ctrl+Shift+D switches Developer Mode on and appends the marker to the title.
        QTest::keyClick(&w, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(w.windowTitle(), QStringLiteral("AL3 Import Utility (Developer Mode)"));
        QVERIFY(w.developerMode());
        // Turning it off removes every occurrence of the text.
        w.setWindowTitle(w.windowTitle() + QStringLiteral(" (Developer Mode)"));
        QTest::keyClick(&w, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(w.windowTitle(), QStringLiteral("AL3 Import Utility"));
        QVERIFY(!w.developerMode());
    }

    void theUnattendedStartTransfersAndCloses()
    {
        Installation in;
        QVERIFY(in.ready);
        // With user 0, showing the window starts the transfer by itself and closes the window when
        // it is done.
        in.dbs.currentUserId = 0;
        MainWindow w(in.dbs, in.zip, in.prompt);
        w.show();
        QTRY_VERIFY(!w.isVisible());
        QVERIFY(!w.failed());
        QCOMPARE(w.lastOutcome().filesTransferred, 2);
        // The session is recorded as imported by user 0.
        QCOMPARE(in.db.connection().scalar(QStringLiteral("select import_by from al3data\\al3sessions")).toInt(), 0);
        // Every file has left the download folder.
        QVERIFY(QDir(in.download).entryList(QDir::Files).isEmpty());
    }

    void theLoginDialog()
    {
        test::TestDatabase db;
        // One user, id 5, with an upper-case login name and password.
        db.connection().execute(QStringLiteral("insert into users (id, keyfield, loginname, password) "
                                               "values (5, 'SMITH', 'JSMITH', 'SECRET')"));
        test::RecordingPrompt prompt;
        LoginDialog dlg(db.connection(), prompt);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Login"));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QLineEdit *login = dlg.edtLoginName();
        QLineEdit *password = dlg.edtPassword();
        QCOMPARE(password->echoMode(), QLineEdit::Password);

        login->setFocus();
        QTRY_VERIFY(login->hasFocus());
        // The field with focus gets the 255,255,215 base and the other one 235,235,235; the
        // colours swap when focus moves.
        QCOMPARE(login->palette().color(QPalette::Base), QColor(255, 255, 215));
        QCOMPARE(password->palette().color(QPalette::Base), QColor(235, 235, 235));
        QTest::keyClicks(login, QStringLiteral("jsmith"));
        // Typed text is turned to upper case.
        QCOMPARE(login->text(), QStringLiteral("JSMITH"));

        // A wrong password: no message, the dialog stays, the password is
        // cleared and the login field has the focus.
        password->setFocus();
        QTRY_VERIFY(password->hasFocus());
        QCOMPARE(login->palette().color(QPalette::Base), QColor(235, 235, 235));
        QTest::keyClicks(password, QStringLiteral("wrong"));
        QTest::keyClick(password, Qt::Key_Return);
        QVERIFY(dlg.isVisible());
        QTRY_VERIFY(login->hasFocus());
        QVERIFY(prompt.all().isEmpty());
        QVERIFY(password->text().isEmpty());
        QCOMPARE(login->text(), QStringLiteral("JSMITH"));

        // Enter in the password field acts as OK.
        QTest::keyClicks(password, QStringLiteral("secret"));
        // The password was typed in lower case, yet it matches the stored upper-case one.
        QTest::keyClick(password, Qt::Key_Return);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.userId(), 5);

        LoginDialog cancelled(db.connection(), prompt);
        cancelled.show();
        QVERIFY(QTest::qWaitForWindowActive(&cancelled));
        // Escape rejects and hides the dialog.
        QTest::keyClick(&cancelled, Qt::Key_Escape);
        QCOMPARE(cancelled.result(), int(QDialog::Rejected));
        QVERIFY(!cancelled.isVisible());
    }

    // The users the demo agency prints log in, typed as printed, in every form.
    void demoUsersLogIn()
    {
        test::TestDatabase db;
        test::RecordingPrompt prompt;
        // The demo agency fills the database through the same connection the dialog uses.
        DemoAgency::fill(db.connection(), prompt);
        Connection &c = db.connection();

        LoginDialog dlg(c, prompt);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QTest::keyClicks(dlg.edtLoginName(), QStringLiteral("dholt"));
        QTest::keyClick(dlg.edtLoginName(), Qt::Key_Return);
        QTest::keyClicks(dlg.edtPassword(), QStringLiteral("demo"));
        QTest::keyClick(dlg.edtPassword(), Qt::Key_Return);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.userId(), 1);

        // al3import mreyes demo
        QCOMPARE(LoginDialog::logIn(c, prompt, QStringLiteral("mreyes"), QStringLiteral("demo")),
                 std::optional<int>(2));
        // al3import 4: that user's own login name and password
        const auto user = lookupUserNumber(c, 4);
        QVERIFY(user);
        QCOMPARE(LoginDialog::logIn(c, prompt, user->loginName, user->password), std::optional<int>(4));
        // logIn checks without a dialog: it gives the user id on success and nullopt on a wrong
        // password.
        QCOMPARE(LoginDialog::logIn(c, prompt, QStringLiteral("dholt"), QStringLiteral("wrong")), std::nullopt);
        // Failed and successful logins alike report nothing through the prompt.
        QVERIFY2(prompt.all().isEmpty(), qPrintable(prompt.all().join('\n')));
    }

    // Both logos and the caption fit, whatever the scaling; pictures to look at.
    void theLoginDialogFitsItsLogos()
    {
        test::TestDatabase db;
        test::RecordingPrompt prompt;
        LoginDialog dlg(db.connection(), prompt);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const QList<QLabel *> labels = dlg.findChildren<QLabel *>();
        // Each label is at least as wide as its size hint, so none is cut off at the current
        // scaling.
        for (const QLabel *label : labels)
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
        // The dialog is at least 360 pixels wide.
        QVERIFY(dlg.width() >= 360);
        saveScreenshot(dlg, QStringLiteral("login"));
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_ui_mainwindow.moc"
