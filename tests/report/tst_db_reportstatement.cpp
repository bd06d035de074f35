/*
 * Checks how report criteria become a SQL where clause and order clause, and that running them
 * over a small fixed set of transactions returns the expected rows. Each data row supplies a Tick
 * that sets fields of a fresh ReportCriteria, the statement text it must produce and the
 * transaction ids it must return, in order. The test builds the statement on an empty database
 * first. It then fills in five transactions, two clients and four carriers and reads them back
 * through a ReportSource with a three-column layout. Other tests check that the policy-number
 * search follows data changes, and that paging, streaming and the pick lists work.
 */
#include "TestDatabase.h"
#include "report/ReportCriteria.h"
#include "report/ReportLayout.h"
#include "report/ReportSource.h"
#include "store/Connection.h"
#include "store/Schema.h"

#include <QtTest>
#include <functional>

using namespace al3;

namespace {

using Tick = std::function<void(ReportCriteria &)>;

// Only rows 1 and 4 are assigned to a client (10 and 11), so the Client column is filled only for
// them. Carrier 44444 has no transaction, so the carrier list can be shown to leave it out. Row 5
// has an empty line, and rows 2 and 4 hold % and _ in their policy numbers, so the escaped like
// cases have something to match.
void fillTransactions(Connection &c)
{
    c.execute("insert into cinfo (id, keyfield) values (10, 'Smith, Ann')");
    c.execute("insert into cinfo (id, keyfield) values (11, 'Jones, Bob')");
    c.execute("insert into naiccodes (naic_code, al3_company_name) values ('11111', 'Alpha Insurance')");
    c.execute("insert into naiccodes (naic_code, al3_company_name) values ('22222', 'Beta Mutual')");
    c.execute("insert into naiccodes (naic_code, al3_company_name) values ('33333', 'Gamma Co')");
    c.execute("insert into naiccodes (naic_code, al3_company_name) values ('44444', 'Delta Without Transactions')");
    // Each string is the values list of one insert, in the column order named in the statement
    // below, with dates written in the {d 'MM/dd/yyyy'} literal form.
    const char *rows[] = {
        "1, 'NBS', 'AUTO', true, true, 10, '11111', 'ABC123', {d '01/10/2026'}, {d '02/01/2026'}, {d '01/15/2026'}",
        "2, 'PCH', 'HOME', false, false, null, '22222', '12%3X', {d '01/20/2026'}, {d '02/10/2026'}, {d '01/20/2026'}",
        "3, 'NBS', 'HOME', false, true, null, '22222', '1203', {d '01/31/2026'}, {d '03/01/2026'}, {d '01/31/2026'}",
        "4, 'RWL', 'AUTO', true, false, 11, '33333', 'X_9', {d '02/01/2026'}, {d '02/01/2026'}, {d '02/01/2026'}",
        "5, 'XLC', '', false, false, null, '11111', 'abc1234', {d '02/05/2026'}, {d '02/05/2026'}, {d '02/01/2026'}",
    };
    for (const char *row : rows)
        c.execute(QStringLiteral("insert into al3data\\al3transactions (transaction_id, transaction_type, line, "
                                 "assigned, active, assigned_to, naic, policy_number, transaction_date, "
                                 "transaction_effective_date, import_date) values (%1)")
                      .arg(QLatin1String(row)));
}

// Column 0 is the transaction id that ids() reads, column 1 the client keyfield and column 2 the
// computed carrier name. The second argument only names the layout text.
ReportLayout idLayout()
{
    return parseReportLayout(QStringLiteral("report 1\ncolumn Id 20 transaction_id\ncolumn Client 40 keyfield\n"
                                            "column Carrier 40 carrier_name\n"),
                             QStringLiteral("ids.rtm"));
}

// Reads the first column of each row as an int, so every layout used with it must keep the
// transaction id first.
QList<int> ids(const QList<ReportRow> &rows)
{
    QList<int> out;
    for (const ReportRow &r : rows)
        out << r[0].toInt();
    return out;
}

// Text in any other shape than month/day/year gives an invalid QDate.
QDate day(const char *mmddyyyy)
{
    return QDate::fromString(QLatin1String(mmddyyyy), QStringLiteral("MM/dd/yyyy"));
}

} // namespace

