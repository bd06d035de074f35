/*
 * Checks how AssignList turns unassigned transactions into the HTML of the assignment page. Each
 * test seeds its own TestDatabase through the fixture helpers. It then reads the candidates into
 * an AssignList, either all at once through buildList or a part at a time through openCandidates
 * and readMoreCandidates. Finally it inspects the row cells, the page-link tag, the rendered rows
 * or the filled template. Row links carry the row index and the transaction id, and the calls that
 * change a row (choosing a client, listing its policies, marking it assigned) are checked to
 * refuse a mismatched or assigned row. Qt runs init before every test function, so
 * AL3_REQUIRE_ENGINE runs before each one.
 */
#include "AssignFixture.h"
#include "TestDatabase.h"
#include "assign/AssignList.h"
#include "assign/AssignmentEngine.h"
#include "assign/PolicyTable.h"
#include "html/HtmlBuilder.h"
#include "store/Query.h"

#include <QtTest>

using namespace al3;
using namespace al3::test;

namespace {

// Folder handed to every AssignList and to buildStatusImage, so expected image markup can be
// rebuilt from the same value.
const QString HtmlFolder = QStringLiteral("/agency/Html");

// n candidates with transaction ids 1..n, ordered by their insured's name.
void addCandidates(Connection &c, int n)
{
    // The carrier name holds <, >, & and an apostrophe so the expected policy cell in initialCells
    // can prove each is escaped, to &lt;, &gt;, &amp; and &#39;.
    addCarrier(c, QStringLiteral("11111"), QStringLiteral("Acme <Mutual> & 'Co'"), QString());
    // Supplies the Renewal description seen closing each candidate's policy cell.
    addCode(c, QStringLiteral("CBPUR"), QStringLiteral("RWL"), QStringLiteral("Renewal"));
    for (int i = 1; i <= n; ++i) {
        Txn t;
        t.id = i;
        // Angle brackets in the policy number check escaping inside the transaction link, which
        // reads POL&lt;1&gt; for i = 1.
        t.policy = QStringLiteral("POL<%1>").arg(i);
        // The number is zero-padded to three digits (7 gives Insured 007), so sorting by name
        // matches id order; unpadded, Insured 10 would sort before Insured 2.
        t.keyfield = QStringLiteral("Insured %1").arg(i, 3, 10, QLatin1Char('0'));
        addTransaction(c, t);
    }
}

// Reads every unassigned candidate into list at once, giving buildUnassigned the open candidate
// query and a second query on the same connection.
void buildList(Connection &c, AssignList &list)
{
    Query candidates(c);
    Query lookup(c);
    openUnassignedTransactions(candidates, 0, false, false);
    list.buildUnassigned(candidates, lookup);
}

} // namespace

class TestAssignPages : public QObject {
    Q_OBJECT
private slots:
    void init() { AL3_REQUIRE_ENGINE(); }

