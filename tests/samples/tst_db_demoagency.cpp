/*
 * Fills one test database with the demo agency and checks that its carriers, policies, clients,
 * codes and users agree with each other and with the sample download writer. initTestCase loads
 * the AL3 dictionary and then runs DemoAgency::fill. The database is kept for all test functions,
 * which only read it. The counts that fill returns are compared with the rows actually found. The
 * last test checks that sample downloads built from the agency's known policies reuse those
 * policies.
 */
#include "RecordingPrompt.h"
#include "TestDatabase.h"

#include "import/PolicyNumbers.h"
#include "samples/DemoAgency.h"
#include "samples/SampleDownloadWriter.h"
#include "store/DictionaryLoader.h"
#include "store/Query.h"
#include "store/SqlLiterals.h"

#include <QSet>
#include <QTest>

using namespace al3;

namespace {

// Takes the single value of a one-value query as an int.
int count(Connection &c, const QString &sql)
{
    return c.scalar(sql).toInt();
}

// Collects the first column of every row, trimmed, so padded values compare equal to the code
// lists they are checked against.
QSet<QString> column(Connection &c, const QString &sql)
{
    Query q(c);
    q.open(sql);
    QSet<QString> values;
    for (; !q.eof(); q.next())
        values << q.value(q.record().fieldName(0)).toString().trimmed();
    return values;
}

} // namespace

class TestDemoAgency : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void carriersMatchTheSampleDownloads();
    void policiesFollowTheCarrierMasks();
    void rowsHangTogether();
    void sampleDownloadsReuseTheAgencysPolicies();

private:
    // Created once in initTestCase and shared by every test, so no test may change the data.
    std::unique_ptr<test::TestDatabase> db_;
    DemoAgency::Counts counts_;
};

void TestDemoAgency::initTestCase()
{
    AL3_REQUIRE_ENGINE();
    db_ = std::make_unique<test::TestDatabase>();
    DictionaryLoader dictionary;
    QVERIFY(dictionary.readFolder(QStringLiteral(AL3_SOURCE_DIR "/resources/dictionary")));
    dictionary.load(db_->connection());
    test::RecordingPrompt prompt;
    counts_ = DemoAgency::fill(db_->connection(), prompt);
    // fill must finish without raising any prompt, since the recording prompt would hold any
    // question it asked.
    QVERIFY(prompt.all().isEmpty());
}

void TestDemoAgency::carriersMatchTheSampleDownloads()
{
    Connection &c = db_->connection();
    // The agency uses the carriers the sample writer lists for the same count, so downloads and
    // agency share NAIC codes.
    const QList<SampleCarrier> carriers = SampleDownloadWriter::standardCarriers(DemoAgency::CarrierCount);
    QCOMPARE(counts_.carriers, int(carriers.size()));
    QCOMPARE(count(c, QStringLiteral("select count(*) from naiccodes")), int(carriers.size()));
    for (const SampleCarrier &s : carriers) {
        Query q(c);
        // The join through umbrella_id also requires every carrier to have an umbrella row.
        q.open(QStringLiteral("select n.*, u.message_address from naiccodes n join carrierumbrellas u on "
                              "u.id = n.umbrella_id where n.naic_code = %1")
                   .arg(quoteSql(s.naic)));
        QVERIFY2(!q.eof(), qPrintable(s.naic));
        QCOMPARE(q.text("al3_company_name"), s.name);
        QCOMPARE(q.text("policy_mask"), s.policyMask);
        QCOMPARE(q.text("base_policy_mask"), s.basePolicyMask);
        QCOMPARE(q.integer("remove_last"), s.removeLast);
        QCOMPARE(q.text("message_address"), s.messageAddress);
    }
    // One umbrella per message address: carriers sharing an address share it.
    QCOMPARE(count(c, QStringLiteral("select count(*) from carrierumbrellas")),
             count(c, QStringLiteral("select count(distinct message_address) from carrierumbrellas")));
    // Fewer umbrellas than carriers means at least two carriers share a message address.
    QVERIFY(count(c, QStringLiteral("select count(*) from carrierumbrellas")) < counts_.carriers);
    // The masks exercise a skip, blanks, dashes and a remove-last count.
    QVERIFY(count(c, QStringLiteral("select count(*) from naiccodes where base_policy_mask like '%X%'")) > 0);
    QVERIFY(count(c, QStringLiteral("select count(*) from naiccodes where policy_mask like '%S%'")) > 0);
    QVERIFY(count(c, QStringLiteral("select count(*) from naiccodes where remove_last > 0")) > 0);
}

