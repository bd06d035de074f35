/*
 * Checks that FullTransactionView turns a stored transaction into an HTML page plus a flat list of
 * group nodes, and that TransactionViewDialog shows that page beside a tree built from those
 * nodes. The helpers in the anonymous namespace write element layouts, one carrier code definition
 * and nine leveled group lines straight into the al3data tables. Both slots then read transaction
 * 1. Each slot builds its own TestDatabase, so no state carries from one slot to the next.
 */
#include "../assign/AssignFixture.h"
#include "TestDatabase.h"
#include "UiShots.h"
#include "assign/FullTransactionView.h"
#include "base/ProgressSink.h"
#include "ui/TransactionViewDialog.h"

#include <QTextBrowser>
#include <QTreeWidget>
#include <QtTest>

using namespace al3;
using namespace al3::test;

namespace {

// Registers one field of a group's layout. In this fixture, start 1 with length 4 is the group
// code, so data fields begin at 5: start 5, length 10 on "1AAA<b>&Co   " covers "<b>&Co" and its
// padding. Text arguments go through quoteSql, while numbers are inserted bare.
void addElement(Connection &c, const QString &group, int element, const QString &reference, int start, int length,
                const QString &cls, const QString &description)
{
    c.execute(QStringLiteral("insert into al3data\\elements (al3group, element, referenceid, start, al3length, "
                             "class, datatype, description) values (%1, %2, %3, %4, %5, %6, 'AN', %7)")
                  .arg(quoteSql(group))
                  .arg(element)
                  .arg(quoteSql(reference))
                  .arg(start)
                  .arg(length)
                  .arg(quoteSql(cls), quoteSql(description)));
}

// Every row belongs to transaction_id 1. The group column takes the first four characters of the
// line, so "2BBBXY" is stored as group "2BBB". The columns group and level are double-quoted
// because they are SQL keywords.
void addLeveledGroup(Connection &c, int groupId, int level, const QString &line)
{
    c.execute(QStringLiteral("insert into al3data\\al3groups (transaction_id, group_id, \"group\", \"level\", "
                             "al3_line) values (1, %1, %2, %3, %4)")
                  .arg(groupId)
                  .arg(quoteSql(line.left(4)))
                  .arg(level)
                  .arg(quoteSql(line)));
}

// A transaction whose groups nest A(1) B(2) C(3), then D(1) E(3), then three
// form records: two together, one after another group.
void addTransactionWithGroups(Connection &c)
{
    addCarrier(c, QStringLiteral("11111"), QStringLiteral("Acme"), QString());
    Txn t;
    t.id = 1;
    t.policy = QStringLiteral("HX1");
    addTransaction(c, t);
    c.execute(QStringLiteral("insert into al3data\\al3codedefs (naic_code, al3_code, carrier_code) values "
                             "('11111', 'XY', 'Carrier <XY>')"));
    // Each group gets an element 0 over its code, whose description serves as the heading. The
    // tests look nodes up by the first word, such as "Alpha", and not by the full description.
    for (const auto &[code, caption] : QList<QPair<QString, QString>>{{"1AAA", "Alpha Group"},
                                                                      {"2BBB", "Beta Group"},
                                                                      {"3CCC", "Gamma Group"},
                                                                      {"1DDD", "Delta Group"},
                                                                      {"3EEE", "Epsilon Group"},
                                                                      {"5FOR", "Form Group"}})
        addElement(c, code, 0, QStringLiteral("GROUP"), 1, 4, QString(), caption);
    addElement(c, QStringLiteral("1AAA"), 1, QStringLiteral("NAME"), 5, 10, QString(), QStringLiteral("Holder Name"));
    // KIND has class "CD", which makes it a coded value. With the code definition for NAIC 11111,
    // the "XY" in group 2BBB is expected to show as the carrier's text "Carrier <XY>", escaped.
    addElement(c, QStringLiteral("2BBB"), 1, QStringLiteral("KIND"), 5, 2, QStringLiteral("CD"),
               QStringLiteral("Kind Code"));
    addElement(c, QStringLiteral("3CCC"), 1, QStringLiteral("NOTE"), 5, 5, QString(), QStringLiteral("Note"));
    addElement(c, QStringLiteral("5FOR"), 1, QStringLiteral("FORM"), 5, 6, QString(), QStringLiteral("Form Number"));
    addElement(c, QStringLiteral("5FOR"), 2, QStringLiteral("EDIT"), 11, 4, QString(), QStringLiteral("Edition"));

    // Levels run 1,2,3,1,3,2,2,2,2. The markup characters in this line test HTML escaping.
    addLeveledGroup(c, 1, 1, QStringLiteral("1AAA<b>&Co   "));
    addLeveledGroup(c, 2, 2, QStringLiteral("2BBBXY"));
    addLeveledGroup(c, 3, 3, QStringLiteral("3CCC     ")); // blank: heading only
    addLeveledGroup(c, 4, 1, QStringLiteral("1DDD"));
    // Level 3 directly after level 1: its parent must be Delta, not the earlier Gamma at level 3.
    addLeveledGroup(c, 5, 3, QStringLiteral("3EEE"));
    // Groups 6 and 7 are adjacent form records and should share one table. Group 8 breaks the run,
    // so group 9 starts a table of its own.
    addLeveledGroup(c, 6, 2, QStringLiteral("5FORF-100    "));
    addLeveledGroup(c, 7, 2, QStringLiteral("5FORF-200  0202"));
    addLeveledGroup(c, 8, 2, QStringLiteral("2BBB"));
    addLeveledGroup(c, 9, 2, QStringLiteral("5FORF-300  0303"));
}

// Returns -2 when no node matches, a value apart from the -1 that marks a top-level parent.
int nodeNamed(const QList<GroupNode> &nodes, const QString &caption)
{
    for (int i = 0; i < nodes.size(); ++i)
        if (nodes[i].caption.trimmed() == caption)
            return i;
    return -2;
}

} // namespace

