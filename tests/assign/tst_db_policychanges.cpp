/*
 * Tests that PolicyChanges predicts exactly what updateHostPolicy and insertHostPolicy write to
 * cpolicy. Each test builds a fresh TestDatabase, seeds the agency, adds one transaction and reads
 * it back as a TransactionRow. It then computes the comparison, performs the write, and compares
 * again against the stored row. The second comparison must report no changes, and its before
 * values must equal the planned after values.
 */
#include "AssignFixture.h"
#include "TestDatabase.h"
#include "assign/AssignmentEngine.h"
#include "assign/BoundQuery.h"
#include "assign/PolicyChanges.h"
#include "store/Query.h"

#include <QtTest>

using namespace al3;
using namespace al3::test;

namespace {

// User matches user id 7 inserted by addAgency and the changeid 7 of the kept policy; Client
// matches the client that addAgency adds and the policy's groupid 1.
constexpr int User = 7;
constexpr int Client = 1;

// The left join keeps the transaction even when its naic has no naiccodes row, leaving the two
// company-name columns null; a missing transaction throws so a broken setup fails loudly instead
// of comparing empty data.
TransactionRow readTransaction(Connection &c, int id)
{
    QSqlQuery q = runBound(c,
                           QStringLiteral("select t.*, n.al3_company_name, n.kav_company_name from "
                                          "al3data\\al3transactions t left join naiccodes n on t.naic=n.naic_code "
                                          "where t.transaction_id=?"),
                           {id});
    if (!q.next())
        throw std::runtime_error("no such transaction");
    return TransactionRow::fromRecord(q.record());
}

QSqlRecord readPolicy(Connection &c, int id)
{
    // The whole record is returned because forUpdate compares it column by column with the
    // transaction.
    QSqlQuery q = runBound(c, QStringLiteral("select * from cpolicy where id=?"), {id});
    if (!q.next())
        throw std::runtime_error("no such policy");
    return q.record();
}

// The result keeps the order of fields(), so comparing it with a data column also checks the order
// in which columns are listed.
QStringList changedColumns(const PolicyChanges &changes)
{
    QStringList columns;
    for (const PolicyChange &field : changes.fields())
        if (field.changed)
            columns << field.column;
    return columns;
}

// The agency: a user, a carrier with a KAV name, the code texts, a client.
void addAgency(Connection &c)
{
    c.execute(QStringLiteral("insert into users (id, keyfield, loginname, password) values (7, 'Pat Agent', 'pat', "
                             "'x'), (3, 'Importer', 'imp', 'x')"));
    // The last argument is the carrier's KAV name, which a new policy's company column receives,
    // as newPolicyListsWhatIsWritten checks.
    addCarrier(c, QStringLiteral("11111"), QStringLiteral("ACME MUTUAL INS"), QStringLiteral("Acme <Mutual>"));
    addCode(c, QStringLiteral("REACD"), QStringLiteral("NP"), QStringLiteral("Non-payment"));
    // The fourth argument, "HO", is what a new policy's type column gets.
    addCode(c, QStringLiteral("LOBCD"), QStringLiteral("HOME"), QStringLiteral("Homeowners"), QStringLiteral("HO"));
    addClient(c, Client, QStringLiteral("Smith, John"));
}

// A policy as the agency keeps it: every column the engine writes has a value.
int addKeptPolicy(Connection &c)
{
    // Every column has a value, so only real differences show as changes; termdate null and
    // termreason empty describe a policy still in force, and changeid 7 equals User.
    c.execute(QStringLiteral("insert into cpolicy(groupid, policyno, al3id, naic, al3company, al3line, company, "
                             "\"type\", active, premium, periodstart, periodend, termdate, termreason, changeid, "
                             "changedate) values(1, 'HX100', 'HX100', '11111', 'MSGA', 'HOME', 'Acme', 'HO', true, "
                             "500.25, %1, %2, null, '', 7, %3)")
                  .arg(dateSql(QDate(2026, 2, 15)), dateSql(QDate(2027, 2, 15)), dateSql(QDate(2026, 3, 2))));
    // Each test has a fresh database, so max(id) is the row just inserted.
    return c.scalar(QStringLiteral("select max(id) from cpolicy")).toInt();
}

} // namespace

