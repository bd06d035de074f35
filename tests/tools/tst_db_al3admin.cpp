/*
 * Runs the built al3admin tool as a child process and checks what it leaves in a real database of
 * the test engine. The al3admin helper returns the exit code and both output streams, with the
 * exit code left at -1 if the tool times out or crashes. EmptyDatabase supplies a database with no
 * tables: a folder that does not yet exist for SQLite, or a newly created Postgres database that
 * is dropped again when the object is destroyed. TestDatabase supplies an initialised one. The
 * tests cover init-db on new, repeated, partly made and agency databases, its --demo and
 * --existing options, load-dictionary, and the usage errors.
 */
#include "TestDatabase.h"

#include "format/MatchKeys.h"
#include "store/ClientMatchIndex.h"
#include "store/Connection.h"
#include "store/DatabaseError.h"
#include "store/Query.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUuid>

using namespace al3;

namespace {

// initTestCase checks that this file exists, so the tool must be built before the tests run.
const QString Admin = QStringLiteral(AL3_BINARY_DIR "/tools/al3admin");

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run al3admin(const QStringList &args)
{
    QProcess process;
    process.start(Admin, args);
    Run run;
    // The exit code stays -1 on a timeout after 60 seconds or on a crash, so no check for 0, 1 or
    // 2 can pass by chance.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

void pgAdmin(const QString &sql)
{
    // A uniquely named Qt connection is used so it never clashes with connections opened by the
    // code under test.
    const QString name = QUuid::createUuid().toString();
    {
        const QUrl url(qEnvironmentVariable("AL3_TEST_PG_URI"));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(url.host());
        db.setPort(url.port(5432));
        db.setUserName(url.userName());
        // The URI path starts with a slash, which mid(1) strips to leave the database name.
        db.setDatabaseName(url.path().mid(1));
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
    }
    // The database and query handles go out of scope in the block above before removeDatabase, as
    // Qt needs no handle alive when a connection is removed.
    QSqlDatabase::removeDatabase(name);
}

// A database with no tables at all: a folder that does not exist yet, or a new
// database on the test server.
class EmptyDatabase {
public:
    EmptyDatabase() : engine_(test::testEngine())
    {
        if (engine_ == Engine::Sqlite) {
            // For SQLite the data path is a folder inside the temporary directory that has not
            // been made yet.
            path_ = folder_.filePath(QStringLiteral("Data"));
            return;
        }
        // The pid and part of a UUID make the name unique across processes and runs; Id128 gives
        // hex digits only, so the name stays a plain identifier.
        pgName_ = QStringLiteral("al3admin_%1_%2")
                      .arg(QCoreApplication::applicationPid())
                      .arg(QUuid::createUuid().toString(QUuid::Id128).left(10));
        pgAdmin(QStringLiteral("create database %1").arg(pgName_));
        QUrl url(qEnvironmentVariable("AL3_TEST_PG_URI"));
        // The test database's URI is reused with its path pointed at the new database.
        url.setPath(QLatin1Char('/') + pgName_);
        path_ = url.toString();
    }
    ~EmptyDatabase()
    {
        // Only a Postgres database needs dropping; with (force) ends any sessions still connected
        // to it.
        if (!pgName_.isEmpty())
            pgAdmin(QStringLiteral("drop database if exists %1 with (force)").arg(pgName_));
    }
    Engine engine() const { return engine_; }
    const QString &path() const { return path_; }
    std::unique_ptr<Connection> open() const { return Connection::open(path_, engine_); }

private:
    Engine engine_;
    QTemporaryDir folder_;
    QString path_;
    QString pgName_;
};

// Gives the column names the engine reports for a schema table. The program's own tables are in
// schema al3data on Postgres or the attached al3data database on SQLite, and the rest in public or
// main. Names are lower-cased, so schema column names must be lower case to compare equal.
QSet<QString> columnsOf(Connection &c, const TableDef &table)
{
    Query q(c);
    if (c.engine() == Engine::Postgres)
        q.open(QStringLiteral("select column_name as name from information_schema.columns where table_schema = '%1' "
                              "and table_name = '%2'")
                   .arg(table.own ? QStringLiteral("al3data") : QStringLiteral("public"), table.name));
    else
        q.open(QStringLiteral("select name from pragma_table_info('%1', '%2')")
                   .arg(table.name, table.own ? QStringLiteral("al3data") : QStringLiteral("main")));
    QSet<QString> names;
    for (; !q.eof(); q.next())
        names << q.text(QStringLiteral("name")).toLower();
    return names;
}

int count(Connection &c, const QString &sql)
{
    return c.scalar(sql).toInt();
}

} // namespace

class TestAl3Admin : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void initDbCreatesEveryTable();
    void initDbTwiceChangesNothing();
    void initDbRefusesAPartlyMadeDatabase();
    void initDbDemo();
    void initDbExistingBesideAgencyTables();
    void initDbExistingKeepsOneOfEachRight();
    void loadDictionary();
    void loadDictionaryWithBadLinesLoadsNothing();
    void usageErrors_data();
    void usageErrors();
};

