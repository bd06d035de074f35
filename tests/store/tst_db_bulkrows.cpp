/*
 * Checks PostgresImportStore's COPY writer against its multi-row INSERT writer, and how the store
 * behaves inside transactions. fixture builds one ImportBatch of awkward values, and store writes
 * it within a committed Transaction. tableRows and columnNames read the tables back so that two
 * databases, one filled by each writer, can be compared cell by cell. The other tests check that a
 * failed COPY leaves nothing behind and the connection usable, and when a carrier's policy format
 * is read again from naiccodes. Every test is skipped unless the test engine is PostgreSQL.
 */
#include "TestDatabase.h"
#include "store/Connection.h"
#include "store/DatabaseError.h"
#include "store/ImportRowStore.h"
#include "store/PostgresImportStore.h"
#include "store/Query.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace al3;

namespace {

// A group record: code, level, length, table at 11, parent group at 17 and
// parent table at 21, then the text.
QString groupRecord(const QString &code, const QString &table, const QString &parent, const QString &rest)
{
    // Example: groupRecord("5BPI", "?", "2TRG", rest) gives "5BPI100  1?" padded to 16 characters,
    // then "2TRG", "B" and rest. leftJustified does not cut, so a longer code or table would shift
    // every later field.
    return (code + QStringLiteral("100  1") + table).leftJustified(16, QLatin1Char(' ')) +
           parent.leftJustified(4, QLatin1Char(' ')) + QStringLiteral("B") + rest;
}

// Rows that test every value form the writers produce: texts needing escapes
// (backslash, tab, newline, carriage return, quote, non-ASCII, an embedded
// NUL), nulls, negative numbers, dates at the ends of the range, amounts.
ImportBatch fixture()
{
    ImportBatch batch;
    ImportBatch::Transaction a;
    a.transactionId = 7;
    a.messageAddress = QStringLiteral("AGENCY\\01");
    a.line = QStringLiteral("AUTOP");
    a.type = QStringLiteral("P");
    a.transactionType = QStringLiteral("A\tB");
    a.importBy = 3;
    // A negative number, checked alongside the dates at the first and last day QDate ranges here.
    a.pathId = -1;
    a.sessionId = 12;
    a.importDate = QDate(2024, 6, 3);
    a.transactionDate = QDate(1, 1, 1);
    a.effectiveDate = QDate(9999, 12, 31);
    a.current = true;
    a.al3Line = QStringLiteral("2TRG line\r\nwith breaks and O'Brien");
    a.hasInsured = true;
    a.keyfieldSearch = QStringLiteral("MÜLLER JOSÉ");
    // A literal backslash followed by t, not a tab. The stored text must keep the backslash, since
    // COPY's text format treats backslashes as escapes.
    a.companyInsuredId = QStringLiteral("A\\tB");
    a.agencyInsuredId = QString();
    a.hasPolicy = true;
    a.naic = QStringLiteral("12345");
    // An embedded NUL, which the server cannot hold. The spot check below expects a blank in its
    // place.
    a.policyNumber = QStringLiteral("PA") + QChar(0) + QStringLiteral("77");
    a.policyNumberMasked = QStringLiteral("PA 77");
    a.policyNumberRaw = QStringLiteral("PA-77");
    a.lobCode = QStringLiteral("AUTOP");
    // The literal text \N, which COPY's text format uses for null. It must arrive as text.
    a.lobSubcode = QStringLiteral("\\N");
    a.premium = QStringLiteral("-1234.5");
    a.premiumQuoted = QStringLiteral("0");
    a.npn = QStringLiteral("N1");
    a.originDate = QDate(2020, 2, 29);
    a.hasTermination = true;
    a.terminationReason = QStringLiteral("NP");
    batch.transactions.push_back(a);

    // Every field but these four is left default-constructed, so both writers must treat those
    // defaults the same way.
    ImportBatch::Transaction b; // nothing but the header
    b.transactionId = 8;
    b.messageAddress = QStringLiteral("X");
    b.importDate = QDate(2024, 6, 3);
    batch.transactions.push_back(b);

    // The "?" in the second table and parent codes is expected to be removed when stored. The
    // records carry a tab, a backslash, a non-ASCII letter, a NUL and a trailing newline.
    const QStringList records = {groupRecord(QStringLiteral("5BPI"), QStringLiteral("?"), QStringLiteral("2TRG"),
                                             QStringLiteral("tab\tand\\slash")),
                                 groupRecord(QStringLiteral("6CVA"), QStringLiteral("Z"), QStringLiteral("5B?I"),
                                             QStringLiteral("é") + QChar(0) + QStringLiteral("end\n"))};
    for (int i = 0; i < records.size(); ++i) {
        ImportBatch::Group g;
        // Both groups belong to transaction a, by index 0 and by id 7.
        g.transactionIndex = 0;
        g.transactionId = 7;
        g.groupId = 100 + i;
        g.messageAddress = a.messageAddress;
        g.group = records.at(i).left(4);
        g.level = 2 + i;
        g.iteration = i;
        // A negative parent level and a five-digit iteration test numbers at the edges the writers
        // format.
        g.parentLevel = -1;
        g.parentIteration = 99999;
        g.al3Line = records.at(i);
        batch.groups.push_back(g);
    }
    return batch;
}

void store(Connection &c, PostgresImportStore::RowWriting writing, const ImportBatch &batch)
{
    // A Transaction takes effect only through commit(). failedCopyRollsBackTheBatch relies on one
    // left without commit undoing its writes.
    Transaction transaction(c);
    PostgresImportStore rows(c, writing);
    rows.insertTransactions(batch.transactions);
    rows.insertGroups(batch.groups);
    transaction.commit();
}

// Every row of the table, every column as the driver reads it.
QList<QVariantList> tableRows(Connection &c, const QString &table, const QString &key)
{
    QSqlQuery q(c.database());
    // Ordering by the key lines up the two databases' rows by position. A failed query ends the
    // whole run through qFatal.
    if (!q.exec(QStringLiteral("select * from al3data.%1 order by %2").arg(table, key)))
        qFatal("%s", qPrintable(q.lastError().text()));
    QList<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i);
        rows << row;
    }
    return rows;
}

