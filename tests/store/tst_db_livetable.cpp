/*
 * Tests LiveTable, a paged, ordered view of a database table that is also a Qt item model, against
 * 450 client rows. Clients inserts the rows in one transaction and keeps them in memory. Its
 * ordered() works out the id order the database should return, and each test compares the table's
 * walk, locate or current position with that order. After writing through the table, a test
 * updates Clients::rows the same way, so ordered() stays the expected result.
 */
#include "TestDatabase.h"
#include "store/DatabaseError.h"
#include "store/LiveTable.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>
#include <algorithm>

using namespace al3;

namespace {

// Clients over three pages: keyfields K000..K224 twice each (so ties are
// broken by id), with every 50th keyfield null. The keyfields sort alike in
// every collation.
struct Clients {
    struct Row {
        int id;
        QString keyfield; // null for none
    };
    // Mirrors the inserted rows; tests edit it after each write so ordered() still predicts the
    // table.
    QList<Row> rows;

    explicit Clients(Connection &c)
    {
        Transaction t(c);
        QStringList values;
        for (int id = 1; id <= 450; ++id) {
            // Ids wrap after 225, so each key is shared: ids 101 and 326 both get K100
            // ((101-1)%225 and (326-1)%225 are 100). Ids 50, 100 … 450 get a null key, nine in
            // all.
            const QString key =
                id % 50 == 0 ? QString() : QStringLiteral("K%1").arg((id - 1) % 225, 3, 10, QLatin1Char('0'));
            rows << Row{id, key};
            values << QStringLiteral("(%1, %2)")
                          .arg(id)
                          .arg(key.isNull() ? QStringLiteral("null") : QLatin1Char('\'') + key + QLatin1Char('\''));
        }
        // All 450 rows go in as one multi-row insert inside the transaction.
        c.execute(QStringLiteral("insert into cinfo (id, keyfield) values ") + values.join(QLatin1Char(',')));
        t.commit();
    }
    // Ids in the order "keyfield" or "keyfield desc", ties by id; null values
    // sort as the smallest on SQLite and as the largest on PostgreSQL.
    QList<int> ordered(bool descending) const
    {
        // Nulls sort first when the engine's ascending null order is not flipped by descending.
        // SQLite ascending gives true; SQLite descending gives false; PostgreSQL ascending gives
        // false.
        const bool nullsFirst = (test::testEngine() == Engine::Sqlite) != descending;
        QList<Row> sorted = rows;
        std::sort(sorted.begin(), sorted.end(), [descending, nullsFirst](const Row &a, const Row &b) {
            if (a.keyfield.isNull() != b.keyfield.isNull())
                return a.keyfield.isNull() == nullsFirst;
            if (a.keyfield != b.keyfield)
                return descending ? a.keyfield > b.keyfield : a.keyfield < b.keyfield;
            // Ties stay in ascending id even for "keyfield desc", and the table must match this.
            return a.id < b.id;
        });
        QList<int> ids;
        for (const Row &r : sorted)
            ids << r.id;
        return ids;
    }
};

// Leaves the table at eof, so callers that need a position must move again.
QList<int> walk(LiveTable &t)
{
    QList<int> ids;
    for (t.first(); !t.eof(); t.next())
        ids << t.value(QStringLiteral("id")).toInt();
    return ids;
}

} // namespace

class TestLiveTable : public QObject {
    Q_OBJECT
private slots:
    void init() { AL3_REQUIRE_ENGINE(); }