void TestAl3Admin::initTestCase()
{
    // Checked once for the whole class rather than before each test.
    AL3_REQUIRE_ENGINE();
    QVERIFY2(QFile::exists(Admin), "build the al3admin target first");
}

void TestAl3Admin::initDbCreatesEveryTable()
{
    EmptyDatabase db;
    const Run run = al3admin({QStringLiteral("init-db"), QStringLiteral("--data"), db.path()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY(run.out.contains(QStringLiteral("Created 17 tables")));

    auto c = db.open();
    QCOMPARE(schema().size(), size_t(17));
    for (const TableDef &table : schema()) {
        QSet<QString> expected;
        for (const ColumnDef &column : table.columns)
            expected << column.name;
        QCOMPARE(columnsOf(*c, table), expected);
    }
    QCOMPARE(count(*c, QStringLiteral("select count(*) from al3data\\al3settings")), 1);
    // The three counters add up to 0 on a new database.
    QCOMPARE(count(*c, QStringLiteral("select transaction_id + group_id + session_id from al3data\\al3settings")), 0);
    QCOMPARE(count(*c, QStringLiteral("select count(*) from data")), 1);
    // The host counter in data also starts at 0.
    QCOMPARE(count(*c, QStringLiteral("select id from data")), 0);
}

void TestAl3Admin::initDbTwiceChangesNothing()
{
    EmptyDatabase db;
    QCOMPARE(al3admin({QStringLiteral("init-db"), QStringLiteral("--data"), db.path()}).exitCode, 0);
    {
        auto c = db.open();
        c->execute(
            QStringLiteral("insert into users (id, keyfield, loginname, password) values (7, 'Ann', 'ann', 'x')"));
        c->execute(QStringLiteral("update data set id = 41"));
    }
    // The second run adds --demo, yet must still refuse with exit code 1 and create nothing.
    const Run again =
        al3admin({QStringLiteral("init-db"), QStringLiteral("--data"), db.path(), QStringLiteral("--demo")});
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.err.contains(QStringLiteral("already has tables")) &&
                 again.err.contains(QStringLiteral("nothing was changed")),
             qPrintable(again.err));
    QVERIFY(!again.out.contains(QStringLiteral("Created")));

    auto c = db.open();
    QCOMPARE(count(*c, QStringLiteral("select count(*) from users")), 1);
    // The user row and the counter value 41 show that the refused run left existing rows alone,
    // and the empty cinfo and elements show no demo data was added.
    QCOMPARE(count(*c, QStringLiteral("select id from data")), 41);
    QCOMPARE(count(*c, QStringLiteral("select count(*) from data")), 1);
    QCOMPARE(count(*c, QStringLiteral("select count(*) from al3data\\al3settings")), 1);
    QCOMPARE(count(*c, QStringLiteral("select count(*) from cinfo")), 0);
    QCOMPARE(count(*c, QStringLiteral("select count(*) from al3data\\elements")), 0);
}

void TestAl3Admin::initDbRefusesAPartlyMadeDatabase()
{
    EmptyDatabase db;
    if (db.engine() == Engine::Sqlite) {
        // Both files present, the host file holding one of the tables.
        QVERIFY(QDir().mkpath(db.path() + QStringLiteral("/al3data")));
        const QString name = QUuid::createUuid().toString();
        {
            QSqlDatabase sqlite = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            sqlite.setDatabaseName(db.path() + QStringLiteral("/kav3.sqlite"));
            QVERIFY(sqlite.open());
            QVERIFY(QSqlQuery(sqlite).exec(QStringLiteral("create table naiccodes (naic_code text)")));
            sqlite.close();
        }
        QSqlDatabase::removeDatabase(name);
        QFile own(db.path() + QStringLiteral("/al3data/al3data.sqlite"));
        QVERIFY(own.open(QIODevice::WriteOnly));
    } else {
        // On Postgres a single host table stands for the partly made database.
        db.open()->execute(QStringLiteral("create table naiccodes (naic_code text)"));
    }
    const Run run = al3admin({QStringLiteral("init-db"), QStringLiteral("--data"), db.path()});
    QCOMPARE(run.exitCode, 1);
    // The error names the table it found, in parentheses.
    QVERIFY2(run.err.contains(QStringLiteral("(naiccodes)")), qPrintable(run.err));
    auto c = db.open();
    const QString tables = c->engine() == Engine::Postgres
                               ? QStringLiteral("select count(*) from information_schema.tables where table_schema "
                                                "in ('public', 'al3data')")
                               : QStringLiteral("select (select count(*) from main.sqlite_master) + "
                                                "(select count(*) from al3data.sqlite_master)");
    // Exactly one table remains after the refusal, so nothing was created.
    QCOMPARE(count(*c, tables), 1);
}

void TestAl3Admin::initDbDemo()
{
    EmptyDatabase db;
    const Run run =
        al3admin({QStringLiteral("init-db"), QStringLiteral("--demo"), QStringLiteral("--data"), db.path()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains(QStringLiteral("Demo agency:")), qPrintable(run.out));
    auto c = db.open();
    QVERIFY(count(*c, QStringLiteral("select count(*) from al3data\\elements")) > 200);
    QVERIFY(count(*c, QStringLiteral("select count(*) from al3data\\ddt where al3referenceid = 'LOBCD'")) > 50);
    QVERIFY(count(*c, QStringLiteral("select count(*) from cinfo")) > 5);
    QVERIFY(count(*c, QStringLiteral("select count(*) from cpolicy where al3id is not null")) > 5);
    // The host counter equals the highest demo client id.
    QCOMPARE(count(*c, QStringLiteral("select id from data")), count(*c, QStringLiteral("select max(id) from cinfo")));
}

// An agency's database holds the host tables and their rows, but none of the
// program's own structures: the program names the command, which adds them
// without changing a host row, and can be run again.
void TestAl3Admin::initDbExistingBesideAgencyTables()
{
    EmptyDatabase db;
    QCOMPARE(al3admin({QStringLiteral("init-db"), QStringLiteral("--data"), db.path()}).exitCode, 0);
    {
        auto c = db.open();
        c->execute(QStringLiteral("insert into cpolicy (groupid, policyno, al3id) values (3, 'HO 5512038', null)"));
        c->execute(QStringLiteral("insert into cpolicy (groupid, policyno, al3id) values (4, 'AU-778899', 'X1')"));
        c->execute(QStringLiteral("update data set id = 41"));
        c->execute(QStringLiteral("insert into cinfo (id, groupid, keyfield, address1, zip) values (3, 3, "
                                  "'Holloway, Margaret', '1418 Birchwood Ln', '53711')"));
        if (c->engine() == Engine::Postgres) {
            // On Postgres, dropping the al3data schema removes all the program's own tables at
            // once.
            c->execute(QStringLiteral("drop schema al3data cascade"));
        } else {
            // On SQLite the program's search table, its triggers and the client match tables live
            // in the host file and are dropped one by one; the own file is replaced below.
            c->execute(QStringLiteral("drop table main.cpolicy_policyno_fts"));
            c->execute(QStringLiteral("drop trigger cpolicy_policyno_fts_insert"));
            for (const char *trigger : {"insert", "update", "delete"})
                c->execute(QStringLiteral("drop trigger cinfo_match_%1").arg(QLatin1String(trigger)));
            c->execute(QStringLiteral("drop table main.cinfo_match_keys"));
            c->execute(QStringLiteral("drop table main.cinfo_match_queue"));
        }
    }
    if (db.engine() == Engine::Sqlite) {
        // The file's WAL and shared-memory companions go too, so no old journal is replayed into
        // the new empty file.
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(db.path() + QStringLiteral("/al3data/al3data.sqlite") + QLatin1String(suffix));
        QFile own(db.path() + QStringLiteral("/al3data/al3data.sqlite"));
        QVERIFY(own.open(QIODevice::WriteOnly)); // an empty file, as a first start leaves it
    }

    const QString download =
        QDir(QStringLiteral(AL3_TESTS_DIR)).filePath(QStringLiteral("import/fixtures/transfer/one-policy.al3"));
    QTemporaryDir work;
    const QString file = work.filePath(QStringLiteral("one.al3"));
    QVERIFY(QFile::copy(download, file));
    // An import into a database without the program's structures is refused, and the error names
    // the command that adds them.
    const Run refused = al3admin({QStringLiteral("import"), QStringLiteral("--data"), db.path(), file});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains(QStringLiteral("al3admin init-db --existing")), qPrintable(refused.err));

    const Run first =
        al3admin({QStringLiteral("init-db"), QStringLiteral("--existing"), QStringLiteral("--data"), db.path()});
    QVERIFY2(first.exitCode == 0, qPrintable(first.err));
    QVERIFY2(first.out.contains(QStringLiteral("no agency row was changed")), qPrintable(first.out));
    // The one client inserted above is indexed.
    QVERIFY2(first.out.contains(QStringLiteral("Indexed 1 clients")), qPrintable(first.out));
    const Run second =
        al3admin({QStringLiteral("init-db"), QStringLiteral("--existing"), QStringLiteral("--data"), db.path()});
    QVERIFY2(second.exitCode == 0, qPrintable(second.err));
    QVERIFY2(second.out.contains(QStringLiteral("nothing was missing")), qPrintable(second.out));

    auto c = db.open();
    QCOMPARE(count(*c, QStringLiteral("select count(*) from cpolicy")), 2);
    QCOMPARE(count(*c, QStringLiteral("select id from data")), 41);
    QCOMPARE(count(*c, QStringLiteral("select count(*) from al3data\\al3settings")), 1);
    // The policies already there are found by the search structures, once each.
    const QString candidates = policynoContainsCandidates(c->engine(), QStringLiteral("12038"));
    QCOMPARE(count(*c, QStringLiteral("select count(*) from (%1) x").arg(candidates)), 1);
    c->execute(QStringLiteral("insert into cpolicy (groupid, policyno) values (5, 'NEW-512038')"));
    QCOMPARE(count(*c, QStringLiteral("select count(*) from (%1) x").arg(candidates)), 2);

    // The clients already there are found by the client index, and new ones
    // are queued for it, as is a client given a policy (client 5 above).
    ClientMatchIndex index(*c);
    QCOMPARE(index.queuedCount(), 1);
    // The search for "Margaret Holloway" puts client 3, stored as 'Holloway, Margaret', first.
    QCOMPARE(
        index.candidates(MatchKeys::forInsured(MatchSubject::of(QStringLiteral("Margaret Holloway"), {}, {}, {})), 5)
            .value(0)
            .clientId,
        3);
    c->execute(QStringLiteral("insert into cinfo (id, groupid, keyfield) values (4, 4, 'Okafor, Daniel')"));
    // The new client joins the queue, which now holds 2.
    QCOMPARE(index.queuedCount(), 2);

    const Run imported = al3admin({QStringLiteral("import"), QStringLiteral("--data"), db.path(), file});
    QVERIFY2(imported.exitCode == 0, qPrintable(imported.err));
    // The same content again is named and skipped, not stored twice.
    const Run again = al3admin({QStringLiteral("import"), QStringLiteral("--data"), db.path(), file});
    QVERIFY2(again.exitCode == 0, qPrintable(again.err));
    // The first import was session 1.
    QVERIFY2(again.out.contains(QStringLiteral("skipped, already imported in session 1")), qPrintable(again.out));
    // Only one transaction row is stored after the two imports.
    QCOMPARE(count(*c, QStringLiteral("select count(*) from al3data\\al3transactions")), 1);
}

// Rights and code translations stored twice before they were unique:
// --existing names them, keeps one of each and makes the unique indexes,
// instead of failing.
void TestAl3Admin::initDbExistingKeepsOneOfEachRight()
{
    EmptyDatabase db;
    QCOMPARE(al3admin({QStringLiteral("init-db"), QStringLiteral("--data"), db.path()}).exitCode, 0);
    {
        auto c = db.open();
        // The unique indexes are dropped so that duplicates can be stored, as in a database from
        // before the indexes existed.
        c->execute(QStringLiteral("drop index al3data.al3rights_unique"));
        c->execute(QStringLiteral("drop index al3data.al3codedefs_unique"));
        // Three distinct translations among five rows: ('11111', 'HOME', 'H') appears three times,
        // so 2 rows are removed and 3 remain.
        c->execute(QStringLiteral("insert into al3data\\al3codedefs (naic_code, al3_code, carrier_code) values "
                                  "('11111', 'HOME', 'H'), ('11111', 'HOME', 'H'), ('11111', 'HOME', 'HO'), "
                                  "('22222', 'HOME', 'H'), ('11111', 'HOME', 'H')"));
        // Columns here are user, link, type. (4, 2, 1) appears at ids 1, 2 and 5 and (5, 7, 0) at
        // ids 6 and 7; the expected list below keeps the lowest id of each and leaves ids 3 and 4
        // alone.
        c->execute(QStringLiteral("insert into al3data\\al3rights (user_id, link_id, link_type) values (4, 2, 1), "
                                  "(4, 2, 1), (4, 2, 0), (5, 2, 1), (4, 2, 1), (5, 7, 0), (5, 7, 0)"));
    }
    const Run run =
        al3admin({QStringLiteral("init-db"), QStringLiteral("--existing"), QStringLiteral("--data"), db.path()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains(QStringLiteral("User 4 had the download path right 2 3 times; one is kept.")),
             qPrintable(run.out));
    QVERIFY2(run.out.contains(QStringLiteral("User 5 had the carrier umbrella right 7 2 times; one is kept.")),
             qPrintable(run.out));
    QVERIFY2(run.out.contains(QStringLiteral("2 code translation(s) stored more than once were removed")),
             qPrintable(run.out));
    auto c = db.open();
    QCOMPARE(count(*c, QStringLiteral("select count(*) from al3data\\al3codedefs")), 3);
    Query q(*c);
    q.open(QStringLiteral("select id, user_id, link_type, link_id from al3data\\al3rights order by id"));
    QStringList left;
    for (; !q.eof(); q.next())
        left << QStringLiteral("%1:%2/%3/%4")
                    .arg(q.integer(QStringLiteral("id")))
                    .arg(q.integer(QStringLiteral("user_id")))
                    .arg(q.integer(QStringLiteral("link_type")))
                    .arg(q.integer(QStringLiteral("link_id")));
    q.close();
    QCOMPARE(left, (QStringList{QStringLiteral("1:4/1/2"), QStringLiteral("3:4/0/2"), QStringLiteral("4:5/1/2"),
                                QStringLiteral("6:5/0/7")}));
    // The unique index was made again, so a fourth (4, 2, 1) is refused.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, c->execute(QStringLiteral("insert into al3data\\al3rights (user_id, "
                                                                      "link_id, link_type) values (4, 2, 1)")));
}