QStringList columnNames(Connection &c, const QString &table)
{
    QSqlQuery q(c.database());
    // "where false" returns no rows, but the record still carries the column names in select
    // order, the same order tableRows reads.
    q.exec(QStringLiteral("select * from al3data.%1 where false").arg(table));
    QStringList names;
    for (int i = 0; i < q.record().count(); ++i)
        names << q.record().fieldName(i);
    return names;
}

} // namespace

class TestBulkRows : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // init runs before each test function, so every test here needs a configured engine and is
        // skipped on any engine but PostgreSQL.
        AL3_REQUIRE_ENGINE();
        if (test::testEngine() != Engine::Postgres)
            QSKIP("The COPY path exists on PostgreSQL only.");
    }

    void copyStoresWhatTheStatementsStore()
    {
        // Two separate databases, so rows written one way cannot show up in the other.
        test::TestDatabase byCopy;
        test::TestDatabase byStatements;
        const ImportBatch batch = fixture();
        store(byCopy.connection(), PostgresImportStore::RowWriting::Copy, batch);
        store(byStatements.connection(), PostgresImportStore::RowWriting::MultiRowInsert, batch);

        for (const auto &[table, key] : {std::pair{QStringLiteral("al3transactions"), QStringLiteral("transaction_id")},
                                         std::pair{QStringLiteral("al3groups"), QStringLiteral("group_id")}}) {
            const QStringList names = columnNames(byCopy.connection(), table);
            const QList<QVariantList> copied = tableRows(byCopy.connection(), table, key);
            const QList<QVariantList> inserted = tableRows(byStatements.connection(), table, key);
            // Both fixture transactions, and both groups, must arrive.
            QCOMPARE(copied.size(), 2);
            QCOMPARE(inserted.size(), copied.size());
            // QVariant equality alone does not tell a null text from an empty one, so isNull is
            // compared as well. The failure message names the table, column and row of the
            // difference.
            for (int r = 0; r < copied.size(); ++r)
                for (int col = 0; col < names.size(); ++col)
                    QVERIFY2(copied[r][col] == inserted[r][col] && copied[r][col].isNull() == inserted[r][col].isNull(),
                             qPrintable(QStringLiteral("%1.%2 row %3: copy %4, insert %5")
                                            .arg(table, names[col])
                                            .arg(r)
                                            .arg(copied[r][col].toString(), inserted[r][col].toString())));
        }

        // Spot checks that the shared result is the intended one, not a shared mistake.
        Query q(byCopy.connection());
        // Both writers agreeing could still be a shared mistake, so the values are checked
        // directly on the COPY database.
        q.open(QStringLiteral("select transaction_type, al3_line, keyfield_search, company_insured_id, "
                              "policy_number, lob_subcode, premium, agency_insured_id, special_id, "
                              "transaction_date, transaction_effective_date from al3data.al3transactions "
                              "where transaction_id = 7"));
        QCOMPARE(q.text(QStringLiteral("transaction_type")), QStringLiteral("A\tB"));
        QCOMPARE(q.text(QStringLiteral("al3_line")), QStringLiteral("2TRG line\r\nwith breaks and O'Brien"));
        QCOMPARE(q.text(QStringLiteral("keyfield_search")), QStringLiteral("MÜLLER JOSÉ"));
        QCOMPARE(q.text(QStringLiteral("company_insured_id")), QStringLiteral("A\\tB"));
        QCOMPARE(q.text(QStringLiteral("lob_subcode")), QStringLiteral("\\N"));
        // A server text holds no NUL character: it is stored as a blank.
        QCOMPARE(q.text(QStringLiteral("policy_number")), QStringLiteral("PA 77"));
        QCOMPARE(q.value(QStringLiteral("premium")).toDouble(), -1234.5);
        QVERIFY(!q.value(QStringLiteral("agency_insured_id")).isNull()); // present but empty
        QVERIFY(q.value(QStringLiteral("special_id")).isNull());
        QCOMPARE(q.value(QStringLiteral("transaction_date")).toDate(), QDate(1, 1, 1));

        Query g(byCopy.connection());
        g.open(QStringLiteral("select \"table\", parent_group, al3_line from al3data.al3groups order by group_id"));
        QCOMPARE(g.text(QStringLiteral("table")), QString()); // "?" is deleted
        QVERIFY(g.text(QStringLiteral("al3_line")).endsWith(QStringLiteral("tab\tand\\slash")));
        g.next();
        QCOMPARE(g.text(QStringLiteral("table")), QStringLiteral("Z"));
        // The "?" inside the parent group "5B?I" is removed too, leaving "5BI".
        QCOMPARE(g.text(QStringLiteral("parent_group")), QStringLiteral("5BI"));
        // The NUL in "é\0end\n" is stored as a blank, like the one in the policy number.
        QVERIFY(g.text(QStringLiteral("al3_line")).endsWith(QStringLiteral("é end\n")));
    }

    // A failing COPY reports the server's reason and leaves the session able
    // to roll back and go on: nothing of the batch is kept.
    void failedCopyRollsBackTheBatch()
    {
        test::TestDatabase db;
        Connection &c = db.connection();
        ImportBatch batch = fixture();
        // Index 1 is the header-only transaction b, so the failing row comes after a good one in
        // the same call.
        batch.transactions[1].transactionType = QStringLiteral("TOO LONG"); // the column holds three
        {
            Transaction transaction(c);
            // The store comes from ImportRowStore::create rather than from a chosen RowWriting.
            auto rows = ImportRowStore::create(c);
            try {
                rows->insertTransactions(batch.transactions);
                QFAIL("a value too long was accepted");
            } catch (const DatabaseError &e) {
                QVERIFY2(e.engineText().contains(QStringLiteral("too long")), qPrintable(e.message()));
            }
        }
        // Leaving the block without commit() rolled back, and the count shows that not even
        // transaction a, written before the failure, was kept.
        QCOMPARE(c.scalar(QStringLiteral("select count(*) from al3data.al3transactions")).toInt(), 0);
        // Writing the whole batch again on the same connection must succeed, which shows the
        // failed COPY left the session usable.
        store(c, PostgresImportStore::RowWriting::Copy, fixture());
        QCOMPARE(c.scalar(QStringLiteral("select count(*) from al3data.al3groups")).toInt(), 2);
    }

    // A carrier's format read under its share lock serves the rest of that
    // transaction; once the transaction ends, or a savepoint it was read in
    // is rolled back, the row is read again and a change made meanwhile shows.
    void aFormatReadUnderLockLastsAsLongAsTheTransaction()
    {
        test::TestDatabase db;
        Connection &c = db.connection();
        c.execute(
            QStringLiteral("insert into naiccodes (naic_code, al3_company_name, kav_company_name, policy_mask, "
                           "base_policy_mask, remove_last) values ('14320', 'FMG', 'FMG', '##-####', '######', 0)"));
        const auto setMask = [&c](const char *mask) {
            c.execute(QStringLiteral("update naiccodes set policy_mask = '%1' where naic_code = '14320'")
                          .arg(QLatin1String(mask)));
        };
        PostgresImportStore store(c);
        const QString carrier = QStringLiteral("14320");
        {
            Transaction transaction(c);
            // Both reads give the inserted mask. This transaction commits, so anything they kept
            // ends with it.
            QCOMPARE(store.policyFormat(carrier).policyMask, QStringLiteral("##-####"));
            QCOMPARE(store.policyFormatForWrite(carrier).policyMask, QStringLiteral("##-####"));
            transaction.commit();
        }
        // The mask changes between transactions, so the next transaction must read "###-###"
        // rather than the mask read before.
        setMask("###-###");
        {
            Transaction transaction(c);
            QCOMPARE(store.policyFormatForWrite(carrier).policyMask, QStringLiteral("###-###"));
            {
                // A Transaction opened inside another acts as a savepoint. It ends without
                // commit(), taking the mask change and any lock taken in it.
                Transaction savepoint(c);
                setMask("####-##");
                // Inside the savepoint, policyFormat reads the row as just updated.
                QCOMPARE(store.policyFormat(carrier).policyMask, QStringLiteral("####-##"));
            } // rolled back, with the lock taken in it
            // After the savepoint's rollback the row is read again and shows the mask back at
            // "###-###".
            QCOMPARE(store.policyFormatForWrite(carrier).policyMask, QStringLiteral("###-###"));
        }
        QCOMPARE(store.policyFormat(carrier).policyMask, QStringLiteral("###-###")); // outside: read as it stands
    }
};

QTEST_MAIN(TestBulkRows)
#include "tst_db_bulkrows.moc"
