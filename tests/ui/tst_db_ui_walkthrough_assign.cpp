/*
 * Drives the demo installation through the user-facing assign flow. A user logs in, Step 1
 * transfers the waiting downloads, and Step 2 assigns two waiting transactions: one to a newly
 * added client with a new policy, and one to a hand-typed policy that automatic assignment left
 * unlinked. The database is then checked. Windows opened by Step 2 are served by a ModalScript,
 * whose handlers are queued with then<> in the order the windows must appear; finished() and
 * problems report whether each came and passed. Page links are clicked by their command strings,
 * built as command~row~transaction~client. The second slot repeats the calls start-up makes for a
 * user number and opens the assign window directly.
 */
#include "DemoWalkthrough.h"

#include "store/Query.h"
#include "store/SqlLiterals.h"
#include "transfer/StartUp.h"
#include "ui/AddClientDialog.h"
#include "ui/AssignWindow.h"
#include "ui/ClientPickerDialog.h"
#include "ui/PolicyConfirmDialog.h"

#include <QComboBox>
#include <QTableView>

using namespace al3;
using namespace al3::test;

namespace {

// The agency's policy typed by hand, which the automatic assignment cannot
// find, with its client and the number its downloads bring.
struct OpenPolicy {
    // The cpolicy row id; clientId comes from that row's groupid.
    int id = 0;
    int clientId = 0;
    QString policyno;
    // The demo policy number with spaces removed, the form compared against
    // al3transactions.policy_number and cpolicy.al3id.
    QString al3Number;
};

// Only the first demo policy flagged handTyped is tried. If it is missing, or its al3id is already
// set, a default OpenPolicy with id 0 comes back, and the caller's id > 0 check rejects it.
OpenPolicy handTypedPolicy(Connection &c)
{
    for (const DemoPolicy &p : DemoAgency::policies()) {
        if (!p.handTyped)
            continue;
        Query q(c);
        q.open(QStringLiteral("select id, groupid, policyno from cpolicy where policyno=%1 and al3id is null")
                   .arg(quoteSql(p.policyno)));
        if (q.eof())
            return {};
        return {q.integer(QStringLiteral("id")), q.integer(QStringLiteral("groupid")), p.policyno,
                QString(p.policyNumber).remove(u' ')};
    }
    return {};
}

// The first row of the window's first page whose transaction carries a
// policy number, so that writing it makes a KAV policy; -1 when none.
int firstRowWithPolicyNumber(AssignWindow &window, Connection &c)
{
    // Looks only at the first page: with 30 rows and 25 per page, rows 0 to 24.
    const int shown = qMin(window.list().count(), window.list().rowsPerPage());
    for (int row = 0; row < shown; ++row) {
        const int id = window.list().at(row).transactionId;
        // A policy number that is blank after trimming counts as none.
        if (!c.scalar(
                  QStringLiteral("select policy_number from al3data\\al3transactions where transaction_id=%1").arg(id))
                 .toString()
                 .trimmed()
                 .isEmpty())
            return row;
    }
    return -1;
}

// For example, link("C", 3, 120, -1) gives "C~3~120~-1".
QString link(const QString &command, int row, int transaction, int c)
{
    return QStringLiteral("%1~%2~%3~%4").arg(command).arg(row).arg(transaction).arg(c);
}

} // namespace

class TestAssignWalkthrough : public QObject {
    Q_OBJECT
private slots:
    void init() { AL3_REQUIRE_ENGINE(); }

