/*
 * Tests the assignment engine on a test database. It covers which unassigned transactions a user
 * sees under directory and carrier rights, how a host policy is found from a policy number or
 * masked number, and how updating, inserting and the automatic pass write cpolicy rows and mark
 * transactions assigned. Each test builds rows with the fixture helpers, makes one engine call and
 * reads the tables back with SQL. candidateRow turns a stored transaction into the TransactionRow
 * that the writers take, and RecordingProgress captures what the automatic pass reports.
 */
#include "AssignFixture.h"
#include "RecordingPrompt.h"
#include "TestDatabase.h"
#include "assign/AssignmentEngine.h"
#include "base/ProgressSink.h"
#include "store/Query.h"

#include <QtTest>

using namespace al3;
using namespace al3::test;

namespace {

// Shorthand for reading a single value from a query.
QVariant Value(Connection &c, const QString &sql)
{
    return c.scalar(sql);
}

// Opens the unassigned list for user 0 with both rights switches off and scans it for the id. A
// transaction that the list leaves out, for example one already assigned or not current, makes it
// throw.
TransactionRow candidateRow(Connection &c, int transactionId)
{
    Query q(c);
    openUnassignedTransactions(q, 0, false, false);
    for (; !q.eof(); q.next())
        if (q.integer(QStringLiteral("transaction_id")) == transactionId)
            return TransactionRow::fromRecord(q.record());
    throw std::runtime_error("no such candidate");
}

// A ProgressSink with no widgets that records every range and label set, so a test can compare the
// calls the engine made.
class RecordingProgress : public ProgressSink {
public:
    void setRange(int minimum, int maximum) override
    {
        ranges << QPair<int, int>(minimum, maximum);
        // Each new range starts the position again at 0.
        position_ = 0;
    }
    void setPosition(int position) override { position_ = position; }
    void setLabel(const QString &text) override { labels << text; }
    int position() const override { return position_; }

    QList<QPair<int, int>> ranges;
    QStringList labels;

private:
    int position_ = 0;
};

} // namespace

class TestAssignmentEngine : public QObject {
    Q_OBJECT
private slots:
    void init() { AL3_REQUIRE_ENGINE(); }

    // Each row gives the two rights switches and the transaction ids that user 7 should see, in
    // the order returned.
    void candidatesHonourRights_data()
    {
        QTest::addColumn<bool>("directories");
        QTest::addColumn<bool>("carriers");
        QTest::addColumn<QList<int>>("expected");
        // With both switches off, every current, unassigned transaction on a known carrier is
        // listed, whatever its path or message address.
        QTest::newRow("no rights in use") << false << false << QList<int>{1, 2, 3};
        // User 7 has path 1, which gives transaction 1. Transaction 3's path -1 is also shown
        // under directory rights, while transaction 2 on path 2 is not.
        QTest::newRow("directory rights: own path and hand-added files") << true << false << QList<int>{1, 3};
        // Umbrella 10 carries message address MSGA, so only transaction 1 qualifies. Transaction 3
        // is on MSGB.
        QTest::newRow("carrier rights: own umbrella") << false << true << QList<int>{1};
        QTest::newRow("both") << true << true << QList<int>{1};
    }
    void candidatesHonourRights()
    {
        QFETCH(bool, directories);
        QFETCH(bool, carriers);
        QFETCH(QList<int>, expected);
        TestDatabase db;
        Connection &c = db.connection();
        // Only NAIC 11111 gets a carrier row. Transaction 4 uses 99999, and the company name
        // checked below comes from this row.
        addCarrier(c, QStringLiteral("11111"), QStringLiteral("Acme AL3"), QString());
        c.execute(QStringLiteral("insert into carrierumbrellas(id, kav_umbrella_name, message_address) "
                                 "values(10, 'Acme', 'MSGA'), (11, 'Other', 'MSGB')"));
        // In these rows link_type 1 pairs a user with a path id and 0 with an umbrella id. User
        // 8's rights point at the other path and umbrella, so they must not widen user 7's list.
        c.execute(QStringLiteral("insert into al3data\\al3rights(user_id, link_id, link_type) "
                                 "values(7, 1, 1), (7, 10, 0), (8, 2, 1), (8, 11, 0)"));
        // Gives each transaction its own policy number P<id> and keyfield, so only path and
        // message address differ between 1, 2 and 3.
        auto txn = [](int id, const char *key, int path, const char *address) {
            Txn t;
            t.id = id;
            t.policy = QStringLiteral("P%1").arg(id);
            t.keyfield = QLatin1String(key);
            t.pathId = path;
            t.messageAddress = QLatin1String(address);
            return t;
        };
        addTransaction(c, txn(1, "Able, Ann ", 1, "MSGA"));
        addTransaction(c, txn(2, "Baker, Bob ", 2, "MSGB"));
        // Path -1 is the case the directory row calls a hand-added file.
        addTransaction(c, txn(3, "Cole, Cy ", -1, "MSGB"));
        // Transactions 4 to 6 each fall out of the list for one reason: an unknown carrier, not
        // current, or already assigned.
        Txn unknownCarrier = txn(4, "Dane, Di ", 1, "MSGA");
        unknownCarrier.naic = QStringLiteral("99999");
        addTransaction(c, unknownCarrier);
        Txn superseded = txn(5, "Eve, Ed ", 1, "MSGA");
        superseded.current = false;
        addTransaction(c, superseded);
        Txn done = txn(6, "Fox, Flo ", 1, "MSGA");
        done.assigned = true;
        addTransaction(c, done);

        Query q(c);
        // Rights are checked for user 7.
        openUnassignedTransactions(q, 7, directories, carriers);
        QList<int> ids;
        for (; !q.eof(); q.next()) {
            ids << q.integer(QStringLiteral("transaction_id"));
            QCOMPARE(q.text(QStringLiteral("al3_company_name")), QStringLiteral("Acme AL3"));
        }
        QCOMPARE(ids, expected);
        // Counted without rights, also the one whose carrier is unknown.
        QCOMPARE(countUnassignedTransactions(q), 4);
    }