    // Three candidates: two ordinary ones, and transaction 3 with an undescribed type and an
    // insured name that needs escaping, which sorts last.
    void initialCells()
    {
        TestDatabase db;
        Connection &c = db.connection();
        addCandidates(c, 2);
        Txn noPurpose;
        noPurpose.id = 3;
        noPurpose.policy = QStringLiteral("P3");
        noPurpose.keyfield = QStringLiteral("O'Hara & <Sons>");
        noPurpose.transactionType = QStringLiteral("ZZZ");
        addTransaction(c, noPurpose);
        AssignList list(HtmlFolder);
        buildList(c, list);
        QCOMPARE(list.count(), 3);

        const AssignObject &first = list.at(0);
        QVERIFY(!first.assigned);
        QCOMPARE(first.transactionId, 1);
        // No client is chosen yet, shown by -1; the NEW link also carries -1 and the ASSIGN link
        // carries 0 in its last field.
        QCOMPARE(first.clientId, -1);
        // Links read kind~row index~transaction id~a last number that later holds the chosen
        // client or policy id, so A~0~1~0 is row 0 for transaction 1; the cell stacks policy,
        // carrier, HOME and the type description.
        QCOMPARE(first.policyCell,
                 QStringLiteral("<a href=\"A~0~1~0\">POL&lt;1&gt;</a><br>&nbsp;- Acme &lt;Mutual&gt; &amp; &#39;Co&#39;"
                                "<br>&nbsp;- HOME<br>&nbsp;- Renewal"));
        QCOMPARE(first.clientCell, QStringLiteral("<a href=\"C~0~1~-1\">NEW</a>") + linkSeparator() +
                                       QStringLiteral("<a href=\"C~0~1~0\">ASSIGN</a>"));
        // Policy choices stay empty until a client is chosen through buildUnassignedPolicyLinks.
        QVERIFY(first.newPolicyCell.isEmpty());
        QVERIFY(first.policyTable.isEmpty());
        // A type without a description leaves the purpose line empty.
        QVERIFY(list.at(2).policyCell.endsWith(QStringLiteral("<br>&nbsp;- ")));
        // The insured's name is escaped when the page is rendered.
        list.refreshHTML(1, 10);
        // Page 1 at ten rows covers all three candidates, and the raw <Sons> must not survive
        // anywhere in the text.
        QVERIFY(list.pageText().contains(QStringLiteral("O&#39;Hara &amp; &lt;Sons&gt;")));
        QVERIFY(!list.pageText().contains(QStringLiteral("<Sons>")));
    }