    // A demo user logs in, transfers the demo downloads with Step 1, and in
    // Step 2 assigns one waiting transaction to a new client with a new
    // policy and another to an existing policy of an existing client.
    void transferThenAssignToNewAndExistingPolicies()
    {
        DemoInstallation demo;
        QVERIFY2(demo.problem.isEmpty(), qPrintable(demo.problem));
        Connection &c = demo.connection();
        const int user = logInThroughDialog(c, demo.prompt, QStringLiteral("dholt"), QStringLiteral("demo"));
        QCOMPARE(user, 1);
        // Sets the logged-in user before MainWindow is built from demo.dbs.
        demo.dbs.currentUserId = user;

        MainWindow main(demo.dbs, demo.zip, demo.prompt);
        main.resize(900, 640);
        main.show();
        auto *files = main.findChild<QTableWidget *>(QStringLiteral("grdFiles"));
        const int delivered = int(demo.waiting().size());
        QVERIFY(delivered > 2);
        // Waits until the file grid lists every waiting download.
        QTRY_COMPARE(files->rowCount(), delivered);

        QVERIFY(clickButton(main, QStringLiteral("Step 1: Transfer")));
        // Any failure or any prompt message fails the test, and the messages are printed.
        QVERIFY2(!main.failed() && demo.prompt.all().isEmpty(), qPrintable(demo.prompt.all().join(u'\n')));
        const TransferOutcome transfer = main.lastOutcome();
        QCOMPARE(transfer.filesTransferred, delivered);
        // The demo downloads carry 340 transactions in total.
        QCOMPARE(transfer.transactions, 340);
        QVERIFY(transfer.autoAssigned > 0); // the agency's own policies
        QVERIFY(transfer.unassigned > 2);
        // The transfer consumes the files, so neither the grid nor the waiting folder keeps any.
        QCOMPARE(files->rowCount(), 0);
        QVERIFY(demo.waiting().isEmpty());
        const QString page = main.findChild<QTextBrowser *>(QStringLiteral("htmTransactions"))->toPlainText();
        QVERIFY2(page.contains(QStringLiteral("Unassigned:")), qPrintable(page));
        saveShot(main, QStringLiteral("walkthrough-transfer"));

        const OpenPolicy open = handTypedPolicy(c);
        QVERIFY2(open.id > 0, "the policy typed by hand is still unlinked after Step 1");
        // Used below as the transaction id of the current, unassigned download whose policy_number
        // equals the space-free hand-typed number.
        const int waitingForIt =
            demo.count(QStringLiteral("select transaction_id from al3data\\al3transactions where \"current\"=true and "
                                      "assigned=false and policy_number=%1")
                           .arg(quoteSql(open.al3Number)));
        QVERIFY2(waitingForIt > 0, "a download for the policy typed by hand waits");
        // Counted now so that exactly one new client can be checked at the end.
        const int clientsBefore = demo.count(QStringLiteral("select count(*) from cinfo"));

        int newRow = -1, newTransaction = 0, newClient = 0;
        ModalScript script;
        // The AssignWindow comes first. Clicks inside it open the later handlers in order:
        // AddClientDialog, PolicyConfirmDialog for the new policy, ClientPickerDialog, then
        // PolicyConfirmDialog for the existing policy.
        script.then<AssignWindow>([&](AssignWindow &window) {
            QCOMPARE(window.list().count(), transfer.unassigned);
            QTextBrowser &view = *window.view();

            // NEW client, then NEW policy for it.
            newRow = firstRowWithPolicyNumber(window, c);
            QVERIFY(newRow >= 0);
            newTransaction = window.list().at(newRow).transactionId;
            // The two picks must differ, or the second assignment would land on the first one's
            // row.
            QVERIFY(newTransaction != waitingForIt);
            // Client -1 on the C command leads to the AddClientDialog handler. Once it closes, the
            // row holds the new client's id.
            QVERIFY(clickLink(view, link(QStringLiteral("C"), newRow, newTransaction, -1)));
            newClient = window.list().at(newRow).clientId;
            QVERIFY(newClient > 0);
            const QString newPolicy = link(QStringLiteral("NP"), newRow, newTransaction, newClient);
            // The NP link for this client is expected only once the row has a client.
            QVERIFY2(linkTargets(view).contains(newPolicy), qPrintable(linkTargets(view).join(u' ')));
            QVERIFY(clickLink(view, newPolicy));
            QVERIFY(window.list().at(newRow).assigned);
            const QString firstPage = view.toPlainText();

            // The download for the policy typed by hand, on its page: ASSIGN
            // opens the picker on the insured, then the policy and the comparison.
            const int row = window.list().indexOf(waitingForIt);
            QVERIFY(row >= 0);
            // Pages count from 1: row 30 with 25 per page is page 2. The G link then takes first
            // row 26, page size 25 and page 2.
            const int rowPage = row / window.list().rowsPerPage() + 1;
            if (rowPage > 1)
                QVERIFY(clickLink(view, QStringLiteral("G~%1~%2~%3")
                                            .arg((rowPage - 1) * window.list().rowsPerPage() + 1)
                                            .arg(window.list().rowsPerPage())
                                            .arg(rowPage)));
            // Client 0 on the C command leads to the picker, which is expected to settle on the
            // insured's client.
            QVERIFY(clickLink(view, link(QStringLiteral("C"), row, waitingForIt, 0)));
            QCOMPARE(window.list().at(row).clientId, open.clientId);
            QVERIFY(clickLink(view, link(QStringLiteral("P"), row, waitingForIt, open.id)));
            QVERIFY(window.list().at(row).assigned);

            // Both rows read "Assigned" on their pages.
            QVERIFY2(firstPage.contains(QStringLiteral("Assigned")), qPrintable(firstPage));
            QVERIFY2(view.toPlainText().contains(QStringLiteral("Assigned")), qPrintable(view.toPlainText()));
            // Once the row is assigned, its P link is no longer offered.
            QVERIFY(!linkTargets(view).contains(link(QStringLiteral("P"), row, waitingForIt, open.id)));
            window.resize(1000, 640);
            saveShot(window, QStringLiteral("walkthrough-assign"));
            // Closing the window ends this handler so that the click on Step 2 can return.
            window.close();
        });
        script.then<AddClientDialog>([&](AddClientDialog &add) {
            QVERIFY(!add.edit(QStringLiteral("address1"))->text().isEmpty()); // taken from the transaction
            QComboBox *agent = add.combo(QStringLiteral("agentcode"));
            agent->setCurrentIndex(agent->findText(QStringLiteral("DH")));
            saveShot(add, QStringLiteral("walkthrough-add-client"));
            QVERIFY(clickButton(add, QStringLiteral("OK")));
        });
        script.then<PolicyConfirmDialog>([&](PolicyConfirmDialog &confirm) {
            // A new policy has no stored values, so the pane for overwriting them stays hidden.
            QVERIFY(confirm.kavPane()->isHidden()); // a new policy: nothing to overwrite
            QVERIFY(clickButton(confirm, QStringLiteral("Ok")));
        });
        script.then<ClientPickerDialog>([&](ClientPickerDialog &picker) {
            QCOMPARE(picker.currentClientId(), open.clientId); // the insured's name found the client
            saveShot(picker, QStringLiteral("walkthrough-client-picker"));
            QVERIFY(clickButton(picker, QStringLiteral("Ok")));
        });
        script.then<PolicyConfirmDialog>([&](PolicyConfirmDialog &confirm) {
            // Linking to an existing policy shows its stored values, including the hand-typed
            // policy number.
            QVERIFY(!confirm.kavPane()->isHidden());
            QCOMPARE(confirm.kavValues().value(QStringLiteral("policynumber")), open.policyno);
            saveShot(confirm, QStringLiteral("walkthrough-policy-confirm"));
            QVERIFY(clickButton(confirm, QStringLiteral("Ok")));
        });

        QVERIFY(clickButton(main, QStringLiteral("Step 2: Assign")));
        // finished() holds only when every queued handler has run.
        QVERIFY2(script.finished() && script.problems.isEmpty(), qPrintable(script.problems.join(u'\n')));
        QVERIFY2(demo.prompt.all().isEmpty(), qPrintable(demo.prompt.all().join(u'\n')));

        // What was written: one new client with a new policy, and the open policy linked.
        QCOMPARE(demo.count(QStringLiteral("select count(*) from cinfo")), clientsBefore + 1);
        // Yields assigned_to only for rows marked assigned.
        const auto assignedTo = [&](int transaction) {
            return demo.count(QStringLiteral("select assigned_to from al3data\\al3transactions where assigned=true and "
                                             "transaction_id=%1")
                                  .arg(transaction));
        };
        QCOMPARE(assignedTo(newTransaction), newClient);
        QCOMPARE(assignedTo(waitingForIt), open.clientId);
        const QString newNumber = demo.scalar(QStringLiteral("select policy_number from al3data\\al3transactions "
                                                             "where transaction_id=%1")
                                                  .arg(newTransaction))
                                      .toString();
        // Exactly one policy of the new client carries the transaction's number as al3id.
        QCOMPARE(demo.scalar(QStringLiteral("select count(*) from cpolicy where groupid=%1 and al3id=%2")
                                 .arg(newClient)
                                 .arg(quoteSql(newNumber)))
                     .toInt(),
                 1);
        // The hand-typed policy now carries the download's space-free number.
        QCOMPARE(demo.scalar(QStringLiteral("select al3id from cpolicy where id=%1").arg(open.id)).toString(),
                 open.al3Number);

        // Opened again, the window offers neither of them.
        ModalScript again;
        again.then<AssignWindow>([&](AssignWindow &window) {
            // Both assigned transactions have left the list of waiting ones.
            QCOMPARE(window.list().count(), transfer.unassigned - 2);
            QCOMPARE(window.list().indexOf(newTransaction), -1);
            QCOMPARE(window.list().indexOf(waitingForIt), -1);
            window.close();
        });
        QVERIFY(clickButton(main, QStringLiteral("Step 2: Assign")));
        QVERIFY2(again.finished() && again.problems.isEmpty(), qPrintable(again.problems.join(u'\n')));
    }

