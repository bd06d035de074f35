/*
 * Tests applyCarrierSettings, which saves a carrier's display settings and re-formats that
 * carrier's stored transactions and policies. It also tests how that interacts with an
 * ImportWriter batch prepared under the old masks. The helpers seed transactions and cpolicy rows.
 * They flatten query results into space-separated "a|b" pairs, so each check compares one whole
 * string. RecordingProgress keeps what the re-format reports. The tests cover a full rewrite, a
 * carrier locked by another connection, and an import written after another connection
 * re-formatted.
 */
#include "RecordingPrompt.h"
#include "TestDatabase.h"

#include "base/ProgressSink.h"
#include "import/CarrierSettingsApply.h"
#include "import/ImportWriter.h"
#include "import/PolicyNumbers.h"
#include "store/Connection.h"
#include "store/Query.h"
#include "store/RecordLocks.h"
#include "store/SqlLiterals.h"

#include <QTest>

using namespace al3;

namespace {

// raw is the number as received. number is written into both policy_number and
// policy_number_masked.
struct Stored {
    int id;
    QString naic;
    QString raw;
    QString number; // policy_number before the re-format
    bool current;
};

void insert(Connection &c, const Stored &s)
{
    // Every row gets the same transaction date, 05/01/2024.
    c.execute(QStringLiteral("insert into al3data\\al3transactions (transaction_id, naic, policy_number, "
                             "policy_number_masked, policy_number_raw, \"current\", assigned, active, "
                             "transaction_date) values (%1, %2, %3, %3, %4, %5, false, true, {d '05/01/2024'})")
                  .arg(s.id)
                  .arg(quoteSql(s.naic), quoteSql(s.number), quoteSql(s.raw),
                       s.current ? QStringLiteral("true") : QStringLiteral("false")));
}

// The policy is always filed under carrier 11111 with company 'Old'. Its policyno and al3id both
// start as the given number.
void policy(Connection &c, int id, const QString &al3id)
{
    c.execute(QStringLiteral("insert into cpolicy (id, naic, policyno, al3id, company) values (%1, '11111', %2, %2, "
                             "'Old')")
                  .arg(id)
                  .arg(quoteSql(al3id)));
}

// The query must alias its two columns as a and b. Each row becomes trimmed "a|b", so a blank
// number shows as a bare "|".
QString numbers(Connection &c, const QString &sql)
{
    Query q(c);
    QStringList rows;
    for (q.open(sql); !q.eof(); q.next())
        rows << q.text(QStringLiteral("a")).trimmed() + QLatin1Char('|') + q.text(QStringLiteral("b")).trimmed();
    return rows.join(QLatin1Char(' '));
}

QString transactions(Connection &c)
{
    return numbers(c, QStringLiteral("select policy_number as a, policy_number_masked as b from "
                                     "al3data\\al3transactions order by transaction_id"));
}

QString policies(Connection &c)
{
    return numbers(c, QStringLiteral("select al3id as a, policyno as b from cpolicy order by id"));
}

// setRange keeps only the maximum and resets the position to 0. steps counts every setPosition
// call.
class RecordingProgress : public ProgressSink {
public:
    void setRange(int, int maximum) override
    {
        maximum_ = maximum;
        position_ = 0;
    }
    void setPosition(int position) override
    {
        position_ = position;
        ++steps;
    }
    void setLabel(const QString &) override {}
    int position() const override { return position_; }
    int maximum_ = 0;
    int position_ = 0;
    int steps = 0;
};

// Drops the first two characters of the number.
const CompanyCodes::DisplaySettings NewFormat{QStringLiteral("New Co"), QStringLiteral("XX###-####"),
                                              QStringLiteral("XX#######"), 0};

} // namespace

class TestReformat : public QObject {
    Q_OBJECT
private slots:
    void init() { AL3_REQUIRE_ENGINE(); }

    void reformatRewritesTheCarriersNumbers()
    {
        test::TestDatabase db;
        Connection &c = db.connection();
        // The carrier starts with empty masks.
        c.execute(QStringLiteral("insert into naiccodes (naic_code, al3_company_name, policy_mask, base_policy_mask, "
                                 "remove_last) values ('11111', 'One', '', '', 0)"));
        insert(c, {1, "11111", "AB-1234567", "AB1234567", true}); // policy 1 assigned from it
        insert(c, {2, "11111", "CD-7654321", "CD7654321", false});
        insert(c, {3, "11111", "", "", true});                    // a blank number names no policy
        insert(c, {4, "22222", "EF-1111111", "EF1111111", true}); // another carrier
        insert(c, {5, "11111", "ZZ-7777777", "1234567", true});   // its old number is policy 1's new one
        policy(c, 1, "AB1234567");
        policy(c, 2, "");
        policy(c, 3, "1234567");
        RecordingProgress progress;
        // report.saved lists the carrier codes whose settings were stored.
        const auto report = applyCarrierSettings(c, {QStringLiteral("11111")}, NewFormat, true, progress);
        QCOMPARE(report.saved, QStringList{"11111"});
        // Trace of transaction 1: AB-1234567 loses its dash, and XX skips AB, giving 1234567 and
        // 123-4567. Transaction 3 stays blank, carrier 22222 is untouched, and ZZ-7777777 becomes
        // 7777777.
        QCOMPARE(transactions(c), QStringLiteral("1234567|123-4567 7654321|765-4321 | EF1111111|EF1111111 "
                                                 "7777777|777-7777"));
        // Policies are found by the numbers before the rewrite: policy 1 is
        // not rewritten again through transaction 5, whose old number is its new one.
        QCOMPARE(policies(c), QStringLiteral("1234567|123-4567 | 7777777|777-7777"));
        // All three policies take the new carrier name, including policy 2 with its blank number.
        QCOMPARE(c.scalar(QStringLiteral("select count(*) from cpolicy where company = 'New Co'")).toInt(), 3);
        // The range is 4, which is the four carrier 11111 transactions (ids 1, 2, 3 and 5).
        QCOMPARE(progress.maximum_, 4);
        QCOMPARE(progress.position_, 4);
        // Current flags stay where they were.
        QCOMPARE(
            c.scalar(QStringLiteral("select count(*) from al3data\\al3transactions where \"current\"=true")).toInt(),
            4);
        if (c.engine() == Engine::Sqlite) {
            // The log is copied back by a connection of its own; this one
            // checkpoints by itself again afterwards.
            QCOMPARE(c.scalar(QStringLiteral("pragma wal_autocheckpoint")).toInt(), 8192);
        }
    }

