/*
 * Drives the main window through two repair walkthroughs on a demo installation. Each modal dialog
 * is answered by a ModalScript handler, which is queued before the menu command that opens the
 * dialog. Both tests first run Step 1 over the waiting demo downloads. The first rolls the session
 * back, adds the restored files by hand and transfers them again, then expects Remove History
 * Dupes to leave one row per download. The second syncs one flagged client's address and moves two
 * policies between clients. Its handlers are queued in the order their dialogs open: the move
 * dialog first, then the picker for its From button and the picker for its To button.
 */
#include "DemoWalkthrough.h"

#include "store/Query.h"
#include "ui/ClientPickerDialog.h"
#include "ui/ClientSyncDialog.h"
#include "ui/MovePolicyDialog.h"
#include "ui/PolicyListModel.h"
#include "ui/SessionRollbackDialog.h"

#include <QFileDialog>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>

using namespace al3;
using namespace al3::test;

namespace {

// Shows the main window and runs Step 1 over the files it lists.
void transferAll(MainWindow &window, DemoInstallation &demo)
{
    window.resize(900, 640);
    window.show();
    // QTRY_COMPARE polls until the run lists as many files as the demo installation has waiting,
    // so Step 1 is never clicked on a list that is still being filled.
    QTRY_COMPARE(window.run().files().size(), demo.waiting().size());
    QVERIFY(clickButton(window, QStringLiteral("Step 1: Transfer")));
    // Any prompt raised during the transfer fails the check, and the recorded prompt texts, one
    // per line, become the failure message.
    QVERIFY2(!window.failed() && demo.prompt.all().isEmpty(), qPrintable(demo.prompt.all().join(u'\n')));
}

// The transactions with a policy number, and how many different downloads
// they are (by number, effective date and type).
struct TransactionSets {
    // Distinct downloads, one per group of policy number, effective date and transaction type.
    int sets = 0;
    int rows = 0;
};
// Importing the same files twice leaves sets as it was and doubles rows. For example, 40 rows in
// 40 sets become 80 rows in 40 sets, and Remove History Dupes is expected to bring rows back down
// to 40.
TransactionSets transactionSets(DemoInstallation &demo)
{
    // trim() leaves out numbers made only of spaces as well as empty ones, the same way in both
    // counts; the inner group by yields one row per set, which the outer count(*) counts.
    return {demo.count(QStringLiteral("select count(*) from (select policy_number from al3data\\al3transactions "
                                      "where trim(policy_number)<>'' group by policy_number, "
                                      "transaction_effective_date, transaction_type) s")),
            demo.count(QStringLiteral("select count(*) from al3data\\al3transactions where trim(policy_number)<>''"))};
}

// Each policy's current transaction, by carrier and number.
QStringList currentPolicies(DemoInstallation &demo)
{
    QStringList list;
    Query q(demo.connection());
    // Grouping and ordering by carrier and number gives entries such as "naic/number x1" in a
    // fixed order, so two calls can be compared whole with QCOMPARE; an x2 entry would mean a
    // policy with two current transactions.
    q.open(QStringLiteral("select naic, policy_number, count(*) as n from al3data\\al3transactions where "
                          "\"current\"=true group by naic, policy_number order by naic, policy_number"));
    for (; !q.eof(); q.next())
        list << QStringLiteral("%1/%2 x%3")
                    .arg(q.text(QStringLiteral("naic")), q.text(QStringLiteral("policy_number")))
                    .arg(q.integer(QStringLiteral("n")));
    return list;
}

// Current transactions not yet assigned; the repair must leave this count as it found it.
int waitingCount(DemoInstallation &demo)
{
    return demo.count(QStringLiteral("select count(*) from al3data\\al3transactions where \"current\"=true and "
                                     "assigned=false"));
}

// Picks the client whose name starts with the text, typed into the picker's list.
std::function<void(ClientPickerDialog &)> pickClient(const QString &typed, int expected)
{
    // typed and expected are captured by value because the lambda runs later, when the picker
    // opens inside the script, after pickClient has returned.
    return [typed, expected](ClientPickerDialog &picker) {
        picker.clientGrid()->setFocus();
        // Each character goes to the focused grid as a key press, so the picker's current client
        // is the one the typed prefix reaches.
        for (const QChar ch : typed)
            QTest::keyClick(picker.clientGrid(), ch.toLatin1());
        QCOMPARE(picker.currentClientId(), expected);
        QVERIFY(clickButton(picker, QStringLiteral("Ok")));
    };
}

} // namespace