    void paging_data()
    {
        // One row per case: candidate count, page size, first row shown (1-based), expected page
        // links, 0-based list indexes rendered, and whether the first rendered row is shaded.
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("perPage");
        QTest::addColumn<int>("firstRow");
        QTest::addColumn<int>("pageLinks");
        QTest::addColumn<QList<int>>("shownIndexes");
        QTest::addColumn<bool>("firstShaded");
        // Even an empty list gets one page link, G~1~10~1, and renders nothing.
        QTest::newRow("no candidates") << 0 << 10 << 1 << 1 << QList<int>{} << false;
        QTest::newRow("20 at 10: two pages")
            << 20 << 10 << 11 << 2 << QList<int>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19} << true;
        QTest::newRow("25 at 10: third page holds 21 to 25")
            << 25 << 10 << 21 << 3 << QList<int>{20, 21, 22, 23, 24} << true;
        // The cases fit shading by a row's overall index rather than its place on the page: pages
        // starting at even indexes 10 and 20 open shaded, the one at odd index 25 does not.
        QTest::newRow("27 at 25: second page starts unshaded") << 27 << 25 << 26 << 2 << QList<int>{25, 26} << false;
    }
    void paging()
    {
        QFETCH(int, rows);
        QFETCH(int, perPage);
        QFETCH(int, firstRow);
        QFETCH(int, pageLinks);
        QFETCH(QList<int>, shownIndexes);
        QFETCH(bool, firstShaded);
        TestDatabase db;
        Connection &c = db.connection();
        addCandidates(c, rows);
        AssignList list(HtmlFolder);
        buildList(c, list);
        QCOMPARE(list.count(), rows);

        list.setRowsPerPage(perPage);
        // unassignedTag returns a pointer to a tag's text; after setRowsPerPage the pagelink tag
        // holds one G~ link per page.
        const QString links = *list.unassignedTag(QStringLiteral("pagelink"));
        QCOMPARE(links.count(QStringLiteral("<a href=\"G~")), pageLinks);
        // The last link starts at row perPage*(pages-1)+1: 25 rows at 10 give 10*2+1 = 21, so
        // G~21~10~3 labelled Page_3; with no rows it is G~1~10~1.
        const int lastStart = perPage * (pageLinks - 1) + 1;
        QVERIFY(links.contains(
            QStringLiteral("<a href=\"G~%1~%2~%3\">Page_%3</a>").arg(lastStart).arg(perPage).arg(pageLinks)));

        // refreshHTML returns the rendered rows and keeps the same text as the unassigned tag.
        const QString page = list.refreshHTML(firstRow, perPage);
        QCOMPARE(*list.unassignedTag(QStringLiteral("unassigned")), page);
        QCOMPARE(page.count(QStringLiteral("<tr>")) - page.count(QStringLiteral("<table")), shownIndexes.size());
        // Each expected index must have its transaction link, built from the row index and that
        // row's transaction id; a failure names the index.
        for (int index : shownIndexes)
            QVERIFY2(page.contains(QStringLiteral("\"A~%1~%2~0\"").arg(index).arg(list.at(index).transactionId)),
                     qPrintable(QString::number(index)));
        // A shaded first row opens with bgcolor #E8E8E8; with no rows the page is empty.
        if (!shownIndexes.isEmpty())
            QCOMPARE(page.startsWith(QStringLiteral("<tr><td bgcolor=\"#E8E8E8\">")), firstShaded);
        else
            QVERIFY(page.isEmpty());

        // A new page size starts again at the first row.
        list.setRowsPerPage(50);
        QCOMPARE(list.firstRow(), 1);
    }

    // Client 70 gets two policies without an AL3 number, one inactive with a padded, bracketed
    // number and one active, plus a policy linked to AL3; client 71 owns a policy that must not
    // appear.
    void rowStates()
    {
        TestDatabase db;
        Connection &c = db.connection();
        addCandidates(c, 1);
        addPolicy(c, 70, QStringLiteral(" B-2<x> "), QString(), QDate(2026, 1, 1), false, QStringLiteral("Zed & Co"),
                  QStringLiteral("AUTO"));
        // Its id is kept because the policy link ends with the policy's id.
        const int active = addPolicy(c, 70, QStringLiteral("A-1"), QString(), QDate(2026, 1, 1), true,
                                     QStringLiteral("Able"), QStringLiteral("HO"));
        addPolicy(c, 70, QStringLiteral("LINKED"), QStringLiteral("AL3NUMBER"));
        addPolicy(c, 71, QStringLiteral("OTHER CLIENT"));
        AssignList list(HtmlFolder);
        buildList(c, list);
        Query q(c);

        // Client chosen: its name replaces ASSIGN.
        QVERIFY(list.updateUnassignedClientLink(0, 1, QStringLiteral("Smith & <Jones>"), 70));
        QCOMPARE(list.at(0).clientId, 70);
        QCOMPARE(list.at(0).clientCell, QStringLiteral("<a href=\"C~0~1~-1\">NEW</a>") + linkSeparator() +
                                            QStringLiteral("<a href=\"C~0~1~70\">Smith &amp; &lt;Jones&gt;</a>"));
        // Refused when the transaction id does not match row 0, or when the row index is past the
        // single row.
        QVERIFY(!list.updateUnassignedClientLink(0, 2, QStringLiteral("wrong transaction"), 71));
        QVERIFY(!list.updateUnassignedClientLink(5, 1, QStringLiteral("no such row"), 71));

        // Its policies without an AL3 number, ordered by company, type and number.
        QVERIFY(list.buildUnassignedPolicyLinks(q, 0, 1, 70));
        QCOMPARE(list.at(0).newPolicyCell, QStringLiteral("<a href=\"NP~0~1~70\">NEW</a>") + linkSeparator());
        QCOMPARE(list.at(0).policyTable.size(), 1);
        const QString table = list.at(0).policyTable.first();
        QVERIFY(table.startsWith(
            QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"5\" border=\"0\">")));
        QVERIFY(table.endsWith(QStringLiteral("</table>")));
        // Two rows, one for each of client 70's policies without an AL3 number.
        QCOMPARE(table.count(QStringLiteral("<tr>")), 2);
        QVERIFY(!table.contains(QStringLiteral("LINKED")));
        QVERIFY(!table.contains(QStringLiteral("OTHER CLIENT")));
        // able > 0 means the active policy's link was found past the table opening; Able sorts
        // before Zed by company, and B-2's number shows trimmed and escaped.
        const qsizetype able = table.indexOf(QStringLiteral("<a href=\"P~0~1~%1\">A-1</a>").arg(active));
        const qsizetype zed = table.indexOf(QStringLiteral(">B-2&lt;x&gt;</a>"));
        QVERIFY(able > 0 && zed > able);
        QVERIFY(table.contains(QStringLiteral("<td width=\"100\">Zed &amp; Co</td><td width=\"100\">AUTO</td>")));
        // Each row's status image comes before its link: active.gif precedes A-1, and the inactive
        // image, named terminiated.gif in the markup, falls in B-2's later row.
        QVERIFY(table.indexOf(QStringLiteral("active.gif")) < able);
        QVERIFY(table.indexOf(QStringLiteral("terminiated.gif")) > able);
        QVERIFY(table.contains(buildStatusImage(HtmlFolder, true)));

        // Client 0 empties both cells.
        QVERIFY(list.buildUnassignedPolicyLinks(q, 0, 1, 0));
        QVERIFY(list.at(0).policyTable.isEmpty());
        QVERIFY(list.at(0).newPolicyCell.isEmpty());

        // Assigned: the links give way, the transaction link stays.
        const QString policyCell = list.at(0).policyCell;
        // markAssigned returns true for a row not yet assigned and replaces the client and policy
        // choices with Assigned text.
        QVERIFY(list.markAssigned(0));
        QVERIFY(list.at(0).assigned);
        QCOMPARE(list.at(0).clientCell, QStringLiteral("Assigned"));
        QVERIFY(list.at(0).newPolicyCell.isEmpty());
        QCOMPARE(list.at(0).policyTable, QStringList{QStringLiteral("Assigned")});
        QCOMPARE(list.at(0).policyCell, policyCell);
        // Once assigned, both row updates return false.
        QVERIFY(!list.updateUnassignedClientLink(0, 1, QStringLiteral("again"), 70));
        QVERIFY(!list.buildUnassignedPolicyLinks(q, 0, 1, 70));
        const QString page = list.refreshHTML(1, 10);
        // The rendered row matches buildTableRow with the transaction link, insured name,
        // Assigned, an empty new-policy cell and the single policyTable entry followed by CRLF.
        QCOMPARE(page, buildTableRow(0, {policyCell, QStringLiteral("Insured 001"), QStringLiteral("Assigned"),
                                         QString(), QStringLiteral("Assigned\r\n")}));
    }

    // The candidates read a part at a time come in one order, each once: by
    // insured, policy number and id, a missing name or number as an empty one.
    void candidatesReadInParts_data()
    {
        // Seven candidates wait, so these sizes cover many parts, one full part whose end is not
        // yet known, and one part that reaches the end.
        QTest::addColumn<int>("partSize");
        QTest::newRow("one at a time") << 1;
        QTest::newRow("two at a time") << 2;
        QTest::newRow("exactly all") << 7;
        QTest::newRow("all in the first part") << 100;
    }
    void candidatesReadInParts()
    {
        QFETCH(int, partSize);
        TestDatabase db;
        Connection &c = db.connection();
        addCarrier(c, QStringLiteral("11111"), QStringLiteral("Acme"), QString());
        // A null keyfield or policy is first written as an empty string and then set to SQL null;
        // waiting false marks transaction 8 assigned, so it is left out.
        const struct {
            int id;
            const char *keyfield; // nullptr: null
            const char *policy;
            bool waiting;
        } rows[] = {{1, "B", "P1", true}, {2, nullptr, "P2", true}, {3, "", "P0", true},  {4, "A", "P9", true},
                    {5, "A", "P9", true}, {6, "A", nullptr, true},  {7, "B", "P1", true}, {8, "A", "P1", false}};
        for (const auto &r : rows) {
            Txn t;
            t.id = r.id;
            t.keyfield = QString::fromLatin1(r.keyfield ? r.keyfield : "");
            t.policy = QString::fromLatin1(r.policy ? r.policy : "");
            t.assigned = !r.waiting;
            addTransaction(c, t);
            if (!r.keyfield)
                c.execute(QStringLiteral("update al3data\\al3transactions set keyfield_search=null where "
                                         "transaction_id=%1")
                              .arg(r.id));
            if (!r.policy)
                c.execute(QStringLiteral("update al3data\\al3transactions set policy_number=null where "
                                         "transaction_id=%1")
                              .arg(r.id));
        }
        // Transaction 9 has a carrier code with no carrier record and is absent from the expected
        // ids.
        Txn unknownCarrier;
        unknownCarrier.id = 9;
        unknownCarrier.naic = QStringLiteral("99999");
        addTransaction(c, unknownCarrier);

        AssignList list(HtmlFolder);
        list.openCandidates(c, 0, false, false, partSize);
        // With exactly seven per part the first read fills a part and cannot tell it was the last,
        // so only sizes above seven finish at once.
        QCOMPARE(list.allCandidatesRead(), partSize > 7);
        if (!list.allCandidatesRead()) {
            // Only the pages read so far are offered, with a sign of more.
            QVERIFY(list.unassignedTag(QStringLiteral("pagelink"))->endsWith(QStringLiteral("&hellip; more")));
            // A page further on is read up to when it is shown.
            list.loadRows(c, 4, 6);
            QVERIFY(list.count() >= 6);
            QVERIFY(list.at(5).loaded);
        }
        // Reads until readMoreCandidates reports the end; the 20-pass guard turns a reader that
        // never finishes into a failed check instead of a hang, and one at a time needs up to
        // seven more passes.
        for (int guard = 0; !list.readMoreCandidates(c, partSize) && guard < 20; ++guard) {
        }
        QVERIFY(list.allCandidatesRead());
        QVERIFY(!list.unassignedTag(QStringLiteral("pagelink"))->contains(QStringLiteral("&hellip; more")));
        QList<int> ids;
        for (int i = 0; i < list.count(); ++i)
            ids << list.at(i).transactionId;
        // Empty and null names tie, broken by policy P0 before P2 (3, 2); under A the null policy
        // sorts as empty (6), then P9 ties by id (4, 5); under B, P1 ties by id (1, 7).
        QCOMPARE(ids, (QList<int>{3, 2, 6, 4, 5, 1, 7}));
        // indexOf maps a transaction id to its row index, here transaction 6 at row 2.
        QCOMPARE(list.indexOf(6), 2);
    }

    void clientWithoutOpenPolicies()
    {
        TestDatabase db;
        Connection &c = db.connection();
        addPolicy(c, 80, QStringLiteral("LINKED"), QStringLiteral("AL3"));
        Query q(c);
        openQuery(q, QStringLiteral("select id, policyno, company, \"type\", active from cpolicy where groupid=80 "
                                    "and al3id is null"));
        // Client 80 has only an AL3-linked policy, so the query is empty and buildPolicyTable
        // returns the table wrapper with no rows.
        QCOMPARE(buildPolicyTable(q, 3, 9, 80, HtmlFolder),
                 QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"5\" border=\"0\"></table>"));
    }

    void producesTheTemplate()
    {
        TestDatabase db;
        Connection &c = db.connection();
        addCandidates(c, 3);
        AssignList list(HtmlFolder);
        const QString templateFile = QStringLiteral(AL3_SOURCE_DIR "/resources/html/unassigned.html");
        // Before any candidates are read the template still fills: every <# placeholder is
        // replaced, one page link appears and no transaction link does.
        QString page = list.produceUnassignedPage(templateFile);
        QVERIFY(!page.contains(QStringLiteral("<#")));
        QVERIFY(page.contains(QStringLiteral("<a href=\"G~1~10~1\">Page_1</a>")));
        QVERIFY(!page.contains(QStringLiteral("A~0~")));

        buildList(c, list);
        QVERIFY(list.pageText().isEmpty()); // nothing rendered yet
        list.refreshHTML(1, 10);
        page = list.produceUnassignedPage(templateFile);
        // Row 2 holds transaction 3 because the three candidates sort by insured name.
        QVERIFY(page.contains(QStringLiteral("<a href=\"A~2~3~0\">POL&lt;3&gt;</a>")));
        // A template path that does not exist makes produceUnassignedPage throw
        // std::runtime_error.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 list.produceUnassignedPage(QStringLiteral(AL3_BINARY_DIR "/no-such-template.html")));
    }
};

QTEST_GUILESS_MAIN(TestAssignPages)
#include "tst_db_assignpages.moc"