    void readsPagesInTheTablesOrder()
    {
        // Fewer than 225 rows per page means 450 rows fill at least three pages, so a walk crosses
        // page boundaries.
        QVERIFY(LiveTable::PageSize < 450 / 2);
        test::TestDatabase db;
        const Clients clients(db.connection());
        LiveTable t(db.connection(), QStringLiteral("cinfo"));
        // Checks the model's signals and indexes through both reopenings below.
        QAbstractItemModelTester tester(&t, QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (const bool descending : {false, true}) {
            t.setOrder(descending ? QStringLiteral("keyfield desc") : QStringLiteral("keyfield"));
            t.open();
            const QList<int> expected = clients.ordered(descending);
            QCOMPARE(t.count(), 450);
            QCOMPARE(walk(t), expected);
            // The model gives the same rows wherever a view starts.
            const int idColumn = 0;
            QCOMPARE(t.headerData(idColumn, Qt::Horizontal).toString(), QStringLiteral("id"));
            // Reads rows out of walk order, jumping between pages, to show random access gives the
            // same rows as the walk.
            for (const int row : {449, 0, 230, 199, 200})
                QCOMPARE(t.data(t.index(row, idColumn)).toInt(), expected.at(row));
        }
    }

    void locatesAnywhereByTheDatabase_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("caseInsensitive");
        QTest::addColumn<bool>("partial");
        QTest::addColumn<int>("id"); // the first match in the order, 0 for none
        QTest::newRow("key, on the last page") << "id" << QVariant(448) << true << false << 448;
        // K100 belongs to ids 101 and 326; the tie-break puts 101 first.
        QTest::newRow("exact text, first of a tie") << "keyfield" << QVariant("K100") << false << false << 101;
        QTest::newRow("exact text, any case") << "keyfield" << QVariant("k100") << true << false << 101;
        QTest::newRow("exact text, case kept") << "keyfield" << QVariant("k100") << false << false << 0;
        // K220 to K224 match; K220 is held by ids 221 and 446, so 221 is found first.
        QTest::newRow("prefix, any case") << "keyfield" << QVariant("k22") << true << true << 221;
        QTest::newRow("prefix, case kept") << "keyfield" << QVariant("k22") << false << true << 0;
        // The % is matched as a literal character, so no key matches.
        QTest::newRow("prefix with a wildcard") << "keyfield" << QVariant("K1%") << true << true << 0;
        QTest::newRow("nothing") << "keyfield" << QVariant("ZZZ") << true << true << 0;
    }
    void locatesAnywhereByTheDatabase()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(bool, caseInsensitive);
        QFETCH(bool, partial);
        QFETCH(int, id);
        test::TestDatabase db;
        const Clients clients(db.connection());
        LiveTable t(db.connection(), QStringLiteral("cinfo"));
        t.setOrder(QStringLiteral("keyfield"));
        t.open();
        // A known starting position, so a miss can be shown to leave it unchanged.
        t.moveTo(5);
        QCOMPARE(t.locate(column, value, caseInsensitive, partial), id != 0);
        const QList<int> ids = clients.ordered(false);
        QCOMPARE(t.currentIndex(), id != 0 ? ids.indexOf(id) : 5); // unchanged when not found
        if (id != 0)
            QCOMPARE(t.value(QStringLiteral("id")).toInt(), id);
    }

    void postedRowStaysCurrentWhereverItMoves()
    {
        test::TestDatabase db;
        Clients clients(db.connection());
        LiveTable t(db.connection(), QStringLiteral("cinfo"));
        t.setOrder(QStringLiteral("keyfield"));
        t.open();
        QSignalSpy resets(&t, &QAbstractItemModel::modelReset);

        // Id 440 has key K214 ((440-1)%225). Renaming it "A FIRST" moves it ahead of every K key,
        // so the row changes position.
        QVERIFY(t.locate(QStringLiteral("id"), 440));
        QCOMPARE(t.lockCurrent(), LockResult::Acquired);
        t.edit();
        t.setValue(QStringLiteral("keyfield"), QStringLiteral("A FIRST"));
        t.post();
        QVERIFY(!db.connection().locks().holds(QStringLiteral("cinfo"), QStringLiteral("440"))); // released
        clients.rows[439].keyfield = QStringLiteral("A FIRST");
        QCOMPARE(t.currentIndex(), clients.ordered(false).indexOf(440));
        QCOMPARE(t.text(QStringLiteral("keyfield")), QStringLiteral("A FIRST"));

        // K150X sorts just after the two K150 rows, so the new row lands in the middle of a page.
        t.append();
        t.setValue(QStringLiteral("id"), 1000);
        t.setValue(QStringLiteral("keyfield"), QStringLiteral("K150X"));
        t.post();
        clients.rows << Clients::Row{1000, QStringLiteral("K150X")};
        QCOMPARE(t.count(), 451);
        QCOMPARE(t.currentIndex(), clients.ordered(false).indexOf(1000));
        QCOMPARE(walk(t), clients.ordered(false)); // no page kept from before the writes
        // One reset for each of the two posts.
        QCOMPARE(resets.size(), 2);

        // A filter that keeps the row out leaves the current position in range.
        t.setFilter(QStringLiteral("keyfield like '%5%'"));
        t.open();
        // Null keys count as not containing 5, matching SQL, where a null never matches like.
        const int fives = static_cast<int>(std::count_if(clients.rows.cbegin(), clients.rows.cend(), [](const auto &r) {
            return r.keyfield.contains(QLatin1Char('5'));
        }));
        QCOMPARE(t.count(), fives);
        // Row 1 passes the filter; renaming it NONE drops it from the filtered set, yet the
        // current index must stay at 1.
        t.moveTo(1);
        t.edit();
        t.setValue(QStringLiteral("keyfield"), QStringLiteral("NONE"));
        t.post();
        QCOMPARE(t.count(), fives - 1);
        QCOMPARE(t.currentIndex(), 1);
    }

    void ordersOnlyByColumns()
    {
        test::TestDatabase db;
        LiveTable t(db.connection(), QStringLiteral("cinfo"));
        // Rejected in turn: a trailing statement, an unknown column and a direction word other
        // than asc or desc.
        for (const char *order : {"keyfield; drop table cinfo", "nosuchcolumn", "keyfield sideways"})
            QVERIFY_THROWS_EXCEPTION(DatabaseError, t.setOrder(QLatin1String(order)));
        // Extra spaces and upper-case DESC are accepted without throwing.
        t.setOrder(QStringLiteral(" lastname DESC , firstname "));
    }
};

QTEST_GUILESS_MAIN(TestLiveTable)
#include "tst_db_livetable.moc"
