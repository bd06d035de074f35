/*
 * Qt Test cases for PolicyConfirmDialog, for the history query of FullTransactionView and for
 * TransactionViewDialog, each on a fresh TestDatabase. addAgency stores the user, carrier, type
 * codes and client whose names the pages look up. addPolicyTransaction adds transactions to one
 * policy number, each with a single level-1 group that holds Txn<id>, so a test can tell from the
 * view text which transaction is on show. The confirm dialog is prepared three times on the same
 * instance, which checks that each prepare rebuilds its panes, its toggle and its height.
 */
#include "../assign/AssignFixture.h"
#include "TestDatabase.h"
#include "UiShots.h"
#include "assign/FullTransactionView.h"
#include "ui/PolicyConfirmDialog.h"
#include "ui/TransactionViewDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QtTest>

using namespace al3;
using namespace al3::test;

namespace {

// Matches the users row that addAgency inserts and the changeid of the stored policy, so the
// confirm page can name Pat Agent.
constexpr int User = 7;

void addAgency(Connection &c)
{
    c.execute(QStringLiteral("insert into users (id, keyfield, loginname, password) values (7, 'Pat Agent', 'pat', "
                             "'x')"));
    // The carrier's display name holds & and angle brackets; the history test expects it back
    // unchanged.
    addCarrier(c, QStringLiteral("11111"), QStringLiteral("ACME MUTUAL"), QStringLiteral("Acme & <Mutual>"));
    // The CBPUR codes give the type descriptions, which the history list shows as Policy Change
    // (PCH).
    addCode(c, QStringLiteral("CBPUR"), QStringLiteral("RWL"), QStringLiteral("Renewal"));
    addCode(c, QStringLiteral("CBPUR"), QStringLiteral("PCH"), QStringLiteral("Policy Change"));
    addCode(c, QStringLiteral("LOBCD"), QStringLiteral("HOME"), QStringLiteral("Homeowners"), QStringLiteral("HO"));
    addClient(c, 1, QStringLiteral("Smith, John"));
}

// A transaction of the policy whose one group names the insured, so that the
// page shows which transaction it is.
void addPolicyTransaction(Connection &c, int id, const QString &policy, const QDate &effective, const QVariant &premium,
                          const QString &type = QStringLiteral("PCH"))
{
    // Every transaction starts as not current but assigned; the history test marks one as current
    // afterwards.
    Txn t;
    t.id = id;
    t.policy = policy;
    t.effective = effective;
    t.premium = premium;
    t.transactionType = type;
    t.current = false;
    t.assigned = true;
    addTransaction(c, t);
    // Group id id*10 keeps group ids distinct across transactions; the field keyed 5 carries the
    // Txn<id> marker.
    addGroup(c, id, id * 10, record(QStringLiteral("1AAA"), {{5, QStringLiteral("Txn%1").arg(id)}}));
    // The backslash is doubled for C++, so the SQL names al3data\al3groups.
    c.execute(QStringLiteral("update al3data\\al3groups set \"level\"=1 where transaction_id=%1").arg(id));
}

// Finds a top-level row by the transaction id stored under Qt::UserRole in column 0, or returns
// nullptr when there is none.
QTreeWidgetItem *historyItem(QTreeWidget *list, int transactionId)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->data(0, Qt::UserRole).toInt() == transactionId)
            return list->topLevelItem(i);
    return nullptr;
}

} // namespace

class TestPolicyChangesUi : public QObject {
    Q_OBJECT
private slots:
    void init() { AL3_REQUIRE_ENGINE(); }

