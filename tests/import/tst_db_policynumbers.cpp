/*
 * Runs markCurrentTransaction, reformatCompanyDownloads and loadCompanyPolicyFormat against the
 * database engine. Each test builds its own test::TestDatabase and seeds al3transactions with
 * insert, and some tests add cpolicy and naiccodes rows. It then calls the function and reads the
 * tables back: currentIds gives the current flags, and direct queries give the rewritten numbers.
 * init calls AL3_REQUIRE_ENGINE before every test.
 */
#include "TestDatabase.h"

#include "base/ProgressSink.h"
#include "import/PolicyNumbers.h"
#include "store/Connection.h"
#include "store/Query.h"
#include "store/SqlLiterals.h"

#include <QTest>

using namespace al3;

namespace {

// One al3transactions row to seed. Both dates use the mm/dd/yyyy form because they go into {d ...}
// literals. Rows are not current unless flagged, and they have an empty raw number unless one is
// given.
struct Row {
    int id;
    QString naic;
    QString policy;
    QString date;      // mm/dd/yyyy
    QString effective; // mm/dd/yyyy
    bool current = false;
    QString raw = {};
};

void insert(Connection &c, const Row &r)
{
    // The first arg fills %1, so the six strings of the second call fill %2 to %7 in order. %3 is
    // used twice, so policy_number and policy_number_masked start equal. Every row is written as
    // unassigned and active.
    c.execute(QStringLiteral("insert into al3data\\al3transactions (transaction_id, naic, policy_number, "
                             "policy_number_masked, policy_number_raw, transaction_date, transaction_effective_date, "
                             "\"current\", assigned, active) values (%1, %2, %3, %3, %4, {d %5}, {d %6}, %7, false, "
                             "true)")
                  .arg(r.id)
                  .arg(quoteSql(r.naic), quoteSql(r.policy), quoteSql(r.raw), quoteSql(r.date), quoteSql(r.effective),
                       r.current ? QStringLiteral("true") : QStringLiteral("false")));
}

// Collects the current rows of every company code and number, not only the one under test. It
// sorts them by id so that they compare directly with the expected lists.
QList<int> currentIds(Connection &c)
{
    QList<int> ids;
    Query q(c);
    for (q.open("select transaction_id from al3data\\al3transactions where \"current\" = true order by "
                "transaction_id");
         !q.eof(); q.next())
        ids << q.integer("transaction_id");
    return ids;
}

} // namespace

class TestPolicyNumbersDb : public QObject {
    Q_OBJECT
private slots:
    void init() { AL3_REQUIRE_ENGINE(); }

    void markCurrentTransaction_data()
    {
        QTest::addColumn<QList<Row>>("rows");
        QTest::addColumn<QString>("naic");
        QTest::addColumn<QString>("policy");
        QTest::addColumn<QList<int>>("current");
        // The latest transaction date wins. Row 1 (05/01) beats row 2 (01/01), even though row 2
        // has the later effective date.
        QTest::newRow("latest transaction date") << QList<Row>{{1, "111", "P1", "05/01/2024", "05/01/2024", true},
                                                               {2, "111", "P1", "01/01/2024", "06/01/2024"}}
                                                 << "111"
                                                 << "P1" << QList<int>{1};
        // Both dates are 05/01, so the later effective date (07/01) wins. The flag moves from row
        // 2 to row 1.
        QTest::newRow("same date: later effective date")
            << QList<Row>{{1, "111", "P1", "05/01/2024", "07/01/2024"},
                          {2, "111", "P1", "05/01/2024", "06/01/2024", true}}
            << "111"
            << "P1" << QList<int>{1};
        // Both dates tie, so the higher transaction_id, 2, becomes current.
        QTest::newRow("same dates: higher number") << QList<Row>{{1, "111", "P1", "05/01/2024", "05/01/2024", true},
                                                                 {2, "111", "P1", "05/01/2024", "05/01/2024"}}
                                                   << "111"
                                                   << "P1" << QList<int>{2};
        // Only company 111's rows compete. Row 1 of company 222 has the same number and a later
        // date, but it still loses its flag.
        QTest::newRow("another carrier's flag on the number is cleared")
            << QList<Row>{{1, "222", "P1", "09/01/2024", "09/01/2024", true},
                          {2, "111", "P1", "05/01/2024", "05/01/2024"}}
            << "111"
            << "P1" << QList<int>{2};
        // The flag on P2 is left alone while P1 is marked.
        QTest::newRow("other numbers keep theirs") << QList<Row>{{1, "111", "P2", "09/01/2024", "09/01/2024", true},
                                                                 {2, "111", "P1", "05/01/2024", "05/01/2024"}}
                                                   << "111"
                                                   << "P1" << QList<int>{1, 2};
        // No row of company 111 exists, so the flag is cleared and none is set.
        QTest::newRow("no transaction of the company code: all cleared")
            << QList<Row>{{1, "222", "P1", "09/01/2024", "09/01/2024", true}} << "111"
            << "P1" << QList<int>{};
    }