    void aCarrierThatCannotBeSavedIsNotReformatted()
    {
        test::TestDatabase db;
        Connection &c = db.connection();
        // Neither carrier has masks stored.
        c.execute(QStringLiteral("insert into naiccodes (naic_code, al3_company_name) values ('11111', 'One'), "
                                 "('22222', 'Two')"));
        insert(c, {1, "11111", "AB-1234567", "AB1234567", false});
        insert(c, {2, "22222", "CD-7654321", "CD7654321", false});
        auto other = db.openAnother();
        // A second connection holds carrier 11111's naiccodes record, so this connection cannot
        // save that carrier.
        QCOMPARE(other->locks().tryLock(QStringLiteral("naiccodes"), QStringLiteral("11111")), LockResult::Acquired);
        NullProgress progress;
        // 33333 has no naiccodes row, so it is expected under missing.
        const auto report = applyCarrierSettings(
            c, {QStringLiteral("11111"), QStringLiteral("22222"), QStringLiteral("33333")}, NewFormat, true, progress);
        QCOMPARE(report.saved, QStringList{"22222"});
        QCOMPARE(report.locked, QStringList{"11111"});
        QCOMPARE(report.missing, QStringList{"33333"});
        QVERIFY(report.problems().contains(QStringLiteral("11111")));
        // Carrier 11111's row keeps its old number. Carrier 22222's CD-7654321 is re-formatted to
        // 7654321 and 765-4321.
        QCOMPARE(transactions(c), QStringLiteral("AB1234567|AB1234567 7654321|765-4321"));
        // The locked carrier's mask was not written either.
        QCOMPARE(c.scalar(QStringLiteral("select policy_mask from naiccodes where naic_code = '11111'")).toString(),
                 QString());
    }

    // An import that read the carrier's masks before a re-format and stores
    // its rows after it stores them in the new format.
    void anImportAfterAReformatUsesTheNewMasks()
    {
        test::TestDatabase db;
        Connection &c = db.connection();
        // Carrier 11111 starts with ten-position masks that keep the whole number.
        c.execute(QStringLiteral("insert into naiccodes (naic_code, al3_company_name, policy_mask, base_policy_mask, "
                                 "remove_last) values ('11111', 'One', '##########', '##########', 0)"));
        insert(c, {1, "11111", "AB-1234567", "AB1234567", true});
        // The checks below expect the transaction the writer adds to get id 2.
        c.execute(QStringLiteral("update al3data\\al3settings set transaction_id = 1"));
        const CompanyPolicyFormat old{QStringLiteral("##########"), QStringLiteral("##########"), 0, QString()};

        ImportBatch batch;
        ImportBatch::Transaction t;
        t.messageAddress = QStringLiteral("SENDER");
        t.transactionDate = QDate(2024, 6, 1);
        t.hasPolicy = true;
        t.naic = QStringLiteral("11111");
        t.policyNumberRaw = QStringLiteral("AB-1234567");
        // Under the old ten-'#' masks, AB-1234567 loses only its dash, so both numbers are
        // AB1234567.
        t.policyNumber = applyPolicyMask(t.policyNumberRaw, old.basePolicyMask, 0);
        t.policyNumberMasked = applyPolicyMask(t.policyNumberRaw, old.policyMask, 0);
        batch.transactions.push_back(t);
        // marks maps the policy number to its carrier, and formats keeps the old masks per
        // carrier.
        batch.marks.insert(t.policyNumber, t.naic);
        batch.formats.insert(t.naic, old);

        auto workstation = db.openAnother();
        NullProgress progress;
        // The re-format runs on a separate connection after the batch was built, and it rewrites
        // transaction 1.
        QCOMPARE(applyCarrierSettings(*workstation, {QStringLiteral("11111")}, NewFormat, true, progress).saved.size(),
                 1);
        ImportWriter writer(c);
        writer.write(batch);
        // Both rows come out in the new format. This includes the batch's own transaction, even
        // though it was built as AB1234567.
        QCOMPARE(transactions(c), QStringLiteral("1234567|123-4567 1234567|123-4567"));
        // The newer transaction of the policy is the current one.
        QCOMPARE(c.scalar(QStringLiteral("select transaction_id from al3data\\al3transactions where "
                                         "\"current\"=true"))
                     .toInt(),
                 2);
        // After the write, the batch's stored format holds the new base mask.
        QCOMPARE(batch.formats.value(QStringLiteral("11111")).basePolicyMask, NewFormat.basePolicyMask);
    }
};

QTEST_GUILESS_MAIN(TestReformat)
#include "tst_db_reformat.moc"