    void confirmListsFieldChanges()
    {
        TestDatabase db;
        Connection &c = db.connection();
        addAgency(c);
        // The stored policy differs from transaction 10 in five fields: active false, premium
        // 500.25, policy number <HO>&1, the AL3 policy number stored as null, and the term end
        // 06/01/2026.
        c.execute(QStringLiteral("insert into cpolicy(groupid, policyno, al3id, naic, al3company, al3line, company, "
                                 "\"type\", active, premium, periodstart, periodend, termreason, changeid, "
                                 "changedate) values(1, '<HO>&1', null, '11111', 'MSGA', 'HOME', 'Acme', 'HO', "
                                 "false, 500.25, %1, %2, '', 7, %3)")
                      .arg(dateSql(QDate(2026, 2, 15)), dateSql(QDate(2026, 6, 1)), dateSql(QDate(2026, 3, 2))));
        // Reads back the id the database just generated for the policy.
        const int policy = c.scalar(QStringLiteral("select max(id) from cpolicy")).toInt();
        Txn t;
        t.id = 10;
        t.policy = QStringLiteral("HX100");
        t.premium = 1234.5;
        t.transactionType = QStringLiteral("RWL");
        addTransaction(c, t);

        PolicyConfirmDialog confirm(c, sourceHtmlFolder());
        confirm.prepare(10, policy, QStringLiteral("P"), User);
        confirm.show();
        QVERIFY(confirm.okButton()->isEnabled());
        QVERIFY(confirm.changesPane()->isVisible());
        const QStringList changed{QStringLiteral("Active"), QStringLiteral("Premium"), QStringLiteral("Policy number"),
                                  QStringLiteral("AL3 policy number"), QStringLiteral("Term ends")};
        // Exactly the five captions below count as changed.
        QCOMPARE(confirm.changes().changedCount(), changed.size());
        const QString text = confirm.changesPane()->toPlainText();
        for (const QString &caption : changed)
            QVERIFY2(text.contains(caption), qPrintable(text));
        // Both sides of a change are shown: the stored 500.25 and the incoming 1234.5, and the
        // term ends 06/01/2026 and 02/15/2027.
        QVERIFY(text.contains(QStringLiteral("500.25")) && text.contains(QStringLiteral("1234.5")));
        QVERIFY(text.contains(QStringLiteral("06/01/2026")) && text.contains(QStringLiteral("02/15/2027")));
        // Values from the database show as written, never as markup.
        QVERIFY(text.contains(QStringLiteral("<HO>&1")));
        // The HTML holds the entities, which is what makes the plain text show the literal <HO>&1.
        QVERIFY(confirm.changesPane()->toHtml().contains(QStringLiteral("&lt;HO&gt;&amp;1")));

        // The unchanged fields wait behind the toggle.
        const int unchanged = confirm.changes().unchangedCount();
        QVERIFY(confirm.unchangedToggle()->isVisible());
        QCOMPARE(confirm.unchangedToggle()->text(), QStringLiteral("\u25B8 Show %1 unchanged fields").arg(unchanged));
        // A field that is unchanged stays out of the pane until the toggle is clicked.
        QVERIFY(!text.contains(QStringLiteral("AL3 carrier address")));
        saveShot(confirm, QStringLiteral("policy-confirm-changes"));
        QTest::mouseClick(confirm.unchangedToggle(), Qt::LeftButton);
        QVERIFY(confirm.changesPane()->toPlainText().contains(QStringLiteral("AL3 carrier address")));
        // The changer's name, looked up from changeid 7, is among the rows now shown.
        QVERIFY(confirm.changesPane()->toPlainText().contains(QStringLiteral("Pat Agent")));
        QCOMPARE(confirm.unchangedToggle()->text(), QStringLiteral("\u25BE Hide the unchanged fields"));
        saveShot(confirm, QStringLiteral("policy-confirm-changes-all"));

        // A new policy: the values it gets, 95 pixels shorter without the KAV card.
        const int fullHeight = confirm.height();
        // Prepared again on the same dialog, now with NP and policy 1.
        confirm.prepare(10, 1, QStringLiteral("NP"), User);
        QCOMPARE(confirm.height(), fullHeight - 95);
        QVERIFY(confirm.changes().newPolicy());
        const QString newText = confirm.changesPane()->toPlainText();
        QVERIFY2(newText.contains(QStringLiteral("The new KAV policy gets these values")), qPrintable(newText));
        QVERIFY(newText.contains(QStringLiteral("Acme & <Mutual>")));
        QVERIFY(newText.contains(QStringLiteral("Smith, John")));
        // The new prepare resets the toggle instead of keeping the earlier click.
        QVERIFY(!confirm.unchangedToggle()->isChecked());
        saveShot(confirm, QStringLiteral("policy-confirm-new-fields"));

        // Nothing to compare with a policy that is gone.
        confirm.prepare(10, 9999, QStringLiteral("P"), User);
        QVERIFY(!confirm.changesPane()->isVisible());
        QVERIFY(!confirm.okButton()->isEnabled());
    }

