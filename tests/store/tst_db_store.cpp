/*
 * Exercises the store layer against the engine chosen for the test run: the schema a new database
 * gets, host-dialect SQL run through a connection, nested transactions, counter draws under a
 * shared lock, record locks between two connections, and the live table's append, locate and
 * filter. Most tests build a TestDatabase and, where a second workstation is needed, open another
 * connection to the same data with openAnother. The same executable also serves as a counter
 * worker: main checks AL3_COUNTER_WORKER before running any test, so
 * twoProcessesDrawDistinctValues can start two copies of itself that draw from one counter at the
 * same time.
 */
#include "RecordingPrompt.h"
#include "TestDatabase.h"
#include "store/Connection.h"
#include "store/CounterReservation.h"
#include "store/DatabaseCreator.h"
#include "store/DatabaseError.h"
#include "store/LiveTable.h"
#include "store/Query.h"
#include "store/RecordHelpers.h"
#include "store/RecordLocks.h"
#include "store/Schema.h"
#include "store/SqlLiterals.h"

#include <QProcess>
#include <QSet>
#include <QtTest>

using namespace al3;

namespace {

// A second process drawing counter values: prints one value per line.
int counterWorker()
{
    // Everything comes from the environment set by twoProcessesDrawDistinctValues: the parent's
    // data path and how many values to draw.
    const QString dataPath = qEnvironmentVariable("AL3_COUNTER_WORKER");
    const Engine engine = test::testEngine();
    const int count = qEnvironmentVariableIntValue("AL3_COUNTER_COUNT");
    // Each worker has a connection of its own, so the two workers contend for the counter lock as
    // separate clients would.
    auto c = Connection::open(dataPath, engine);
    TerminalPrompt prompt;
    QTextStream out(stdout);
    // The waiting form is used so that a draw blocked by the other worker's lock waits instead of
    // failing. Its argument order is table then column, the reverse of nextCounter. Each value
    // goes on its own line so the parent can split the output.
    for (int i = 0; i < count; ++i)
        out << nextCounterWait(*c, "al3settings", "transaction_id", prompt) << '\n';
    return 0;
}

} // namespace

class TestStore : public QObject {
    Q_OBJECT
private slots:
    // init runs before every test function, so the engine requirement is checked for each one and
    // not once per class.
    void init() { AL3_REQUIRE_ENGINE(); }

    void everyTableWithItsColumns()
    {
        test::TestDatabase db;
        Query q(db.connection());
        // The schema defines 17 tables; adding one means changing this count and the "Created 17
        // tables" check in the al3admin test.
        QCOMPARE(int(schema().size()), 17);
        for (const auto &t : schema()) {
            // where 1=0 returns no rows but still gives the column list, so the record describes
            // the table whatever it holds.
            q.open(QStringLiteral("select * from %1 where 1=0").arg(t.sqlName()));
            const QSqlRecord r = q.record();
            // Comparing counts catches extra columns in the database, and the name lookup below
            // catches missing ones.
            QCOMPARE(r.count(), int(t.columns.size()));
            for (const auto &c : t.columns)
                QVERIFY2(r.indexOf(c.name) >= 0, qPrintable(t.name + "." + c.name));
        }
        // A new database starts with exactly one settings row holding the counters.
        q.open("select session_id, transaction_id, group_id from al3data\\al3settings");
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(db.connection().scalar("select count(*) from data").toInt(), 1);
        // Creating a database over an existing one must throw; counting the data rows again shows
        // the failed attempt neither added nor reset rows.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, createDatabase(db.dataPath(), db.engine()));
        QCOMPARE(db.connection().scalar("select count(*) from data").toInt(), 1);
    }

