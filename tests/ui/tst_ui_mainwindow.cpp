#include "RecordingPrompt.h"
#include "TestDatabase.h"
#include "store/Database.h"
#include "store/Query.h"
#include "transfer/ZipArchive.h"
#include "ui/LoginDialog.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

using namespace al3;

namespace {

const QString Fixtures = QStringLiteral(AL3_TESTS_DIR "/import/fixtures/transfer/");

// An installation around a fresh database: <root>/Program/Data.INI pointing at
// it, the program's HTML folder, and the download folder with two files.
struct Installation {
    test::TestDatabase db;
    QTemporaryDir root;
    ZipArchive zip;
    test::RecordingPrompt prompt;
    Database dbs{prompt};
    QString download;

    Installation()
    {
        QDir(root.path()).mkpath(QStringLiteral("Program"));
        download = root.path() + QStringLiteral("/download");
        QFile ini(root.path() + QStringLiteral("/Program/Data.INI"));
        if (ini.open(QIODevice::WriteOnly))
            ini.write(QStringLiteral("[SERVER]\nCONTYPE=%1\n[PATHS]\nDATA=%2\nHTML=%3\n")
                          .arg(db.engine() == Engine::Sqlite ? 1 : 0)
                          .arg(db.dataPath(), QStringLiteral(AL3_SOURCE_DIR "/resources/html"))
                          .toUtf8());
        ini.close();
        ready = dbs.dataModuleCreate(root.path() + QStringLiteral("/Program")) == Database::CreateResult::Ready;
        db.connection().execute(QStringLiteral("insert into al3data\\al3paths (path, path_description) "
                                               "values ('%1', 'Downloads')")
                                    .arg(download));
        QFile::copy(Fixtures + QStringLiteral("two-policies.al3"), file(QStringLiteral("a.al3")));
        QFile::copy(Fixtures + QStringLiteral("one-policy.al3"), file(QStringLiteral("b.al3")));
    }
    QString file(const QString &name) const { return download + QLatin1Char('/') + name; }
    QString archive() const { return dbs.settings().backupPath + dailyArchiveName(QDate::currentDate()); }
    bool ready = false;
};

QStringList gridTexts(const QTableWidget *grid)
{
    QStringList texts;
    for (int i = 0; i < grid->rowCount(); ++i)
        texts << QFileInfo(grid->item(i, 0)->text()).fileName();
    return texts;
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init() { AL3_REQUIRE_ENGINE(); }

    void stepOneTransfersAndShowsTheSummary()
    {
        Installation in;
        QVERIFY(in.ready);
        QVERIFY2(in.prompt.all().isEmpty(), qPrintable(in.prompt.all().join('\n')));
        in.dbs.currentUserId = 4;
        MainWindow w(in.dbs, in.zip, in.prompt);
        QCOMPARE(w.windowTitle(), QStringLiteral("AL3 Import Utility"));
        w.show();
        auto *grid = w.findChild<QTableWidget *>(QStringLiteral("grdFiles"));
        auto *button = w.findChild<QPushButton *>(QStringLiteral("btnTransfer"));
        auto *page = w.findChild<QTextBrowser *>(QStringLiteral("htmTransactions"));
        QVERIFY(grid && button && page);
        QCOMPARE(button->text(), QStringLiteral("Step 1: Transfer"));
        QTRY_COMPARE(gridTexts(grid), (QStringList{QStringLiteral("a.al3"), QStringLiteral("b.al3")}));
        QVERIFY(page->toPlainText().contains(QStringLiteral("Transfer Summary")));

        QTest::mouseClick(button, Qt::LeftButton);

        QVERIFY2(!w.failed(), qPrintable(in.prompt.all().join('\n')));
        QCOMPARE(grid->rowCount(), 0);
        QVERIFY(button->isEnabled() && grid->isEnabled());
        const QString shown = page->toPlainText();
        QVERIFY2(shown.contains(QStringLiteral("a.al3")) && shown.contains(QStringLiteral("b.al3")), qPrintable(shown));
        QVERIFY(shown.contains(QStringLiteral("Unassigned:")));
        const QString html = page->toHtml();
        QVERIFY(html.contains(QStringLiteral("#e8e8e8"), Qt::CaseInsensitive));

        const TransferOutcome &o = w.lastOutcome();
        QCOMPARE(o.filesTransferred, 2);
        Query q(in.db.connection());
        q.open(QStringLiteral("select import_by, session_files from al3data\\al3sessions where session_id=%1")
                   .arg(o.sessionId));
        QVERIFY(!q.eof());
        QCOMPARE(q.integer(QStringLiteral("import_by")), 4);
        QCOMPARE(q.text(QStringLiteral("session_files")), QStringLiteral("a.al3\rb.al3\r"));
        QCOMPARE(in.zip.entryNames(in.archive()), (QStringList{QStringLiteral("a.al3"), QStringLiteral("b.al3")}));
        QVERIFY(!QFile::exists(in.file(QStringLiteral("a.al3"))));
        QVERIFY(!QFile::exists(in.file(QStringLiteral("b.al3"))));

        const QString shots = qEnvironmentVariable("AL3_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            QVERIFY(w.grab().save(shots + QStringLiteral("/mainform.png")));
    }

    void theGridCommands()
    {
        Installation in;
        QVERIFY(in.ready);
        in.dbs.currentUserId = 4;
        MainWindow w(in.dbs, in.zip, in.prompt);
        w.formActivate();
        auto *grid = w.findChild<QTableWidget *>(QStringLiteral("grdFiles"));
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(grid->actions().size(), 3); // Remove, a separator, Delete
        QCOMPARE(grid->actions().at(0)->text(), QStringLiteral("Remove File from List"));
        QCOMPARE(grid->actions().at(2)->text(), QStringLiteral("Delete File"));

        grid->setCurrentCell(1, 0);
        w.actRemoveFileExecute();
        QCOMPARE(gridTexts(grid), QStringList{QStringLiteral("a.al3")});
        QVERIFY(QFile::exists(in.file(QStringLiteral("b.al3"))));

        in.prompt.answers = {false, true};
        w.actDeleteFileExecute();
        QVERIFY(QFile::exists(in.file(QStringLiteral("a.al3"))));
        w.actDeleteFileExecute();
        QCOMPARE(in.prompt.questions, QStringList(2, QStringLiteral("Are you sure you want to delete this file?")));
        QVERIFY(!QFile::exists(in.file(QStringLiteral("a.al3"))));
        QCOMPARE(grid->rowCount(), 0);

        w.addFiles({in.file(QStringLiteral("b.al3"))});
        QCOMPARE(gridTexts(grid), QStringList{QStringLiteral("b.al3")});
        QCOMPARE(w.run().files().at(0).pathId, -1);
        auto *label = w.findChild<QLabel *>(QStringLiteral("lblProgress"));
        QVERIFY(label->text().isEmpty());
        QVERIFY(grid->isEnabled());

        // Only commands that exist are offered.
        QStringList menuCommands;
        for (QAction *menu : w.menuBar()->actions())
            for (QAction *a : menu->menu()->actions())
                if (!a->isSeparator())
                    menuCommands << a->text();
        QCOMPARE(menuCommands,
                 (QStringList{"Add Files", "Session Rollback", "Sync Client Info", "Move Policy", "Unassign All",
                              "Initial Import", "Restore from Old File", "Remove History Dupes"}));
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
        in.dbs.currentUserId = 0;
        MainWindow w(in.dbs, in.zip, in.prompt);
        w.show();
        QTRY_VERIFY(!w.isVisible());
        QVERIFY(!w.failed());
        QCOMPARE(w.lastOutcome().filesTransferred, 2);
        QCOMPARE(in.db.connection().scalar(QStringLiteral("select import_by from al3data\\al3sessions")).toInt(), 0);
        QVERIFY(QDir(in.download).entryList(QDir::Files).isEmpty());
    }

    void theLoginDialog()
    {
        test::TestDatabase db;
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
        QCOMPARE(login->palette().color(QPalette::Base), QColor(255, 255, 215));
        QCOMPARE(password->palette().color(QPalette::Base), QColor(235, 235, 235));
        QTest::keyClicks(login, QStringLiteral("jsmith"));
        QCOMPARE(login->text(), QStringLiteral("JSMITH"));

        // A wrong password: no message, the dialog stays, the login field has the focus.
        password->setFocus();
        QTRY_VERIFY(password->hasFocus());
        QCOMPARE(login->palette().color(QPalette::Base), QColor(235, 235, 235));
        QTest::keyClicks(password, QStringLiteral("wrong"));
        QTest::keyClick(password, Qt::Key_Return);
        QVERIFY(dlg.isVisible());
        QTRY_VERIFY(login->hasFocus());
        QVERIFY(prompt.all().isEmpty());

        // Enter in the password field acts as OK.
        password->clear();
        QTest::keyClicks(password, QStringLiteral("secret"));
        QTest::keyClick(password, Qt::Key_Return);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.userId(), 5);

        LoginDialog cancelled(db.connection(), prompt);
        cancelled.show();
        QVERIFY(QTest::qWaitForWindowActive(&cancelled));
        QTest::keyClick(&cancelled, Qt::Key_Escape);
        QCOMPARE(cancelled.result(), int(QDialog::Rejected));
        QVERIFY(!cancelled.isVisible());
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_ui_mainwindow.moc"