class TestReportStatement : public QObject {
    Q_OBJECT
private slots:
    // init runs before each test function, so the engine check guards every case, data rows
    // included.
    void init() { AL3_REQUIRE_ENGINE(); }

    void criteriaToStatement_data()
    {
        QTest::addColumn<Tick>("tick");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QList<int>>("expected");
        using C = ReportCriterion;
        // only builds a Tick that ticks one criterion and sets no value for it, which is how the
        // "nothing chosen" row reaches the empty-choice path.
        auto only = [](C c) { return [c](ReportCriteria &r) { r.ticked = {c}; }; };

        QTest::newRow("nothing ticked: every transaction") << Tick([](ReportCriteria &) {}) << ""
                                                           << " order by t.transaction_id" << QList<int>{1, 2, 3, 4, 5};
        // Ticking Transaction with no type adds no condition, but the sort entry still applies.
        // Descending type gives XLC 5, RWL 4 and PCH 2, then NBS with ids 3 and 1, because the id
        // tiebreak is descending too.
        QTest::newRow("transaction ticked, empty list: sorts only")
            << Tick([](ReportCriteria &r) {
                   r.ticked = {C::Transaction};
                   r.sortOrder = {{C::Transaction, true}};
               })
            << ""
            << " order by t.transaction_type desc, t.transaction_id desc" << QList<int>{5, 4, 2, 3, 1};
        QTest::newRow("transaction type") << Tick([](ReportCriteria &r) {
            r.ticked = {C::Transaction};
            r.transactionType = "NBS";
        }) << " where (t.transaction_type=?)"
                                          << " order by t.transaction_id" << QList<int>{1, 3};
        QTest::newRow("assigned: All adds nothing") << Tick([](ReportCriteria &r) {
            r.ticked = {C::Assigned};
            r.assigned = AssignedChoice::All;
        }) << ""
                                                    << " order by t.transaction_id" << QList<int>{1, 2, 3, 4, 5};
        QTest::newRow("assigned: nothing chosen adds nothing")
            << Tick(only(C::Assigned)) << ""
            << " order by t.transaction_id" << QList<int>{1, 2, 3, 4, 5};
        QTest::newRow("assigned") << Tick([](ReportCriteria &r) {
            r.ticked = {C::Assigned};
            r.assigned = AssignedChoice::Assigned;
        }) << " where (t.assigned=true)"
                                  << " order by t.transaction_id" << QList<int>{1, 4};
        QTest::newRow("unassigned") << Tick([](ReportCriteria &r) {
            r.ticked = {C::Assigned};
            r.assigned = AssignedChoice::Unassigned;
        }) << " where (t.assigned=false)"
                                    << " order by t.transaction_id" << QList<int>{2, 3, 5};
        // The part is trimmed, so " 123 " searches for 123: it matches ABC123 and abc1234 but not
        // 1203. A part of this length adds the CANDIDATES narrowing ahead of the like test.
        QTest::newRow("policy number part, any letter case") << Tick([](ReportCriteria &r) {
            r.ticked = {C::PolicyNumber};
            r.policyNumber = " 123 ";
        }) << " where (t.transaction_id in (CANDIDATES) and t.policy_number like ? escape '\\')"
                                                             << " order by t.transaction_id" << QList<int>{1, 5};
        QTest::newRow("policy number part of letters, any case") << Tick([](ReportCriteria &r) {
            r.ticked = {C::PolicyNumber};
            r.policyNumber = "aBc";
        }) << " where (t.transaction_id in (CANDIDATES) and t.policy_number like ? escape '\\')"
                                                                 << " order by t.transaction_id" << QList<int>{1, 5};
        // Even at three characters this part gets no CANDIDATES clause in the expected text. The %
        // is escaped, so only 12%3X (id 2) matches, not 1203.
        QTest::newRow("policy number: % matches itself") << Tick([](ReportCriteria &r) {
            r.ticked = {C::PolicyNumber};
            r.policyNumber = "2%3";
        }) << " where (t.policy_number like ? escape '\\')"
                                                         << " order by t.transaction_id" << QList<int>{2};
        // The escaped _ matches only X_9, instead of any single character.
        QTest::newRow("policy number: _ matches itself") << Tick([](ReportCriteria &r) {
            r.ticked = {C::PolicyNumber};
            r.policyNumber = "_";
        }) << " where (t.policy_number like ? escape '\\')"
                                                         << " order by t.transaction_id" << QList<int>{4};
        // The quote travels inside the bound like pattern, so the statement keeps its shape, and
        // no stored number contains the text.
        QTest::newRow("policy number: quote") << Tick([](ReportCriteria &r) {
            r.ticked = {C::PolicyNumber};
            r.policyNumber = "1' or '1'='1";
        }) << " where (t.transaction_id in (CANDIDATES) and t.policy_number like ? escape '\\')"
                                              << " order by t.transaction_id" << QList<int>{};
        // 01/20 (id 2) and 01/31 (id 3) match. 01/10 and the February dates do not.
        QTest::newRow("date range inclusive at both ends") << Tick([](ReportCriteria &r) {
            r.ticked = {C::TransactionDate};
            r.transactionFrom = day("01/20/2026");
            r.transactionTo = day("01/31/2026");
        }) << " where ((t.transaction_date >= ?) and (t.transaction_date <= ?))"
                                                           << " order by t.transaction_id" << QList<int>{2, 3};
        // The range is not swapped when from is later than to, so the two conditions can never
        // both hold.
        QTest::newRow("start after end matches nothing") << Tick([](ReportCriteria &r) {
            r.ticked = {C::EffectiveDate};
            r.effectiveFrom = day("03/01/2026");
            r.effectiveTo = day("02/01/2026");
        }) << " where ((t.transaction_effective_date >= ?) and (t.transaction_effective_date <= ?))"
                                                         << " order by t.transaction_id" << QList<int>{};
        // Beta Mutual maps to NAIC 22222 through a subquery on trimmed company names, which
        // selects ids 2 and 3.
        QTest::newRow("carrier narrows in the statement") << Tick([](ReportCriteria &r) {
            r.ticked = {C::Carrier};
            r.carrier = "Beta Mutual";
        }) << " where (t.naic in (select n.naic_code from naiccodes n where trim(n.al3_company_name)=?))"
                                                          << " order by t.transaction_id" << QList<int>{2, 3};
        // Line is ticked after DateImported, but its condition still comes first, while the order
        // clause follows sortOrder. HOME gives ids 2 and 3, and import date descending puts 3
        // (01/31) before 2 (01/20).
        QTest::newRow("conditions in fixed order, sort in list order")
            << Tick([](ReportCriteria &r) {
                   r.ticked = {C::DateImported, C::Line};
                   r.line = "HOME";
                   r.importedFrom = day("01/01/2026");
                   r.importedTo = day("12/31/2026");
                   r.sortOrder = {{C::DateImported, true}, {C::Line, false}};
               })
            << " where (t.line=?) and ((t.import_date >= ?) and (t.import_date <= ?))"
            << " order by t.import_date desc, t.line, t.transaction_id" << QList<int>{3, 2};
        // Sort entries apply with nothing ticked. Ids 4 and 5 share import date 02/01 and are
        // split by type, RWL before XLC. In these expectations the closing id key takes the
        // direction of the last sort entry, ascending here.
        QTest::newRow("two sort entries") << Tick([](ReportCriteria &r) {
            r.sortOrder = {{C::DateImported, true}, {C::Transaction, false}};
        }) << ""
                                          << " order by t.import_date desc, t.transaction_type, t.transaction_id"
                                          << QList<int>{4, 5, 3, 2, 1};
        // Active is true for ids 1 and 3 and false for 2, 4 and 5. With the id also descending,
        // the result is 3, 1, 5, 4, 2.
        QTest::newRow("sorting by assigned uses active") << Tick([](ReportCriteria &r) {
            r.sortOrder = {{C::Assigned, true}};
        }) << ""
                                                         << " order by t.active desc, t.transaction_id desc"
                                                         << QList<int>{3, 1, 5, 4, 2};
        // carrier_name is the computed column, so it is sorted unqualified: Alpha (1, 5), Beta (2,
        // 3), Gamma (4).
        QTest::newRow("sorting by carrier name") << Tick([](ReportCriteria &r) {
            r.sortOrder = {{C::Carrier, false}};
        }) << ""
                                                 << " order by carrier_name, t.transaction_id"
                                                 << QList<int>{1, 5, 2, 3, 4};
    }