    void dialectRunsOnTheEngine()
    {
        test::TestDatabase db;
        Connection &c = db.connection();
        // The empty date escape {d ''} stores null, which the isNull check below relies on.
        c.execute("insert into al3data\\al3transactions (transaction_id, \"TYPE\", policy_number, import_date, "
                  "transaction_date, \"current\", assigned) values (1, 'P', 'AB-12', {d '08/02/2007'}, {d ''}, "
                  "true, false)");
        // The doubled quotes give the value O'NEIL {d 'x'}; the date escape inside the literal
        // must stay text and not be translated.
        c.execute("insert into al3data\\al3transactions (transaction_id, policy_number, import_date) values "
                  "(2, 'O''NEIL {d ''x''}', {d '12/31/2008'})");
        Query q(c);
        // Only transaction 1 sets current true and assigned false, so top 1 returns it.
        q.open("select top 1 transaction_id, import_date, transaction_date from al3data\\al3transactions "
               "where \"current\"=true and assigned=false order by import_date desc");
        QCOMPARE(q.integer("transaction_id"), 1);
        // The escape is month/day/year: 08/02/2007 is August 2.
        QCOMPARE(q.date("import_date"), QDate(2007, 8, 2));
        QVERIFY(q.isNull("transaction_date"));
        // A lower-case pattern is matched against the stored 'AB-12'.
        q.open("select transaction_id from al3data\\al3transactions where Trim(policy_number) like '%ab-1%'");
        QCOMPARE(q.integer("transaction_id"), 1); // matching ignores letter case on both engines
        // Only transaction 2's 12/31/2008 falls after 01/01/2008.
        q.open("select policy_number from al3data\\al3transactions where import_date > {d '01/01/2008'}");
        QCOMPARE(q.text("policy_number"), QStringLiteral("O'NEIL {d 'x'}"));
        // No row has this id, so the query is at eof at once.
        q.open("select transaction_id from al3data\\al3transactions where transaction_id = -5");
        QVERIFY(q.eof());
        // With no address data stored for transaction 1, the helper gives an empty string rather
        // than throwing.
        QCOMPARE(fetchInsuredAddressLine(q, 1), QString());
    }

    // The program's own numbers are unique: a counter fault shows at once.
    void ownKeysAreUnique()
    {
        // Each insert must succeed once and throw when repeated, so transaction_id, group_id and
        // session_id are each kept unique by the database.
        test::TestDatabase db;
        Connection &c = db.connection();
        const QStringList inserts{
            QStringLiteral("insert into al3data\\al3transactions (transaction_id) values (7)"),
            QStringLiteral("insert into al3data\\al3groups (group_id, transaction_id) values (7, 1)"),
            QStringLiteral("insert into al3data\\al3sessions (session_id) values (7)"),
        };
        for (const QString &insert : inserts) {
            c.execute(insert);
            QVERIFY_THROWS_EXCEPTION(DatabaseError, c.execute(insert));
        }
    }

    // Savepoints inside an open transaction: an inner rollback undoes only
    // its own work, an outer rollback everything.
    void nestedTransactionsAreSavepoints()
    {
        test::TestDatabase db;
        Connection &c = db.connection();
        {
            Transaction outer(c);
            c.execute(QStringLiteral("insert into al3data\\al3sessions (session_id) values (1)"));
            {
                Transaction kept(c);
                c.execute(QStringLiteral("insert into al3data\\al3sessions (session_id) values (2)"));
                // Committing the inner transaction releases only its savepoint; row 2 still
                // depends on the outer commit.
                kept.commit();
            }
            {
                // dropped leaves scope without commit, so only row 3 is rolled back and rows 1 and
                // 2 stay.
                Transaction dropped(c);
                c.execute(QStringLiteral("insert into al3data\\al3sessions (session_id) values (3)"));
            }
            // Both inner scopes have ended, so the depth is back to the outer transaction alone.
            QCOMPARE(c.transactionDepth(), 1);
            QCOMPARE(c.scalar(QStringLiteral("select count(*) from al3data\\al3sessions")).toInt(), 2);
            outer.commit();
        }
        QVERIFY(!c.inTransaction());
        QCOMPARE(c.scalar(QStringLiteral("select count(*) from al3data\\al3sessions")).toInt(), 2);
        {
            // Here the inner transaction commits but the outer one is destroyed without commit, so
            // row 4 is rolled back with it and the count stays 2.
            Transaction outer(c);
            Transaction inner(c);
            c.execute(QStringLiteral("insert into al3data\\al3sessions (session_id) values (4)"));
            inner.commit();
        }
        QCOMPARE(c.scalar(QStringLiteral("select count(*) from al3data\\al3sessions")).toInt(), 2);
    }