class TestRepairWalkthrough : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init before every test function, so the engine requirement applies to both
    // walkthroughs.
    void init() { AL3_REQUIRE_ENGINE(); }

    // The demo session rolled back: its files come back from the day's
    // archive into the restore folder; added by hand and transferred again
    // they are imported a second time. Remove History Dupes then leaves every
    // transaction once, and every policy with its current transaction.
    void rolledBackSessionTransferredAgainThenDupesRemoved()
    {
        DemoInstallation demo;
        QVERIFY2(demo.problem.isEmpty(), qPrintable(demo.problem));
        demo.dbs.currentUserId = 1;
        MainWindow main(demo.dbs, demo.zip, demo.prompt);
        transferAll(main, demo);
        // The session's file names are stored as one text separated by carriage returns;
        // SkipEmptyParts drops empty pieces such as the one a trailing separator would leave.
        const QStringList sessionFiles = demo.scalar(QStringLiteral("select session_files from al3data\\al3sessions"))
                                             .toString()
                                             .split(u'\r', Qt::SkipEmptyParts);
        QCOMPARE(sessionFiles.size(), main.lastOutcome().filesTransferred);
        // Counts taken right after the first transfer, the state that the duplicate import and the
        // repair are measured against.
        const TransactionSets sets = transactionSets(demo);
        const QStringList current = currentPolicies(demo);
        const int waiting = waitingCount(demo);
        const int transactions = demo.count(QStringLiteral("select count(*) from al3data\\al3transactions"));
        for (const QString &policy : current)
            QVERIFY2(policy.endsWith(QStringLiteral(" x1")), qPrintable(policy));

        main.activateWindow();
        // activateWindow gives the main window focus for Ctrl+Shift+D, the key the settings
        // walkthrough shows turning on developer mode, before Session Rollback is chosen.
        QTest::keyClick(&main, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        // The handler is queued before the menu command because the dialog opens modal from that
        // command and the script answers it while it is up.
        ModalScript rollback;
        rollback.then<SessionRollbackDialog>([&](SessionRollbackDialog &window) {
            QCOMPARE(window.selectedSession(), main.lastOutcome().sessionId);
            QCOMPARE(window.findChild<QListWidget *>(QStringLiteral("lstFiles"))->count(), sessionFiles.size());
            saveShot(window, QStringLiteral("walkthrough-session-rollback"));
            QVERIFY(clickButton(window, QStringLiteral("Rollback")));
            QCOMPARE(demo.prompt.warnings, QStringList{QStringLiteral("Done!")});
            QCOMPARE(window.selectedSession(), -1); // forgotten
            QVERIFY(clickButton(window, QStringLiteral("Close")));
        });
        QVERIFY(chooseMenuCommand(main, QStringLiteral("Settings"), QStringLiteral("Session Rollback")));
        // A failed QVERIFY inside a handler only returns from the lambda, so finished() and the
        // script's problems are checked afterwards to surface those failures here.
        QVERIFY2(rollback.finished() && rollback.problems.isEmpty(), qPrintable(rollback.problems.join(u'\n')));
        // Cleared so the later prompt.all() checks see only what the second transfer and the
        // repair raise.
        demo.prompt.warnings.clear();
        QCOMPARE(demo.count(QStringLiteral("select count(*) from al3data\\al3sessions")), 0);
        const QDir restore(demo.dbs.settings().restorePath);
        const QStringList days = restore.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(days.size(), 1);
        const QDir restored(restore.filePath(days.first()));
        QStringList back = restored.entryList(QDir::Files, QDir::Name);
        // The restored folder's list comes sorted by name, so the session's list is sorted too
        // before the two are compared.
        QStringList expected = sessionFiles;
        expected.sort();
        QCOMPARE(back, expected);

        // File > Add Files: every restored file, then Step 1 again.
        ModalScript addFiles;
        addFiles.then<QFileDialog>([&](QFileDialog &dialog) {
            dialog.setDirectory(restored.path());
            QStringList quoted;
            // Each name is quoted and the names are joined by spaces, the form a Qt file dialog
            // takes for several files typed at once.
            for (const QString &name : back)
                quoted << QLatin1Char('"') + name + QLatin1Char('"');
            QVERIFY(answerFileDialog(dialog, quoted.join(u' ')));
        });
        QVERIFY(chooseMenuCommand(main, QStringLiteral("File"), QStringLiteral("Add Files")));
        QVERIFY2(addFiles.finished() && addFiles.problems.isEmpty(), qPrintable(addFiles.problems.join(u'\n')));
        QCOMPARE(main.run().files().size(), back.size());
        QVERIFY(clickButton(main, QStringLiteral("Step 1: Transfer")));
        QVERIFY2(!main.failed() && demo.prompt.all().isEmpty(), qPrintable(demo.prompt.all().join(u'\n')));
        QCOMPARE(main.lastOutcome().filesTransferred, back.size());
        // Every transaction is now stored twice, once from each import.
        QCOMPARE(demo.count(QStringLiteral("select count(*) from al3data\\al3transactions")), 2 * transactions);
        QVERIFY(restored.entryList(QDir::Files).isEmpty());

        // Tools > Remove History Dupes, answered Yes.
        demo.prompt.answers = {true};
        QVERIFY(chooseMenuCommand(main, QStringLiteral("Tools"), QStringLiteral("Remove History Dupes")));
        QCOMPARE(demo.prompt.questions.size(), 1);
        // value(0) yields an empty string when no warning was raised, so the check fails instead
        // of reading past the end of the list.
        QVERIFY2(demo.prompt.warnings.value(0).startsWith(QStringLiteral("Done!")),
                 qPrintable(demo.prompt.all().join(u'\n')));
        QVERIFY2(demo.prompt.errors.isEmpty(), qPrintable(demo.prompt.errors.join(u'\n')));
        const TransactionSets after = transactionSets(demo);
        QCOMPARE(after.sets, sets.sets);
        // Rows equal to sets means one row per download; with the 80 rows in 40 sets above, 40
        // rows remain.
        QCOMPARE(after.rows, sets.sets); // each once
        // The same current transaction per policy as before the rollback, each x1 again.
        QCOMPARE(currentPolicies(demo), current);
        QCOMPARE(waitingCount(demo), waiting);
        saveShot(main, QStringLiteral("walkthrough-repair"));
    }

    // Client Sync copies the address of a transaction flagged by the
    // automatic assignment into its client; Move Policy moves two policies
    // of one client to another.
    void clientSyncAndMovePolicy()
    {
        DemoInstallation demo;
        QVERIFY2(demo.problem.isEmpty(), qPrintable(demo.problem));
        demo.dbs.currentUserId = 1;
        MainWindow main(demo.dbs, demo.zip, demo.prompt);
        transferAll(main, demo);
        const int flagged =
            demo.count(QStringLiteral("select count(*) from al3data\\al3transactions where sync_flag=true"));
        QVERIFY2(flagged > 0, "the demo downloads bring new addresses for some of the agency's clients");

        int client = 0;
        QString before;
        ModalScript sync;
        sync.then<ClientSyncDialog>([&](ClientSyncDialog &window) {
            const int rows = window.rowCount();
            QVERIFY(rows > 0);
            // The grid's model is read as a QSqlQueryModel so the client id of the current row,
            // the one Sync acts on, can be taken from its record.
            QSqlQueryModel *model = qobject_cast<QSqlQueryModel *>(window.grid()->model());
            QVERIFY(model);
            client = model->record(window.grid()->currentIndex().row()).value(QStringLiteral("id")).toInt();
            before = demo.scalar(QStringLiteral("select address1 from cinfo where id=%1").arg(client)).toString();
            const QString al3 = window.findChild<QTextBrowser *>(QStringLiteral("htmAl3Info"))->toPlainText();
            // The old address is absent from the transaction's AL3 text, so the sync has a
            // different address to copy in.
            QVERIFY2(!al3.contains(before, Qt::CaseInsensitive), qPrintable(al3));
            saveShot(window, QStringLiteral("walkthrough-client-sync"));
            QVERIFY(clickButton(window, QStringLiteral("Sync")));
            QCOMPARE(window.rowCount(), rows - 1);
            const QString now =
                demo.scalar(QStringLiteral("select address1 from cinfo where id=%1").arg(client)).toString();
            QVERIFY(!now.isEmpty() && now != before);
            QVERIFY2(al3.contains(now, Qt::CaseInsensitive), qPrintable(al3 + QStringLiteral(" / ") + now));
            QVERIFY(clickButton(window, QStringLiteral("Close")));
        });
        QVERIFY(chooseMenuCommand(main, QStringLiteral("Tools"), QStringLiteral("Sync Client Info")));
        QVERIFY2(sync.finished() && sync.problems.isEmpty(), qPrintable(sync.problems.join(u'\n')));

        // Margaret Holloway's two policies go to Daniel Okafor.
        const int from = demo.count(QStringLiteral("select id from cinfo where keyfield='Holloway, Margaret A'"));
        const int to = demo.count(QStringLiteral("select id from cinfo where keyfield='Okafor, Daniel R'"));
        QVERIFY(from > 0 && to > 0);
        const int fromPolicies = demo.count(QStringLiteral("select count(*) from cpolicy where groupid=%1").arg(from));
        const int toPolicies = demo.count(QStringLiteral("select count(*) from cpolicy where groupid=%1").arg(to));
        QVERIFY(fromPolicies >= 2);
        QList<int> moved;
        ModalScript move;
        move.then<MovePolicyDialog>([&](MovePolicyDialog &window) {
            // Each client button opens a ClientPickerDialog, answered by the two pickClient
            // handlers queued after this one, in that order.
            QVERIFY(clickNamed(window, QStringLiteral("btnFromClient")));
            QCOMPARE(window.policies()->rowCount(), fromPolicies);
            QVERIFY(clickNamed(window, QStringLiteral("btnToClient")));
            QTableView *grid = window.grid();
            const QRect first = grid->visualRect(window.policies()->index(0, 1));
            const QRect second = grid->visualRect(window.policies()->index(1, 1));
            // A click and then a Ctrl+click on column 1 of the first two rows select both rows.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, second.center());
            QCOMPARE(grid->selectionModel()->selectedRows().size(), 2);
            // The ids are read before Move, since the moved rows leave the model.
            moved = {window.policies()->policyId(0), window.policies()->policyId(1)};
            saveShot(window, QStringLiteral("walkthrough-move-policy"));
            QVERIFY(clickButton(window, QStringLiteral("Move")));
            QCOMPARE(window.policies()->rowCount(), fromPolicies - 2);
            QVERIFY(clickButton(window, QStringLiteral("Close")));
        });
        move.then<ClientPickerDialog>(pickClient(QStringLiteral("holl"), from));
        move.then<ClientPickerDialog>(pickClient(QStringLiteral("okaf"), to));
        QVERIFY(chooseMenuCommand(main, QStringLiteral("Tools"), QStringLiteral("Move Policy")));
        QVERIFY2(move.finished() && move.problems.isEmpty(), qPrintable(move.problems.join(u'\n')));
        QCOMPARE(moved.size(), 2);
        for (const int policy : moved)
            QCOMPARE(demo.count(QStringLiteral("select groupid from cpolicy where id=%1").arg(policy)), to);
        QCOMPARE(demo.count(QStringLiteral("select count(*) from cpolicy where groupid=%1").arg(to)), toPolicies + 2);
        QCOMPARE(demo.count(QStringLiteral("select count(*) from cpolicy where groupid=%1").arg(from)),
                 fromPolicies - 2);
        QVERIFY2(demo.prompt.all().isEmpty(), qPrintable(demo.prompt.all().join(u'\n')));
    }
};

QTEST_MAIN(TestRepairWalkthrough)
#include "tst_db_ui_walkthrough_repair.moc"