    // Started with a user number: the start-up logs that user in without the
    // dialog and runs Step 2 before the main window shows. The choice itself
    // is made in main(); these are the calls it makes, on the demo agency.
    void startingWithAUserNumberOpensTheAssignWindow()
    {
        DemoInstallation demo;
        QVERIFY2(demo.problem.isEmpty(), qPrintable(demo.problem));
        Connection &c = demo.connection();
        // The single argument "2" is read as a user number.
        const StartCommand command = parseCommandLine({QStringLiteral("2")});
        QCOMPARE(command.form, StartCommand::Form::UserNumber);
        const auto login = lookupUserNumber(c, command.userNumber);
        QVERIFY(login);
        // The looked-up credentials log in as user 2 without the dialog.
        QCOMPARE(LoginDialog::logIn(c, demo.prompt, login->loginName, login->password), std::optional<int>(2));
        // An unknown user number gives no login, which sends start-up to the login dialog.
        QVERIFY(!lookupUserNumber(c, 99)); // no such user: the login dialog instead

        ModalScript script;
        script.then<AssignWindow>([&](AssignWindow &window) {
            QCOMPARE(window.windowTitle(), QStringLiteral("Assign Policy"));
            window.close();
        });
        // Opens the assign window for user 2, as start-up does, and the queued handler checks its
        // title and closes it.
        AssignWindow::execute(demo.dbs.cntAl3(), demo.dbs.settings().htmlPath, 2, demo.prompt);
        QVERIFY2(script.finished() && script.problems.isEmpty(), qPrintable(script.problems.join(u'\n')));
        QVERIFY2(demo.prompt.all().isEmpty(), qPrintable(demo.prompt.all().join(u'\n')));
    }
};

QTEST_MAIN(TestAssignWalkthrough)
#include "tst_db_ui_walkthrough_assign.moc"