    // The statement is checked on the still-empty database, and then the same criteria run against
    // the filled tables. countRows must agree with the rows fetched, which all fit in the 100
    // requested.
    void criteriaToStatement()
    {
        QFETCH(Tick, tick);
        QFETCH(QString, where);
        QFETCH(QString, order);
        QFETCH(QList<int>, expected);
        ReportCriteria criteria;
        tick(criteria);
        test::TestDatabase db;
        const Engine engine = db.connection().engine();
        // The CANDIDATES placeholder is replaced by the engine's own fragment built from the
        // trimmed part, so the test never spells out that SQL itself.
        const ReportStatement statement = buildReportStatement(criteria, engine);
        // A part of three characters or more is narrowed by the engine's substring structure.
        QCOMPARE(
            statement.where,
            QString(where).replace(QStringLiteral("CANDIDATES"),
                                   transactionPolicyContainsCandidates(engine, criteria.policyNumber.trimmed()).sql));
        QCOMPARE(statement.order, order);

        // Data goes in only after the statement is built, which shows that building it does not
        // depend on table contents.
        fillTransactions(db.connection());
        ReportSource source(db.connection(), idLayout());
        source.setCriteria(criteria);
        QCOMPARE(ids(source.fetchRows(0, 100)), expected);
        QCOMPARE(source.countRows(), qint64(expected.size()));
    }