    void markCurrentTransaction()
    {
        QFETCH(QList<Row>, rows);
        QFETCH(QString, naic);
        QFETCH(QString, policy);
        QFETCH(QList<int>, current);
        // Every data row gets a fresh database, so the seeded rows of one case never reach the
        // next.
        test::TestDatabase db;
        for (const auto &r : rows)
            insert(db.connection(), r);
        al3::markCurrentTransaction(db.connection(), naic, policy);
        QCOMPARE(currentIds(db.connection()), current);
    }

    void reformatCompanyDownloads()
    {
        test::TestDatabase db;
        Connection &c = db.connection();
        // Rows 1 and 2 of company 111 share the raw number. Row 3 has the same stored number under
        // company 222 and must stay as it is.
        insert(c, {1, "111", "OLD1", "05/01/2024", "05/01/2024", true, "AB-12 345"});
        insert(c, {2, "111", "OLD1", "01/01/2024", "01/01/2024", false, "AB-12 345"});
        insert(c, {3, "222", "OLD1", "01/01/2024", "01/01/2024", false, "ZZ999"});
        c.execute("insert into cpolicy (groupid, policyno, company, naic, al3id) values (1, 'OLD1', 'Old name', "
                  "'111', 'OLD1')");
        c.execute("insert into cpolicy (groupid, policyno, company, naic, al3id) values (2, 'OTHER', 'Other', '222', "
                  "'OTHER')");
        // The company name has surrounding blanks, which the rewrite must trim. remove_last 1
        // drops one trailing character.
        c.execute("insert into naiccodes (naic_code, kav_company_name, policy_mask, base_policy_mask, remove_last) "
                  "values ('111', ' New Name ', '##-#####', '#######', 1)");

        const CompanyPolicyFormat format = loadCompanyPolicyFormat(c, "111");
        QCOMPARE(format.basePolicyMask, QString("#######"));
        QCOMPARE(format.removeLast, 1);
        NullProgress progress;
        // Trace: AB-12 345 loses its blank, its dash and its last character. It becomes AB1234
        // under the base mask and AB-1234 under '##-#####'.
        al3::reformatCompanyDownloads(c, "111", format, progress);

        Query q(c);
        q.open("select transaction_id, policy_number, policy_number_masked, \"current\" from al3data\\al3transactions "
               "order by transaction_id");
        QStringList rows;
        for (; !q.eof(); q.next())
            rows << QStringList{q.text("transaction_id"), q.text("policy_number"), q.text("policy_number_masked"),
                                q.logical("current") ? "current" : "-"}
                        .join(' ');
        // Only company 111's rows are rewritten, and the current flags stay where they were.
        QCOMPARE(rows, (QStringList{"1 AB1234 AB-1234 current", "2 AB1234 AB-1234 -", "3 OLD1 OLD1 -"}));
        q.open("select policyno, al3id, company from cpolicy order by groupid");
        // The policy that matched OLD1 takes the masked number as policyno and the base number as
        // al3id. Its company becomes the trimmed kav_company_name.
        QCOMPARE(q.text("policyno"), QString("AB-1234"));
        QCOMPARE(q.text("al3id"), QString("AB1234"));
        QCOMPARE(q.text("company"), QString("New Name"));
        q.next();
        QCOMPARE(q.text("al3id"), QString("OTHER"));
        QCOMPARE(q.text("company"), QString("Other"));
        // Progress ends at 2, which is the number of company 111 transactions seeded here.
        QCOMPARE(progress.position(), 2);

        // An unknown company code gives an empty base mask.
        QCOMPARE(loadCompanyPolicyFormat(c, "999").basePolicyMask, QString());
    }
};

QTEST_GUILESS_MAIN(TestPolicyNumbersDb)
#include "tst_db_policynumbers.moc"