void TestDemoAgency::policiesFollowTheCarrierMasks()
{
    Connection &c = db_->connection();
    const QList<DemoPolicy> policies = DemoAgency::policies();
    QCOMPARE(counts_.policies, int(policies.size()));
    int linked = 0;
    int handTyped = 0;
    for (const DemoPolicy &p : policies) {
        Query carrier(c);
        carrier.open(QStringLiteral("select * from naiccodes where naic_code = %1").arg(quoteSql(p.naic)));
        QVERIFY2(!carrier.eof(), qPrintable(p.naic));
        const int removeLast = carrier.integer("remove_last");
        // For ordinary policies, the policy_mask form of the number must equal the stored
        // policyno.
        const QString masked = applyPolicyMask(p.policyNumber, carrier.text("policy_mask"), removeLast);
        if (p.handTyped) {
            // Neither form the downloads bring is part of it: only a person can link it.
            ++handTyped;
            QVERIFY(p.al3id.isEmpty());
            // The hand-typed policy contains neither masked form, so no download number can find
            // it.
            QVERIFY2(!p.policyno.contains(masked), qPrintable(p.policyno));
            QVERIFY2(
                !p.policyno.contains(applyPolicyMask(p.policyNumber, carrier.text("base_policy_mask"), removeLast)),
                qPrintable(p.policyno));
        } else {
            QCOMPARE(masked, p.policyno);
        }
        // A linked policy's al3id is the base_policy_mask form of the same number.
        if (!p.al3id.isEmpty()) {
            ++linked;
            QCOMPARE(applyPolicyMask(p.policyNumber, carrier.text("base_policy_mask"), removeLast), p.al3id);
        }
        Query policy(c);
        policy.open(QStringLiteral("select * from cpolicy where policyno = %1").arg(quoteSql(p.policyno)));
        QVERIFY2(!policy.eof(), qPrintable(p.policyno));
        QCOMPARE(policy.text("naic"), p.naic);
        QCOMPARE(policy.text("al3id"), p.al3id);
        // An empty al3id is stored as null, not as an empty string.
        QCOMPARE(policy.isNull("al3id"), p.al3id.isEmpty());
        QCOMPARE(policy.logical("active"), p.active);
        // Active policies have no termination date, and inactive ones have one.
        QCOMPARE(policy.isNull("termdate"), p.active);
        QCOMPARE(policy.number("premium"), p.premium);
        QVERIFY(policy.date("periodend") > policy.date("periodstart"));
    }
    // Some policies are linked and some are not, and exactly one is hand-typed.
    QVERIFY(linked > 0 && linked < policies.size());
    QCOMPARE(handTyped, 1);
}