class TestPolicyChanges : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function.
    void init() { AL3_REQUIRE_ENGINE(); }

    // The comparison of a transaction with a policy, and what the engine then
    // writes: each field reads afterwards as the comparison said, and nothing
    // is left to change.
    void updateComparedAndWritten_data()
    {
        QTest::addColumn<QString>("transactionType");
        QTest::addColumn<QVariant>("premium");
        QTest::addColumn<QDate>("periodEnd");
        QTest::addColumn<bool>("blankPolicy"); // a policy with only a number and a client
        QTest::addColumn<QStringList>("changed");
        QTest::addColumn<QString>("premiumNote");

        // The kept policy's periodend, so rows using it leave periodend unchanged.
        const QDate end(2027, 2, 15);
        QTest::newRow("unchanged") << "RWL" << QVariant(500.25) << end << false << QStringList{} << QString();
        QTest::newRow("premium and term") << "RWL" << QVariant(1234.5) << QDate(2028, 1, 31) << false
                                          << QStringList{"premium", "periodend"} << QString();
        // With a null premium the premium field is not counted as changed and carries a note
        // instead of being written.
        QTest::newRow("no premium keeps the policy's")
            << "RWL" << QVariant() << end << false << QStringList{} << "kept: the download carries no premium";
        // 1234.5 differs from the kept 500.25 yet is not listed, because the cancellation keeps
        // the premium; only active, termdate and termreason change.
        QTest::newRow("cancellation") << "XLC" << QVariant(1234.5) << end << false
                                      << QStringList{"active", "termdate", "termreason"}
                                      << "kept: a cancellation leaves the premium as it is";
        // Every column the kept policy fills but the blank one leaves null shows as changed;
        // termdate and termreason stay blank on both sides and are not listed.
        QTest::newRow("blank old values")
            << "RWL" << QVariant(500.25) << end << true
            << QStringList{"changeid", "changedate", "active",  "premium",     "naic",
                           "al3id",    "al3company", "al3line", "periodstart", "periodend"}
            << QString();
    }
    void updateComparedAndWritten()
    {
        QFETCH(QString, transactionType);
        QFETCH(QVariant, premium);
        QFETCH(QDate, periodEnd);
        QFETCH(bool, blankPolicy);
        QFETCH(QStringList, changed);
        QFETCH(QString, premiumNote);

        TestDatabase db;
        Connection &c = db.connection();
        addAgency(c);
        int policy = 0;
        if (blankPolicy) {
            c.execute(QStringLiteral("insert into cpolicy(groupid, policyno) values(1, 'HX100')"));
            policy = c.scalar(QStringLiteral("select max(id) from cpolicy")).toInt();
        } else {
            policy = addKeptPolicy(c);
        }
        Txn t;
        t.id = 10;
        t.policy = QStringLiteral("HX100");
        t.transactionType = transactionType;
        t.premium = premium;
        t.end = periodEnd;
        // Only the XLC case carries a reason; addAgency maps code NP to "Non-payment", which the
        // termreason field later shows.
        if (transactionType == QLatin1String("XLC"))
            t.reason = QStringLiteral("NP");
        addTransaction(c, t);
        const TransactionRow row = readTransaction(c, 10);

        Query q(c);
        const PolicyChanges before = PolicyChanges::forUpdate(q, row, readPolicy(c, policy), User);
        QCOMPARE(changedColumns(before), changed);
        QVERIFY(!before.newPolicy());
        // The update writes no entry fields, client, company or KAV line.
        for (const char *column : {"entryid", "entrydate", "groupid", "company", "type"})
            QVERIFY2(!before.field(QString::fromLatin1(column)), column);

        const PolicyChange *premiumField = before.field(QStringLiteral("premium"));
        QVERIFY(premiumField);
        // The premium is written exactly when there is no note; a noted premium shows after equal
        // to before, so nothing appears to change.
        QCOMPARE(premiumField->written, premiumNote.isEmpty());
        QCOMPARE(premiumField->note, premiumNote);
        if (!premiumNote.isEmpty())
            QCOMPARE(premiumField->after, premiumField->before);

        // The engine's own forms: amounts without separators, dates mm/dd/yyyy,
        // users by name, blanks empty.
        if (changed.contains(QStringLiteral("premium")) && !blankPolicy) {
            QCOMPARE(premiumField->before, QStringLiteral("500.25"));
            QCOMPARE(premiumField->after, QStringLiteral("1234.5"));
            QCOMPARE(before.field(QStringLiteral("periodend"))->after, QStringLiteral("01/31/2028"));
        }
        if (blankPolicy) {
            QCOMPARE(before.field(QStringLiteral("al3id"))->before, QString());
            // changeid shows the user's keyfield, not the number 7.
            QCOMPARE(before.field(QStringLiteral("changeid"))->after, QStringLiteral("Pat Agent"));
            QCOMPARE(before.field(QStringLiteral("periodstart"))->after, QStringLiteral("02/15/2026"));
        }
        if (transactionType == QLatin1String("XLC")) {
            QCOMPARE(before.field(QStringLiteral("active"))->after, QStringLiteral("No"));
            // The termination date is the same date the blank case shows as periodstart.
            QCOMPARE(before.field(QStringLiteral("termdate"))->after, QStringLiteral("02/15/2026"));
            QCOMPARE(before.field(QStringLiteral("termreason"))->after, QStringLiteral("Non-payment"));
        } else {
            QCOMPARE(before.field(QStringLiteral("termreason"))->after, QString());
        }

        // The write; the comparison below is then made against what was stored.
        updateHostPolicy(q, row, policy, User, Client);
        const PolicyChanges after = PolicyChanges::forUpdate(q, row, readPolicy(c, policy), User);
        QCOMPARE(after.changedCount(), 0);
        QCOMPARE(after.fields().size(), before.fields().size());
        // Index-wise comparison relies on forUpdate listing the same columns in the same order
        // both times.
        for (int i = 0; i < after.fields().size(); ++i)
            QCOMPARE(after.fields()[i].before, before.fields()[i].after);
    }

    // A new policy lists every column the insert writes; the row it inserts
    // reads back as listed.
    void newPolicyListsWhatIsWritten()
    {
        TestDatabase db;
        Connection &c = db.connection();
        addAgency(c);
        Txn t;
        t.id = 11;
        t.policy = QStringLiteral("HX200");
        t.masked = QStringLiteral("HX-200");
        t.premium = QVariant();
        addTransaction(c, t);
        const TransactionRow row = readTransaction(c, 11);

        Query q(c);
        const PolicyChanges planned = PolicyChanges::forNewPolicy(q, row, Client, User);
        QVERIFY(planned.found() && planned.newPolicy());
        QStringList columns;
        for (const PolicyChange &field : planned.fields()) {
            columns << field.column;
            // A new policy has no stored row, so every before value is empty.
            QVERIFY(field.before.isEmpty());
        }
        QCOMPARE(columns, (QStringList{"entryid", "entrydate", "changeid", "changedate", "active", "groupid", "premium",
                                       "policyno", "naic", "al3id", "al3company", "al3line", "company", "periodstart",
                                       "periodend", "type", "termdate", "termreason"}));
        QCOMPARE(planned.field(QStringLiteral("groupid"))->after, QStringLiteral("Smith, John"));
        QCOMPARE(planned.field(QStringLiteral("entryid"))->after, QStringLiteral("Pat Agent"));
        QCOMPARE(planned.field(QStringLiteral("company"))->after, QStringLiteral("Acme <Mutual>"));
        QCOMPARE(planned.field(QStringLiteral("type"))->after, QStringLiteral("HO"));
        QCOMPARE(planned.field(QStringLiteral("policyno"))->after, QStringLiteral("HX-200"));
        // t.premium is null here, yet the planned premium is "0".
        QCOMPARE(planned.field(QStringLiteral("premium"))->after, QStringLiteral("0")); // a new policy always gets one
        // Blank values are the unchanged ones, collapsed in the dialog.
        QCOMPARE(planned.unchangedCount(), 2);
        QVERIFY(!planned.field(QStringLiteral("termdate"))->changed);
        QVERIFY(!planned.field(QStringLiteral("termreason"))->changed);

        insertHostPolicy(q, row, Client, User);
        const int policy = c.scalar(QStringLiteral("select max(id) from cpolicy")).toInt();
        const QSqlRecord stored = readPolicy(c, policy);
        // Comparing the inserted row against the same transaction must find nothing left to
        // change, and each stored value must read as planned.
        const PolicyChanges again = PolicyChanges::forUpdate(q, row, stored, User);
        QCOMPARE(again.changedCount(), 0);
        for (const PolicyChange &field : again.fields())
            QCOMPARE(field.before, planned.field(field.column)->after);
        // Without a known user the "by" fields are left out.
        QVERIFY(!PolicyChanges::forNewPolicy(q, row, Client, -1).field(QStringLiteral("entryid")));
    }

    void readFindsBothSides()
    {
        TestDatabase db;
        Connection &c = db.connection();
        addAgency(c);
        const int policy = addKeptPolicy(c);
        Txn t;
        t.id = 10;
        t.policy = QStringLiteral("HX100");
        t.premium = 600.0;
        addTransaction(c, t);
        // With false, the third argument is a policy id; with true it is a client id, so Client is
        // passed.
        QCOMPARE(changedColumns(PolicyChanges::read(c, 10, policy, false, User)), QStringList{"premium"});
        QVERIFY(PolicyChanges::read(c, 10, Client, true, User).newPolicy());
        QVERIFY(!PolicyChanges::read(c, 10, 9999, false, User).found());
        QVERIFY(!PolicyChanges::read(c, 10, 9999, true, User).found());
        QVERIFY(!PolicyChanges::read(c, 99, policy, false, User).found());
    }
};

QTEST_MAIN(TestPolicyChanges)
#include "tst_db_policychanges.moc"