    // The fixture holds policies with trimmed and duplicated al3ids, numbers that contain others,
    // a blank policy and dated and undated period ends. Each row states which policy one number
    // and masked number should find.
    void findHostPolicy_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("masked");
        QTest::addColumn<QString>("expected"); // policyno of the policy found, "-" several by al3id, "" none
        // The stored al3id has spaces around it, so the match has to be made after trimming.
        QTest::newRow("by al3id, trimmed") << "AL3-ONE"
                                           << ""
                                           << "one";
        // Two policies share this al3id. The match reports found but names no single policy or
        // client.
        QTest::newRow("several by al3id") << "AL3-TWICE"
                                          << ""
                                          << "-";
        // Both "old 778899" and "new 778899" contain the number. The 2026 period end beats the
        // 2024 one.
        QTest::newRow("policyno contains the number: latest period end") << "778899"
                                                                         << ""
                                                                         << "new 778899";
        // The number finds nothing, so the masked number is tried and is found inside HO-5544-01.
        QTest::newRow("policyno contains the masked number") << "nothing"
                                                             << "HO-5544"
                                                             << "HO-5544-01";
        QTest::newRow("letter case ignored") << "ho-5544"
                                             << ""
                                             << "HO-5544-01";
        // The underscore matches the digit 4 as a single-character wildcard, so this number still
        // matches HO-5544-01.
        QTest::newRow("like wildcards in the number act as wildcards") << "O-55_4-0"
                                                                       << ""
                                                                       << "HO-5544-01";
        QTest::newRow("number spanning the whole policyno") << "HO-5544-01"
                                                            << ""
                                                            << "HO-5544-01";
        // Policy 56 has a blank policyno and an empty al3id. An empty number must match neither.
        QTest::newRow("blank number: never the blank policy") << ""
                                                              << ""
                                                              << "";
        // No policyno contains 123123, and a masked number of only spaces is not searched, so
        // nothing is found.
        QTest::newRow("blank masked number left out") << "123123"
                                                      << "  "
                                                      << "";
        QTest::newRow("no match") << "424242"
                                  << "XX-1"
                                  << "";
        // Fewer than five letters and digits: never found inside another number.
        QTest::newRow("short number not inside another") << "12"
                                                         << ""
                                                         << "";
        // The number has only four letters and digits once the dashes are left out, so it is still
        // too short to be found inside a policyno.
        QTest::newRow("four significant characters") << "5-5-1-2"
                                                     << ""
                                                     << "";
        // A short number still matches a policyno it equals after trimming, ignoring letter case.
        QTest::newRow("short number equal to a policyno") << " ab12 "
                                                          << ""
                                                          << "AB12";
        // Five letters and digits are enough to be found inside "HO 5512038".
        QTest::newRow("five significant characters") << "55120"
                                                     << ""
                                                     << "HO 5512038";
        // Both policies contain 40506. The 2020 period end wins over the undated one, so a missing
        // period end ranks last.
        QTest::newRow("no period end comes last") << "40506"
                                                  << ""
                                                  << "dated 40506";
    }
    void findHostPolicy()
    {
        QFETCH(QString, number);
        QFETCH(QString, masked);
        QFETCH(QString, expected);
        TestDatabase db;
        Connection &c = db.connection();
        addPolicy(c, 50, QStringLiteral("one"), QStringLiteral("  AL3-ONE  "));
        addPolicy(c, 51, QStringLiteral("twice a"), QStringLiteral("AL3-TWICE"));
        addPolicy(c, 52, QStringLiteral("twice b"), QStringLiteral("AL3-TWICE"));
        addPolicy(c, 53, QStringLiteral("old 778899"), QString(), QDate(2024, 1, 1));
        addPolicy(c, 54, QStringLiteral("new 778899"), QString(), QDate(2026, 1, 1));
        addPolicy(c, 55, QStringLiteral("HO-5544-01"));
        // The blank-policy trap: policyno is spaces and al3id is an empty string, not null.
        addPolicy(c, 56, QStringLiteral("   "), QStringLiteral(""));
        addPolicy(c, 57, QStringLiteral("HO 5512038"));
        addPolicy(c, 58, QStringLiteral("AB12"));
        addPolicy(c, 59, QStringLiteral("dated 40506"), QString(), QDate(2020, 1, 1));
        // QDate() is written as {d ''}, which is the policy with no period end.
        addPolicy(c, 60, QStringLiteral("undated 40506"), QString(), QDate());

        Query q(c);
        const HostPolicyMatch match = al3::findHostPolicy(q, number, masked);
        if (expected.isEmpty()) {
            QVERIFY(!match.found);
            QCOMPARE(match.policyId, -1);
            QCOMPARE(match.clientId, -1);
        } else if (expected == QLatin1String("-")) {
            QVERIFY(match.found);
            QCOMPARE(match.policyId, -1);
            QCOMPARE(match.clientId, -1);
        } else {
            QVERIFY(match.found);
            QCOMPARE(
                Value(c, QStringLiteral("select policyno from cpolicy where id=%1").arg(match.policyId)).toString(),
                expected);
            // The client reported has to be the owner of the policy found, as policyClientId reads
            // it.
            QCOMPARE(match.clientId, policyClientId(q, match.policyId));
        }
        // An id with no policy gives -1.
        QCOMPARE(policyClientId(q, 9999), -1);
    }

    void policySearchFollowsPolicyChanges()
    {
        // The substring search must see inserted, renumbered and deleted policies.
        TestDatabase db;
        Connection &c = db.connection();
        const int id = addPolicy(c, 60, QStringLiteral("ABC-100200"));
        Query q(c);
        QCOMPARE(al3::findHostPolicy(q, QStringLiteral("100200"), QString()).policyId, id);
        c.execute(QStringLiteral("update cpolicy set policyno='XYZ-300400' where id=%1").arg(id));
        QVERIFY(!al3::findHostPolicy(q, QStringLiteral("100200"), QString()).found);
        QCOMPARE(al3::findHostPolicy(q, QStringLiteral("300400"), QString()).policyId, id);
        // Writing the same number again while changing another column must still leave the policy
        // findable by that number.
        c.execute(
            QStringLiteral("update cpolicy set policyno='XYZ-300400', company='Same number' where id=%1").arg(id));
        QCOMPARE(al3::findHostPolicy(q, QStringLiteral("300400"), QString()).policyId, id);
        c.execute(QStringLiteral("delete from cpolicy where id=%1").arg(id));
        QVERIFY(!al3::findHostPolicy(q, QStringLiteral("300400"), QString()).found);
    }

    void carrierNameAndTerminationTypes()
    {
        // The kav company name is used unless it is blank, and the chosen name is returned
        // untrimmed, trailing space included.
        TransactionRow row;
        row.al3CompanyName = QStringLiteral("ACME AL3 ");
        row.kavCompanyName = QStringLiteral("   ");
        QCOMPARE(carrierDisplayName(row), QStringLiteral("ACME AL3 "));
        row.kavCompanyName = QStringLiteral("Acme ");
        QCOMPARE(carrierDisplayName(row), QStringLiteral("Acme "));

        // Only "XLC", exactly three spaces or an empty type terminate. Letter case and length both
        // count, so "xlc", "XLC " and one or two spaces do not.
        for (const char *type : {"XLC", "   ", ""})
            QVERIFY2(isTerminationType(QLatin1String(type)), type);
        for (const char *type : {" ", "  ", "xlc", "XLC ", "RWL"})
            QVERIFY2(!isTerminationType(QLatin1String(type)), type);
    }

    // The policy starts with premium 100. Each row gives the premium expected after the update and
    // whether the policy ends.
    void updateHostPolicy_data()
    {
        QTest::addColumn<QString>("transactionType");
        QTest::addColumn<QVariant>("premium");
        QTest::addColumn<bool>("terminates");
        QTest::addColumn<double>("expectedPremium");
        QTest::newRow("renewal writes the premium") << "RWL" << QVariant(812.5) << false << 812.5;
        // A zero premium is not written: the policy keeps 100.
        QTest::newRow("zero premium keeps the policy's") << "RWL" << QVariant(0) << false << 100.0;
        QTest::newRow("null premium keeps the policy's") << "PCH" << QVariant() << false << 100.0;
        // A terminating transaction leaves the premium alone even when it carries one.
        QTest::newRow("XLC terminates, keeps the premium") << "XLC" << QVariant(812.5) << true << 100.0;
        QTest::newRow("three blanks terminate") << "   " << QVariant(812.5) << true << 100.0;
        QTest::newRow("empty type terminates") << "" << QVariant(812.5) << true << 100.0;
        // Two blanks are not a termination type, so the premium is written as for a renewal.
        QTest::newRow("two blanks do not") << "  " << QVariant(812.5) << false << 812.5;
    }
    void updateHostPolicy()
    {
        QFETCH(QString, transactionType);
        QFETCH(QVariant, premium);
        QFETCH(bool, terminates);
        QFETCH(double, expectedPremium);
        TestDatabase db;
        Connection &c = db.connection();
        addCarrier(c, QStringLiteral("11111"), QStringLiteral("Acme AL3"), QStringLiteral("Acme"));
        // The description has spaces around it; the termreason check below expects it trimmed to
        // "Non-payment".
        addCode(c, QStringLiteral("REACD"), QStringLiteral("NP"), QStringLiteral(" Non-payment "));
        // Company "Kept Co" and type "KEPT" must survive the update unchanged, as checked at the
        // end.
        const int policy = addPolicy(c, 70, QStringLiteral("old number"), QString(), QDate(2025, 1, 1), true,
                                     QStringLiteral("Kept Co"), QStringLiteral("KEPT"), 100);
        Txn t;
        t.id = 1;
        t.policy = QStringLiteral("HO 123");
        // The masked number becomes policyno and the raw number becomes al3id.
        t.masked = QStringLiteral("HO-123-M");
        t.transactionType = transactionType;
        t.premium = premium;
        t.reason = QStringLiteral("NP");
        addTransaction(c, t);
        const TransactionRow row = candidateRow(c, 1);

        Query q(c);
        // Updates policy `policy` as user 9 and assigns the transaction to client 70.
        al3::updateHostPolicy(q, row, policy, 9, 70);
        QSqlQuery check(c.database());
        QVERIFY(check.exec(QStringLiteral("select * from cpolicy where id=%1").arg(policy)) && check.next());
        const QSqlRecord r = check.record();
        QCOMPARE(r.value("premium").toDouble(), expectedPremium);
        QCOMPARE(r.value("active").toBool(), !terminates);
        // A terminated policy's termdate is the transaction's effective date. Otherwise it stays
        // empty.
        QCOMPARE(dateFromVariant(r.value("termdate")), terminates ? QDate(2026, 2, 15) : QDate());
        QCOMPARE(r.value("termreason").toString(), QStringLiteral("Non-payment"));
        QCOMPARE(r.value("policyno").toString(), QStringLiteral("HO-123-M"));
        QCOMPARE(r.value("al3id").toString(), QStringLiteral("HO 123"));
        // al3company receives the transaction's message address, not a company name.
        QCOMPARE(r.value("al3company").toString(), QStringLiteral("MSGA"));
        QCOMPARE(r.value("al3line").toString(), QStringLiteral("HOME"));
        QCOMPARE(r.value("naic").toString(), QStringLiteral("11111"));
        QCOMPARE(r.value("changeid").toInt(), 9);
        QCOMPARE(dateFromVariant(r.value("changedate")), QDate(2026, 3, 2)); // the import day
        QCOMPARE(dateFromVariant(r.value("periodstart")), QDate(2026, 2, 15));
        QCOMPARE(dateFromVariant(r.value("periodend")), QDate(2027, 2, 15));
        QCOMPARE(r.value("company").toString(), QStringLiteral("Kept Co"));
        QCOMPARE(r.value("type").toString(), QStringLiteral("KEPT"));
        QCOMPARE(
            Value(c, QStringLiteral("select assigned_to from al3data\\al3transactions where transaction_id=1")).toInt(),
            70);
        QVERIFY(
            Value(c, QStringLiteral("select assigned from al3data\\al3transactions where transaction_id=1")).toBool());
    }

    void updateHostPolicySpecialCases()
    {
        TestDatabase db;
        Connection &c = db.connection();
        addCarrier(c, QStringLiteral("11111"), QStringLiteral("Acme AL3"), QString());
        const int a = addPolicy(c, 80, QStringLiteral("a"), QStringLiteral("SHARED"));
        const int b = addPolicy(c, 81, QStringLiteral("b"), QStringLiteral("SHARED"));
        const int untouched = addPolicy(c, 82, QStringLiteral("c"), QStringLiteral("OTHER"));
        Txn shared;
        shared.id = 1;
        shared.policy = QStringLiteral("SHARED");
        addTransaction(c, shared);
        Txn blank;
        blank.id = 2;
        blank.policy = QStringLiteral("  ");
        blank.masked = QStringLiteral("MASKED");
        addTransaction(c, blank);

        Query q(c);
        // Policy id -1: every policy carrying the number in al3id; the transaction goes to client -1.
        al3::updateHostPolicy(q, candidateRow(c, 1), -1, 9, -1);
        QCOMPARE(
            Value(c, QStringLiteral("select count(*) from cpolicy where changeid=9 and id in (%1, %2)").arg(a).arg(b))
                .toInt(),
            2);
        // The policy whose al3id is OTHER is not changed by the -1 update.
        QCOMPARE(Value(c, QStringLiteral("select changeid from cpolicy where id=%1").arg(untouched)).toInt(), 0);
        QCOMPARE(
            Value(c, QStringLiteral("select assigned_to from al3data\\al3transactions where transaction_id=1")).toInt(),
            -1);

        // No policy number: nothing written, the transaction waits.
        al3::updateHostPolicy(q, candidateRow(c, 2), untouched, 9, 82);
        // The masked number "MASKED" was not written, because the raw policy number is blank.
        QCOMPARE(Value(c, QStringLiteral("select policyno from cpolicy where id=%1").arg(untouched)).toString(),
                 QStringLiteral("c"));
        QVERIFY(
            !Value(c, QStringLiteral("select assigned from al3data\\al3transactions where transaction_id=2")).toBool());
    }

    // Each row gives the line code and the policy type that the inserted policy should get from
    // the LOBCD translation.
    void insertHostPolicy_data()
    {
        QTest::addColumn<QString>("transactionType");
        QTest::addColumn<QVariant>("premium");
        QTest::addColumn<QString>("lob");
        QTest::addColumn<QString>("expectedType");
        QTest::newRow("translated line") << "NBS" << QVariant(99.99) << "HOME"
                                         << "Homeowners";
        // AUTOP's kav_code is only spaces, so the raw line code is kept.
        QTest::newRow("blank translation keeps the code") << "NBS" << QVariant(99.99) << "AUTOP"
                                                          << "AUTOP";
        QTest::newRow("no code row keeps the code") << "NBS" << QVariant(99.99) << "BOAT"
                                                    << "BOAT";
        // Unlike an update, an insert writes the premium even for a termination.
        QTest::newRow("termination still writes the premium") << "XLC" << QVariant(99.99) << "HOME"
                                                              << "Homeowners";
        // A zero premium is written on insert, whereas an update keeps the old one.
        QTest::newRow("zero premium written") << "NBS" << QVariant(0) << "HOME"
                                              << "Homeowners";
    }
    void insertHostPolicy()
    {
        QFETCH(QString, transactionType);
        QFETCH(QVariant, premium);
        QFETCH(QString, lob);
        QFETCH(QString, expectedType);
        TestDatabase db;
        Connection &c = db.connection();
        // The kav name is blank, so the company written is the AL3 name.
        addCarrier(c, QStringLiteral("11111"), QStringLiteral("Acme AL3"), QStringLiteral("  "));
        // The kav_code has spaces around it; the type check expects "Homeowners" trimmed.
        addCode(c, QStringLiteral("LOBCD"), QStringLiteral("HOME"), QStringLiteral("Homeowners"),
                QStringLiteral(" Homeowners "));
        addCode(c, QStringLiteral("LOBCD"), QStringLiteral("AUTOP"), QStringLiteral("Auto"), QStringLiteral("  "));
        Txn t;
        t.id = 1;
        // The apostrophe checks that the number survives quoting on its way into cpolicy.
        t.policy = QStringLiteral("O'NEIL-1");
        t.transactionType = transactionType;
        t.premium = premium;
        t.lob = lob;
        addTransaction(c, t);

        Query q(c);
        // Inserts the policy for client 90 as user 4. That user becomes both entryid and changeid,
        // and entrydate is the import day.
        al3::insertHostPolicy(q, candidateRow(c, 1), 90, 4);
        QSqlQuery check(c.database());
        QVERIFY(check.exec(QStringLiteral("select * from cpolicy where groupid=90")) && check.next());
        const QSqlRecord r = check.record();
        const bool terminates = transactionType == QLatin1String("XLC");
        QCOMPARE(r.value("premium").toDouble(), premium.toDouble());
        QCOMPARE(r.value("type").toString(), expectedType);
        QCOMPARE(r.value("company").toString(), QStringLiteral("Acme AL3"));
        QCOMPARE(r.value("policyno").toString(), QStringLiteral("O'NEIL-1"));
        QCOMPARE(r.value("al3id").toString(), QStringLiteral("O'NEIL-1"));
        QCOMPARE(r.value("active").toBool(), !terminates);
        QCOMPARE(dateFromVariant(r.value("termdate")), terminates ? QDate(2026, 2, 15) : QDate());
        QCOMPARE(r.value("entryid").toInt(), 4);
        QCOMPARE(r.value("changeid").toInt(), 4);
        QCOMPARE(dateFromVariant(r.value("entrydate")), QDate(2026, 3, 2));
        QCOMPARE(
            Value(c, QStringLiteral("select assigned_to from al3data\\al3transactions where transaction_id=1")).toInt(),
            90);
    }

    void autoUpdateAssignsKnownPolicies()
    {
        TestDatabase db;
        Connection &c = db.connection();
        addCarrier(c, QStringLiteral("11111"), QStringLiteral("Acme AL3"), QString());
        // Client 100's address matches the 9BIS record of transaction 1, so its assignment is not
        // flagged.
        addClient(c, 100, QStringLiteral("Known, Kim"), QStringLiteral("1 MAIN ST"), QString(),
                  QStringLiteral("SPRINGFIELD"), QStringLiteral("IL"), QStringLiteral("62701"));
        // Client 101 is on 9 OLD RD, but transaction 2 reports 2 NEW AVE, so that assignment is
        // flagged as a move.
        addClient(c, 101, QStringLiteral("Moved, Max"), QStringLiteral("9 OLD RD"), QString(),
                  QStringLiteral("SPRINGFIELD"), QStringLiteral("IL"), QStringLiteral("62701"));
        const int known = addPolicy(c, 100, QStringLiteral("K-1"), QStringLiteral("KNOWN1"));
        const int byNumber = addPolicy(c, 101, QStringLiteral("HO 55-66-77 X"));
        addPolicy(c, 102, QStringLiteral("t1"), QStringLiteral("TWICE"));
        addPolicy(c, 103, QStringLiteral("t2"), QStringLiteral("TWICE"));
        addPolicy(c, 104, QString()); // blank policyno must not attract the blank number

        auto txn = [&](int id, const QString &policy, const QString &masked, int importBy) {
            Txn t;
            t.id = id;
            t.policy = policy;
            t.masked = masked;
            t.importBy = importBy;
            t.keyfield = QStringLiteral("Key %1").arg(id);
            addTransaction(c, t);
        };
        txn(1, QStringLiteral("KNOWN1"), QString(), 5);
        txn(2, QStringLiteral("556677"), QStringLiteral("55-66-77"), 6);
        txn(3, QStringLiteral("TWICE"), QString(), 7);
        txn(4, QStringLiteral("UNKNOWN"), QString(), 8);
        // Transaction 5 has no policy number and transaction 4 matches no policy, so both stay
        // unassigned.
        txn(5, QString(), QString(), 8);
        addGroup(c, 1, 1,
                 addressRecord(QStringLiteral("1 MAIN ST"), QString(), QStringLiteral("SPRINGFIELD"),
                               QStringLiteral("IL"), QStringLiteral("62701")));
        addGroup(c, 2, 2,
                 addressRecord(QStringLiteral("2 NEW AVE"), QString(), QStringLiteral("SPRINGFIELD"),
                               QStringLiteral("IL"), QStringLiteral("62701")));

        RecordingProgress progress;
        const AutoUpdateResult result = autoUpdateKnownPolicies(c, progress, 1, false, false);
        // All five unassigned transactions are candidates. Three of them are assigned.
        QCOMPARE(result.candidates, 5);
        QCOMPARE(result.assigned.size(), 3);
        // Five candidates give the range 0..4, and the position ends at 5, one past the last
        // index.
        QCOMPARE(progress.ranges, (QList<QPair<int, int>>{{0, 4}}));
        QCOMPARE(progress.position(), 5);
        // The label is set to "assigning..." before the run and cleared with an empty string after
        // it.
        QCOMPARE(progress.labels, (QStringList{QStringLiteral("assigning..."), QString()}));

        QSqlQuery t(c.database());
        QVERIFY(t.exec(c.translate(QStringLiteral("select transaction_id, assigned, assigned_to, sync_flag from "
                                                  "al3data\\al3transactions order by transaction_id"))));
        const QList<std::tuple<bool, int, bool>> expected = {
            {true, 100, false}, // same address, no flag
            {true, 101, true},  // found by policy number; moved, flagged
            {true, -1, false},  // several policies: all written, no flag
            {false, 0, false},  {false, 0, false},
        };
        for (const auto &[assigned, client, flagged] : expected) {
            QVERIFY(t.next());
            QCOMPARE(t.value(1).toBool(), assigned);
            QCOMPARE(t.value(2).toInt(), client);
            QCOMPARE(t.value(3).toBool(), flagged);
        }
        // The changer is the importing user.
        QCOMPARE(Value(c, QStringLiteral("select changeid from cpolicy where id=%1").arg(known)).toInt(), 5);
        // The policy found through its policy number takes the transaction's raw number as its
        // al3id.
        QCOMPARE(Value(c, QStringLiteral("select al3id from cpolicy where id=%1").arg(byNumber)).toString(),
                 QStringLiteral("556677"));
        // Both TWICE policies are written, with importing user 7 as changer.
        QCOMPARE(Value(c, QStringLiteral("select count(*) from cpolicy where changeid=7")).toInt(), 2);
        // The blank-policyno policy keeps a null al3id, so no blank number was written to it.
        QCOMPARE(Value(c, QStringLiteral("select count(*) from cpolicy where groupid=104 and al3id is null")).toInt(),
                 1);
        Query q(c);
        // Transactions 4 and 5 remain unassigned.
        QCOMPARE(countUnassignedTransactions(q), 2);
    }
};

QTEST_GUILESS_MAIN(TestAssignmentEngine)
#include "tst_db_assignmentengine.moc"