    // The substring structure follows every way a stored policy number changes.
    void policyPartFollowsChangedNumbers()
    {
        test::TestDatabase db;
        Connection &c = db.connection();
        fillTransactions(c);
        // Id 3 loses 1203, id 1 (ABC123) is deleted and id 6 adds zz1203. Each search below then
        // succeeds only if the update, the delete and the insert all reached the substring
        // structure.
        c.execute("update al3data\\al3transactions set policy_number='QQ7788' where transaction_id=3");
        c.execute("delete from al3data\\al3transactions where transaction_id=1");
        c.execute("insert into al3data\\al3transactions (transaction_id, policy_number) values (6, 'zz1203')");
        ReportSource source(c, idLayout());
        // One source is reused and its criteria are replaced on each call, so later calls also
        // check that setCriteria drops the earlier search.
        auto matching = [&](const char *part) {
            ReportCriteria criteria;
            criteria.ticked = {ReportCriterion::PolicyNumber};
            criteria.policyNumber = QLatin1String(part);
            source.setCriteria(criteria);
            return ids(source.fetchRows(0, 100));
        };
        QCOMPARE(matching("q77"), QList<int>{3});
        QCOMPARE(matching("1203"), QList<int>{6});
        QCOMPARE(matching("abc"), QList<int>{5});
    }

    // fetchRows takes a zero-based start and a count. (1, 2) gives ids 2 and 3, and (4, 10) is cut
    // short at the last of the five rows.
    void pagesListsAndComputedColumns()
    {
        test::TestDatabase db;
        fillTransactions(db.connection());
        ReportSource source(db.connection(), idLayout());
        QCOMPARE(ids(source.fetchRows(1, 2)), (QList<int>{2, 3}));
        QCOMPARE(ids(source.fetchRows(4, 10)), (QList<int>{5}));
        const QList<ReportRow> first = source.fetchRows(0, 2);
        QCOMPARE(first[0][1].toString(), QStringLiteral("Smith, Ann"));
        QCOMPARE(first[0][2].toString(), QStringLiteral("Alpha Insurance"));
        // Id 2 has no assigned client, so its Client value is null rather than an empty string.
        QVERIFY(first[1][1].isNull());
        QList<int> streamed;
        // forEachRow stops once the callback returns false: after the third row the list holds
        // three entries and the callback asks to stop.
        source.forEachRow([&](const ReportRow &r) {
            streamed << r[0].toInt();
            return streamed.size() < 3;
        });
        QCOMPARE(streamed, (QList<int>{1, 2, 3}));

        // The lists are sorted and distinct. The empty line of id 5 and the carrier with no
        // transactions are left out.
        QCOMPARE(source.transactionTypes(), (QStringList{"NBS", "PCH", "RWL", "XLC"}));
        QCOMPARE(source.lines(), (QStringList{"AUTO", "HOME"}));
        QCOMPARE(source.carrierNames(), (QStringList{"Alpha Insurance", "Beta Mutual", "Gamma Co"}));
    }
};

QTEST_GUILESS_MAIN(TestReportStatement)
#include "tst_db_reportstatement.moc"