void TestAl3Admin::loadDictionary()
{
    test::TestDatabase db;
    // The dictionary is read from the source tree.
    const Run run = al3admin({QStringLiteral("load-dictionary"), QStringLiteral("--data"), db.dataPath(),
                              QStringLiteral(AL3_SOURCE_DIR "/resources/dictionary")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    Connection &c = db.connection();
    const int elements = count(c, QStringLiteral("select count(*) from al3data\\elements"));
    const int codes = count(c, QStringLiteral("select count(*) from al3data\\ddt"));
    QVERIFY(elements > 200 && codes > 100);
    QVERIFY2(run.out.contains(QStringLiteral("Loaded %1 rows into al3data\\elements").arg(elements)) &&
                 run.out.contains(QStringLiteral("Loaded %1 rows into al3data\\ddt").arg(codes)),
             qPrintable(run.out));
    // Loading again replaces, it does not add.
    QCOMPARE(al3admin({QStringLiteral("load-dictionary"), QStringLiteral("--data"), db.dataPath(),
                       QStringLiteral(AL3_SOURCE_DIR "/resources/dictionary")})
                 .exitCode,
             0);
    // The counts are unchanged after a second load.
    QCOMPARE(count(c, QStringLiteral("select count(*) from al3data\\elements")), elements);
    QCOMPARE(count(c, QStringLiteral("select count(*) from al3data\\ddt")), codes);
}

void TestAl3Admin::loadDictionaryWithBadLinesLoadsNothing()
{
    test::TestDatabase db;
    QTemporaryDir folder;
    {
        QFile elements(folder.filePath(QStringLiteral("elements.txt")));
        QVERIFY(elements.open(QIODevice::WriteOnly));
        // elements.txt is tab-separated with a header row; its third line has the element "one",
        // which is not a number.
        elements.write("AL3Group\tElement\tStart\tAL3Length\tDescription\n5BPI\t0\t1\t30\tPolicy Group\n"
                       "5BPI\tone\t31\t25\tPolicy Number\n");
        QFile codes(folder.filePath(QStringLiteral("ddt.txt")));
        QVERIFY(codes.open(QIODevice::WriteOnly));
        // ddt.txt is pipe-separated and valid, yet it must not be loaded either, since one bad
        // line stops the whole load.
        codes.write("AL3ReferenceID|AL3CodeValue|AL3CodeDescription\nLOBCD|HOME|Homeowners\n");
    }
    const Run run =
        al3admin({QStringLiteral("load-dictionary"), QStringLiteral("--data"), db.dataPath(), folder.path()});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("elements.txt, line 3: element \"one\" is not a whole number")),
             qPrintable(run.err));
    QVERIFY(run.err.contains(QStringLiteral("nothing was loaded")));
    QCOMPARE(count(db.connection(), QStringLiteral("select count(*) from al3data\\ddt")), 0);
    QCOMPARE(count(db.connection(), QStringLiteral("select count(*) from al3data\\elements")), 0);
}

void TestAl3Admin::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    // Each row is a command line the tool must reject with exit code 2 and usage text.
    QTest::newRow("init-db without --data") << QStringList{QStringLiteral("init-db")};
    QTest::newRow("init-db with an unknown option") << QStringList{QStringLiteral("init-db"), QStringLiteral("--data"),
                                                                   QStringLiteral("x"), QStringLiteral("--force")};
    QTest::newRow("load-dictionary without a folder")
        << QStringList{QStringLiteral("load-dictionary"), QStringLiteral("--data"), QStringLiteral("x")};
}

void TestAl3Admin::usageErrors()
{
    QFETCH(QStringList, args);
    const Run run = al3admin(args);
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.err.contains(QStringLiteral("usage:")));
}

QTEST_GUILESS_MAIN(TestAl3Admin)
#include "tst_db_al3admin.moc"