class TestTransactionView : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init before every test slot.
    void init() { AL3_REQUIRE_ENGINE(); }

    void rendersGroupsTablesAndTree()
    {
        TestDatabase db;
        addTransactionWithGroups(db.connection());
        FullTransactionView view(db.connection());
        NullProgress progress;
        const RenderedTransaction r = view.showTransaction(1, progress);

        // Carrier text is escaped; a coded value shows the carrier's own code.
        QVERIFY2(r.html.contains(QStringLiteral("&lt;b&gt;&amp;Co")), qPrintable(r.html));
        QVERIFY(!r.html.contains(QStringLiteral("<b>&Co")));
        QVERIFY(r.html.contains(QStringLiteral("Carrier &lt;XY&gt;")));
        QVERIFY(r.html.contains(QStringLiteral("anchor_index_3"))); // a blank group keeps its heading
        QVERIFY(!r.html.contains(QStringLiteral(">Note<")));

        // Two form records together make one table; the one after another group its own.
        QCOMPARE(r.html.count(QStringLiteral("<u>Form Number</u>")), 2);
        QVERIFY(r.html.contains(QStringLiteral("F-100")) && r.html.contains(QStringLiteral("F-300")));
        QVERIFY(r.html.contains(QStringLiteral("width=\"50%\"><u>Form Number")));
        // Each of the three form numbers sits in a half-width data cell.
        QCOMPARE(r.html.count(QStringLiteral("<td class=\"data\" width=\"50%\">F-")), 3);

        // A deeper group goes under the latest shallower one, never under a stale parent.
        const int a = nodeNamed(r.nodes, QStringLiteral("Alpha"));
        const int b = nodeNamed(r.nodes, QStringLiteral("Beta"));
        const int c = nodeNamed(r.nodes, QStringLiteral("Gamma"));
        const int d = nodeNamed(r.nodes, QStringLiteral("Delta"));
        const int e = nodeNamed(r.nodes, QStringLiteral("Epsilon"));
        QCOMPARE(r.nodes[a].parent, -1);
        QCOMPARE(r.nodes[b].parent, a);
        QCOMPARE(r.nodes[c].parent, b);
        QCOMPARE(r.nodes[d].parent, -1);
        QCOMPARE(r.nodes[e].parent, d);
        // There are nine groups, and forms 6 and 7 merge into one node: 9 - 1 = 8.
        QCOMPARE(r.nodes.size(), 8); // every group, the two forms side by side as one table

        // An unknown transaction id yields empty HTML.
        QVERIFY(view.showTransaction(999, progress).html.isEmpty());
    }

    void windowShowsPageAndTree()
    {
        TestDatabase db;
        addTransactionWithGroups(db.connection());
        TransactionViewDialog dialog(db.connection(), sourceHtmlFolder());
        dialog.load(1);
        // Only the level 1 groups, Alpha and Delta, are top-level items.
        QCOMPARE(dialog.tree()->topLevelItemCount(), 2);
        QTreeWidgetItem *delta = dialog.tree()->topLevelItem(1);
        QCOMPARE(delta->text(0), QStringLiteral("Delta"));
        QCOMPARE(delta->child(0)->text(0), QStringLiteral("Epsilon"));
        // The plain text shows the raw "<b>&Co", so the escaped HTML renders back to the original
        // characters.
        QVERIFY(dialog.view()->toPlainText().contains(QStringLiteral("<b>&Co")));
        dialog.show();
        // Scrolls to Delta before the screenshot, so the saved image shows that group.
        dialog.scrollToGroup(delta);
        saveShot(dialog, QStringLiteral("transaction-view"));
    }
};

QTEST_MAIN(TestTransactionView)
#include "tst_db_ui_transactionview.moc"