void TestDemoAgency::rowsHangTogether()
{
    Connection &c = db_->connection();
    QCOMPARE(count(c, QStringLiteral("select count(*) from cinfo")), counts_.clients);
    // Client numbers come from the counter, and each client is its own group.
    QCOMPARE(count(c, QStringLiteral("select id from data")), counts_.clients);
    // Every client is its own group, and ids start at 1.
    QCOMPARE(count(c, QStringLiteral("select count(*) from cinfo where groupid <> id or id < 1")), 0);
    // Every policy belongs to an existing client, and the next check requires every client to have
    // at least one policy.
    QCOMPARE(count(c, QStringLiteral("select count(*) from cpolicy where groupid not in (select id from cinfo)")), 0);
    QCOMPARE(count(c, QStringLiteral("select count(*) from cinfo where id not in (select groupid from cpolicy)")), 0);
    // Both values of line occur among clients.
    QVERIFY(count(c, QStringLiteral("select count(*) from cinfo where line = true")) > 0);
    QVERIFY(count(c, QStringLiteral("select count(*) from cinfo where line = false")) > 0);

    // Host names and codes point at the host code lists.
    const QSet<QString> agents = column(c, QStringLiteral("select code from codes where groupid = 2"));
    const QSet<QString> types = column(c, QStringLiteral("select code from codes where groupid = 3"));
    const QSet<QString> carriers = column(c, QStringLiteral("select code from codes where groupid = 4"));
    QVERIFY(column(c, QStringLiteral("select agentcode from cinfo")).subtract(agents).isEmpty());
    QVERIFY(column(c, QStringLiteral("select \"type\" from cpolicy")).subtract(types).isEmpty());
    QVERIFY(column(c, QStringLiteral("select kav_company_name from naiccodes where kav_company_name <> ''"))
                .subtract(carriers)
                .isEmpty());
    // LOBCD entries of the dictionary table that carry a host code must point at policy types, and
    // more than five entries of that table carry a host code.
    QVERIFY(column(c, QStringLiteral("select kav_code from al3data\\ddt where al3referenceid = 'LOBCD' and "
                                     "kav_code <> ''"))
                .subtract(types)
                .isEmpty());
    QVERIFY(count(c, QStringLiteral("select count(*) from al3data\\ddt where kav_code <> ''")) > 5);
    // A carrier without a display name shows its AL3 name on its policies.
    QCOMPARE(count(c, QStringLiteral("select count(*) from cpolicy p join naiccodes n on n.naic_code = p.naic where "
                                     "p.company <> (case when n.kav_company_name = '' then n.al3_company_name else "
                                     "n.kav_company_name end)")),
             0);
    // At least one carrier has no display name, so the fallback in the query above is exercised.
    QVERIFY(count(c, QStringLiteral("select count(*) from naiccodes where kav_company_name = ''")) > 0);
    // Linked policies carry the message address their carrier sends from.
    QCOMPARE(count(c, QStringLiteral("select count(*) from cpolicy p join naiccodes n on n.naic_code = p.naic join "
                                     "carrierumbrellas u on u.id = n.umbrella_id where p.al3id is not null and "
                                     "p.al3company <> u.message_address")),
             0);

    // Users log in by name and password.
    QCOMPARE(count(c, QStringLiteral("select count(*) from users")), counts_.users);
    // Exactly one user matches the demo login and password.
    QCOMPARE(count(c, QStringLiteral("select id from users where loginname = 'DHOLT' and password = 'DEMO'")), 1);
    // Every client's userid names an existing user.
    QCOMPARE(count(c, QStringLiteral("select count(*) from cinfo where userid not in (select id from users)")), 0);
}

void TestDemoAgency::sampleDownloadsReuseTheAgencysPolicies()
{
    SampleDownloadOptions options;
    options.transactions = 40;
    options.carriers = DemoAgency::CarrierCount;
    // With the percent at 50, the 40 transactions can be expected to include reused policies,
    // which the final check requires.
    options.knownPolicies = DemoAgency::knownPolicies();
    options.knownPolicyPercent = 50;
    const SampleDownloadWriter writer(options);
    // Known policies need no carriers beyond the agency's own.
    QCOMPARE(writer.carriers().size(), qsizetype(DemoAgency::CarrierCount));
    QSet<QString> demoNumbers;
    for (const DemoPolicy &p : DemoAgency::policies())
        demoNumbers << p.naic + QLatin1Char('/') + p.policyNumber;
    int reused = 0;
    for (const SampleTransaction &t : writer.transactions())
        if (t.knownPolicy) {
            ++reused;
            QVERIFY(demoNumbers.contains(t.naic + QLatin1Char('/') + t.policyNumber));
        }
    // At least one transaction must reuse a policy, or the loop above would have checked nothing.
    QVERIFY(reused > 0);
}

QTEST_GUILESS_MAIN(TestDemoAgency)
#include "tst_db_demoagency.moc"