    // The server is told how quoted values are written, whatever its own setting.
    void serverReadsStandardStrings()
    {
        test::TestDatabase db;
        Connection &c = db.connection();
        // SQLite has no such server setting.
        if (c.engine() != Engine::Postgres)
            QSKIP("a server setting");
        // With standard_conforming_strings on, a backslash in a quoted literal is a plain
        // character, so a path ending in a backslash must come back exactly as written.
        QCOMPARE(c.scalar(QStringLiteral("show standard_conforming_strings")).toString(), QStringLiteral("on"));
        c.execute(QStringLiteral("insert into al3data\\al3paths (path, path_description) values (%1, 'x')")
                      .arg(quoteSql(QStringLiteral("C:\\downloads\\"))));
        QCOMPARE(c.scalar(QStringLiteral("select path from al3data\\al3paths")).toString(),
                 QStringLiteral("C:\\downloads\\"));
    }

    void nextCounterCountsUnderTheLock()
    {
        test::TestDatabase db;
        test::RecordingPrompt prompt;
        Connection &c = db.connection();
        c.execute("update data set id = 41");
        // nextCounter adds one to the stored value and returns the new value: 41 becomes 42, and
        // 42 is written back.
        QCOMPARE(nextCounter(c, "id", "data", prompt), 42);
        QCOMPARE(c.scalar("select id from data").toInt(), 42);

        // Another workstation holding the counters: -1 at once, nothing shown, nothing stored.
        auto other = db.openAnother();
        // The other connection takes the same named lock that counter draws use for al3settings,
        // as a workstation in the middle of a draw would.
        QCOMPARE(other->locks().tryLock(CounterReservation::LockName, "al3settings"), LockResult::Acquired);
        // While another holder has the lock, nextCounter returns -1 and shows no prompt.
        QCOMPARE(nextCounter(c, "session_id", "al3settings", prompt), -1);
        QVERIFY(prompt.all().isEmpty());
        // With a limit of 200, the waiting form throws instead of returning -1, and session_id
        // stays 0.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, nextCounterWait(c, "al3settings", "session_id", prompt, 200));
        QCOMPARE(c.scalar("select session_id from al3data\\al3settings").toInt(), 0);
        other->locks().unlock(CounterReservation::LockName, "al3settings");
        // Once the lock is released, the first draw of session_id gives 1.
        QCOMPARE(nextCounterWait(c, "al3settings", "session_id", prompt), 1);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, nextCounter(c, "nosuch", "data", prompt));
        // ivans_path exists in al3settings (it is set below) but holds a text path, and drawing
        // from it throws as an unknown column does.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, nextCounter(c, "ivans_path", "al3settings", prompt));