    void historyOpensTransactionsOfThePolicy()
    {
        TestDatabase db;
        Connection &c = db.connection();
        addAgency(c);
        // Element definitions for group 1AAA, so the transaction view can describe the group it
        // shows.
        c.execute(QStringLiteral("insert into al3data\\elements (al3group, element, referenceid, start, al3length, "
                                 "class, datatype, description) values ('1AAA', 0, 'GROUP', 1, 4, '', 'AN', "
                                 "'Alpha Group'), ('1AAA', 1, 'NAME', 5, 10, '', 'AN', 'Holder Name')"));
        addPolicyTransaction(c, 1, QStringLiteral("HX100"), QDate(2025, 2, 15), 900.0, QStringLiteral("RWL"));
        addPolicyTransaction(c, 2, QStringLiteral("HX100"), QDate(2025, 8, 1), 950.5);
        // Transaction 3 has no premium, which leaves both its neighbours without a premium change.
        addPolicyTransaction(c, 3, QStringLiteral("HX100"), QDate(2026, 2, 15), QVariant(), QStringLiteral("RWL"));
        addPolicyTransaction(c, 4, QStringLiteral("HX100"), QDate(2026, 3, 1), 1000.0);
        // Transaction 5 belongs to another policy and 6 has no policy number; neither may join
        // HX100's history.
        addPolicyTransaction(c, 5, QStringLiteral("HX999"), QDate(2026, 3, 1), 10.0);
        addPolicyTransaction(c, 6, QString(), QDate(2026, 3, 1), 10.0);
        c.execute(QStringLiteral("update al3data\\al3transactions set \"current\"=true where transaction_id=4"));

        FullTransactionView view(c);
        // Starting from transaction 2, this returns every transaction of its policy, newest
        // effective date first, from offset 0 up to 50 entries.
        const TransactionHistory history = view.history(2, 0, 50);
        QList<int> ids;
        for (const HistoryEntry &entry : history.entries)
            ids << entry.transactionId;
        QCOMPARE(ids, (QList<int>{4, 3, 2, 1}));
        QVERIFY(!history.more);
        QCOMPARE(history.entries[0].typeDescription, QStringLiteral("Policy Change"));
        QCOMPARE(history.entries[0].carrier, QStringLiteral("Acme & <Mutual>"));
        QVERIFY(!history.entries[0].premiumChange); // the one before it has no premium
        QVERIFY(!history.entries[1].premium);
        // Transaction 2's change is 950.5 - 900.0 = 50.5 against transaction 1.
        QCOMPARE(*history.entries[2].premiumChange, 50.5);
        QVERIFY(!history.entries[3].premiumChange); // the oldest
        // A page of two: one more row tells the change of its last entry.
        const TransactionHistory page = view.history(2, 2, 1);
        QCOMPARE(page.entries.size(), 1);
        QCOMPARE(page.entries[0].transactionId, 2);
        QCOMPARE(*page.entries[0].premiumChange, 50.5);
        QVERIFY(page.more);
        QCOMPARE(view.history(6, 0, 50).entries.size(), 1); // no number: itself alone
        QVERIFY(view.history(99, 0, 50).entries.isEmpty());

        TransactionViewDialog dialog(c, sourceHtmlFolder());
        dialog.load(2);
        dialog.show();
        QTreeWidget *list = dialog.historyList();
        QCOMPARE(list->topLevelItemCount(), 4);
        // Column 1 joins the code's description to the code itself.
        QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("Policy Change (PCH)"));
        // Column 5 shows the change with a sign and two decimals: 50.5 becomes +50.50.
        QCOMPARE(list->topLevelItem(2)->text(5), QStringLiteral("+50.50"));
        // Column 7 lists the flags: transaction 4 is current and assigned.
        QCOMPARE(list->topLevelItem(0)->text(7), QStringLiteral("Current, Assigned"));
        // The transaction that was loaded is the current row and is shown in bold.
        QCOMPARE(list->currentItem(), historyItem(list, 2));
        QVERIFY(historyItem(list, 2)->font(0).bold());
        QVERIFY(dialog.view()->toPlainText().contains(QStringLiteral("Txn2")));
        // All four entries fit on one page, so the button for older entries stays hidden.
        QVERIFY(!dialog.olderButton()->isVisible());
        saveShot(dialog, QStringLiteral("transaction-view-history"));

        // A double click shows the entry; the list stays and marks it.
        QTreeWidgetItem *oldest = historyItem(list, 1);
        // Scrolls first so the row has an on-screen rectangle to click.
        list->scrollToItem(oldest);
        const QPoint at = list->visualItemRect(oldest).center();
        // The single click makes the row current before the double click opens it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(dialog.shownTransactionId(), 1);
        QVERIFY(dialog.view()->toPlainText().contains(QStringLiteral("Txn1")));
        QCOMPARE(list->topLevelItemCount(), 4);
        QVERIFY(historyItem(list, 1)->font(0).bold());
        QVERIFY(!historyItem(list, 2)->font(0).bold());
    }

    // A long history comes a page at a time.
    void historyPages()
    {
        TestDatabase db;
        Connection &c = db.connection();
        addAgency(c);
        for (int id = 1; id <= 53; ++id)
            addPolicyTransaction(c, id, QStringLiteral("HX100"), QDate(2020, 1, 1).addDays(id), 100.0 + id);
        TransactionViewDialog dialog(c, sourceHtmlFolder());
        dialog.load(53);
        dialog.show();
        // Loading transaction 53 shows the first page of 50, down to transaction 4.
        QCOMPARE(dialog.historyList()->topLevelItemCount(), 50);
        QVERIFY(dialog.olderButton()->isVisible());
        // Row 49 is transaction 4; its +1.00 is taken from transaction 3, which is not on the
        // page.
        QCOMPARE(dialog.historyList()->topLevelItem(49)->text(5), QStringLiteral("+1.00"));
        QTest::mouseClick(dialog.olderButton(), Qt::LeftButton);
        // The button appends the remaining three, down to transaction 1, and then hides.
        QCOMPARE(dialog.historyList()->topLevelItemCount(), 53);
        QCOMPARE(dialog.historyList()->topLevelItem(52)->data(0, Qt::UserRole).toInt(), 1);
        QVERIFY(!dialog.olderButton()->isVisible());
        // Opening a row from an older page keeps all 53 rows in the list.
        dialog.openHistoryItem(dialog.historyList()->topLevelItem(52));
        QCOMPARE(dialog.shownTransactionId(), 1);
        QCOMPARE(dialog.historyList()->topLevelItemCount(), 53); // the older pages stay
    }
};

QTEST_MAIN(TestPolicyChangesUi)
#include "tst_db_ui_policychanges.moc"