        // The settings row kept in edit elsewhere holds no draw up, and its
        // post writes only what the edit changed, never the counters.
        LiveTable settings(*other, "al3settings");
        settings.open();
        // editRecord returns false when the row goes into edit; the other connection now holds the
        // settings row in edit.
        QVERIFY(!editRecord("Settings", settings, prompt));
        // That edit does not block a draw: session_id goes from 1 to 2.
        QCOMPARE(nextCounter(c, "session_id", "al3settings", prompt), 2);
        {
            Transaction transaction(c);
            // Both counters start at 0. tryReserve({3, 10}) returns the first value of each, 1 and
            // 1, and advances transaction_id to 3 and group_id to 10.
            CounterReservation counters(c, "al3settings", {"transaction_id", "group_id"});
            const auto first = counters.tryReserve({3, 10});
            QVERIFY(first);
            QCOMPARE(*first, (QList<int>{1, 1}));
            // A single draw inside the same transaction is not blocked by the caller's own
            // reservation and continues from 3 to 4.
            QCOMPARE(nextCounter(c, "transaction_id", "al3settings", prompt), 4); // within the same transaction
            transaction.commit();
        }
        settings.setValue("ivans_path", "C:/Downloads");
        // The edit was opened while transaction_id and group_id were 0; after the post they still
        // read 4 and 10, so only ivans_path was written.
        QVERIFY(!postRecord("Settings", settings, prompt));
        QCOMPARE(c.scalar("select transaction_id from al3data\\al3settings").toInt(), 4);
        QCOMPARE(c.scalar("select group_id from al3data\\al3settings").toInt(), 10);
        QCOMPARE(c.scalar("select ivans_path from al3data\\al3settings").toString(), QStringLiteral("C:/Downloads"));
        QVERIFY(prompt.all().isEmpty());
    }

    // Numbers reserved in a transaction that is rolled back are given again.
    void reservationRolledBackIsGivenAgain()
    {
        test::TestDatabase db;
        Connection &c = db.connection();
        CounterReservation counters(c, "al3settings", {"transaction_id"});
        {
            // reserve opens its own transaction and hands it back in Reserved; the first value is
            // 1 and the counter would stand at 5 once committed.
            CounterReservation::Reserved reserved = counters.reserve({5});
            QCOMPARE(reserved.first, QList<int>{1});
            QVERIFY(reserved.transaction);
        } // rolled back
        // Reserved went out of scope without a commit, so the next reservation starts again at 1;
        // asking for 2 leaves the counter at 2 after the commit.
        CounterReservation::Reserved again = counters.reserve({2});
        QCOMPARE(again.first, QList<int>{1});
        again.transaction->commit();
        QCOMPARE(c.scalar("select transaction_id from al3data\\al3settings").toInt(), 2);
        // tryReserve needs a transaction already open on the connection and throws when there is
        // none.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, counters.tryReserve({1})); // outside a transaction
    }

    void twoProcessesDrawDistinctValues()
    {
        test::TestDatabase db;
        const int perProcess = 1000;
        QList<QProcess *> workers;
        for (int i = 0; i < 2; ++i) {
            auto *p = new QProcess(this);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("AL3_COUNTER_WORKER", db.dataPath());
            env.insert("AL3_COUNTER_COUNT", QString::number(perProcess));
            p->setProcessEnvironment(env);
            // The child is this same test binary; with AL3_COUNTER_WORKER set, main runs
            // counterWorker instead of the tests.
            p->start(QCoreApplication::applicationFilePath(), {});
            workers << p;
        }
        QSet<int> values;
        for (QProcess *p : workers) {
            // Each worker gets up to 120 seconds to draw its 1000 values.
            QVERIFY(p->waitForFinished(120000));
            QCOMPARE(p->exitCode(), 0);
            const auto lines = QString::fromLatin1(p->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), perProcess);
            for (const auto &l : lines)
                values.insert(l.toInt());
        }
        // 2000 distinct values running from 1 to 2000 mean no value was handed out twice and none
        // was skipped; the stored counter ends at 2000.
        QCOMPARE(values.size(), 2 * perProcess);
        QCOMPARE(*std::min_element(values.begin(), values.end()), 1);
        QCOMPARE(*std::max_element(values.begin(), values.end()), 2 * perProcess);
        QCOMPARE(db.connection().scalar("select transaction_id from al3data\\al3settings").toInt(), 2 * perProcess);
    }

    void editRecordRefusesAnotherUsersLock()
    {
        test::TestDatabase db;
        Connection &c = db.connection();
        c.execute("insert into al3data\\al3paths (path, path_description) values ('/in', 'Main')");
        auto other = db.openAnother();
        // The file-style name with a slash and an .adt suffix is accepted as a table name.
        LiveTable mine(c, "al3data/al3paths.adt");
        LiveTable theirs(*other, "al3data/al3paths.adt");
        mine.open();
        theirs.open();
        test::RecordingPrompt prompt;
        // The other connection puts the row into edit first and so holds its lock.
        QVERIFY(!editRecord("al3data\\al3paths", theirs, prompt));
        // A refused edit returns true and shows exactly one warning.
        QVERIFY(editRecord("al3data\\al3paths", mine, prompt));
        QCOMPARE(prompt.warnings, QStringList{"Record is currently locked by another user."});
        theirs.setValue("path_description", "Renamed");
        // Posting releases the lock, so mine can then go into edit and cancel without a warning.
        QVERIFY(!postRecord("al3data\\al3paths", theirs, prompt));
        QVERIFY(!editRecord("al3data\\al3paths", mine, prompt)); // released by the post
        QVERIFY(!cancelRecord("al3data\\al3paths", mine, prompt));
        // refresh re-reads the row, so the description written by the other connection is seen.
        mine.refresh();
        QCOMPARE(mine.text("path_description"), QStringLiteral("Renamed"));

        // A failing post shows the fixed message with the engine's text.
        QVERIFY(!appendRecord("al3data\\al3paths", mine, prompt));
        // 300 characters is wider than the path column allows.
        mine.setValue("path", QString(300, 'x'));
        if (db.engine() == Engine::Postgres) { // the local engine does not enforce widths
            // On Postgres the post fails, postRecord returns true, and the error shown starts with
            // a fixed line naming the table.
            QVERIFY(postRecord("al3data\\al3paths", mine, prompt));
            QVERIFY(prompt.errors.last().startsWith("Error posting to al3data\\al3paths database.\n"));
        }
    }

    void liveTableAppendsLocatesAndFilters()
    {
        test::TestDatabase db;
        test::RecordingPrompt prompt;
        LiveTable t(db.connection(), "al3data\\al3paths");
        // Rows are ordered by description, so the cursor moves to each new row's place after its
        // post.
        t.setOrder("path_description");
        t.open();
        for (const char *d : {"Zeta", "alpha", "Beta"}) {
            QVERIFY(!appendRecord("al3data\\al3paths", t, prompt));
            t.setValue("path", QStringLiteral("/dl/") + d);
            t.setValue("path_description", d);
            QVERIFY(!postRecord("al3data\\al3paths", t, prompt));
            QVERIFY(t.value("id").toInt() > 0); // the engine numbered it and we are on it
        }
        QCOMPARE(t.rowCount(), 3);
        // With the third argument true, "ALP" finds "alpha"; with it false the same search fails.
        QVERIFY(t.locate("path_description", "ALP", true, true));
        QCOMPARE(t.text("path"), QStringLiteral("/dl/alpha"));
        QVERIFY(!t.locate("path_description", "ALP", false, true));
        // '%eta' matches /dl/Zeta and /dl/Beta but not /dl/alpha; the filter takes effect when the
        // table is opened again.
        t.setFilter("path like '%eta'");
        t.open();
        QCOMPARE(t.rowCount(), 2);
    }

    void crashedHolderDoesNotBlockForever()
    {
        test::TestDatabase db;
        Connection &c = db.connection();
        if (db.engine() == Engine::Postgres) {
            {
                auto crashed = db.openAnother();
                // On Postgres the lock belongs to the server session: once the crashed connection
                // is destroyed at the end of the scope, the server drops the lock and c can take
                // it.
                QCOMPARE(crashed->locks().tryLock("cinfo", "7"), LockResult::Acquired);
                QCOMPARE(c.locks().tryLock("cinfo", "7"), LockResult::HeldByOther);
            } // the connection is gone; the server drops its locks
            QCOMPARE(c.locks().tryLock("cinfo", "7"), LockResult::Acquired);
        } else {
            // A lock row left by a process of this host that no longer runs.
            QProcess gone;
            // A process that has already ended gives a pid known to be no longer running.
            gone.start("sleep", {"0.1"});
            QVERIFY(gone.waitForStarted());
            const qint64 deadPid = gone.processId();
            QVERIFY(gone.waitForFinished());
            // The row's key joins the lock name and record id with a colon and carries this host's
            // name and the dead pid, so the lock is taken over at once although its time is
            // current.
            c.execute(QStringLiteral("insert into al3data.al3locks values ('cinfo:7', 'ghost', %1, %2, %3)")
                          .arg(quoteSql(QSysInfo::machineHostName()))
                          .arg(deadPid)
                          .arg(quoteSql(QDateTime::currentDateTimeUtc().toString(Qt::ISODate))));
            QCOMPARE(c.locks().tryLock("cinfo", "7"), LockResult::Acquired);
            // Another host's lock stays until its lease runs out.
            c.execute(QStringLiteral("insert into al3data.al3locks values ('cinfo:8', 'far', 'otherhost', 1, %1)")
                          .arg(quoteSql(QDateTime::currentDateTimeUtc().addSecs(-60).toString(Qt::ISODate))));
            // A 60-second-old row from another host is still held under the lease in force.
            QCOMPARE(c.locks().tryLock("cinfo", "8"), LockResult::HeldByOther);
            // A 30-second lease makes the same row stale, so it is taken.
            RecordLocks::setLeaseSeconds(30);
            QCOMPARE(c.locks().tryLock("cinfo", "8"), LockResult::Acquired);
            // setLeaseSeconds is static, so the lease is set back to 30 minutes before later tests
            // run.
            RecordLocks::setLeaseSeconds(30 * 60);
        }
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The variable is set only for the children started by twoProcessesDrawDistinctValues.
    if (qEnvironmentVariableIsSet("AL3_COUNTER_WORKER"))
        return counterWorker();
    TestStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_db_store.moc"
