/*
 * Exercises the database repair and maintenance commands against throwaway databases and temporary
 * folders. It covers session rollback and full restore from daily zip archives, restoring policy
 * fields from an old SQLite policy file, removing duplicate history transactions, initial import
 * of clients and policies, the maintenance lock, client address sync and moving policies between
 * groups. Helpers in the anonymous namespace build fixtures: Backups pairs a fresh TestDatabase
 * with backup, restore and source folders and writes archives and session rows, and
 * writeOldPolicyFile builds the old file format. Many tests open a second connection with
 * openAnother to hold record locks or make concurrent changes, then check that the command under
 * test refuses, stops or reports rather than writing.
 */
#include "../assign/AssignFixture.h"
#include "RecordingPrompt.h"
#include "TestDatabase.h"
#include "base/ProgressSink.h"
#include "store/CounterReservation.h"
#include "store/Query.h"
#include "store/RecordLocks.h"
#include "transfer/ClientSync.h"
#include "transfer/MaintenanceCommands.h"
#include "transfer/MaintenanceLock.h"
#include "transfer/PolicyFileRestore.h"
#include "transfer/PolicyMove.h"
#include "transfer/RepairError.h"
#include "transfer/SessionRollback.h"
#include "transfer/TransferRun.h"
#include "transfer/ZipArchive.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace al3;
using namespace al3::test;

namespace {

// Default archive day; the rollback tests expect its target folder to be named 8_2_2007, month and
// day unpadded.
const QDate Day(2007, 8, 2);

// A backup folder with daily archives and a restore folder, over a fresh database.
struct Backups {
    // Session rows go here through addSession and are read back through sessionFiles.
    TestDatabase db;
    // Temporary root removed with the fixture; the backup, restore and source folders all live
    // under it.
    QTemporaryDir root;
    // Archive writer that the tests also hand to SessionRollback and TransferRun, so fixture and
    // command work on the same archives.
    ZipArchive zip;
    QString backup() const { return root.path() + QStringLiteral("/backup"); }
    QString restore() const { return root.path() + QStringLiteral("/restore"); }
    Backups()
    {
        // source holds the plain files archiveFiles writes before zipping; restore starts empty so
        // tests can check what, if anything, was extracted.
        QDir(root.path()).mkpath(QStringLiteral("backup"));
        QDir(root.path()).mkpath(QStringLiteral("restore"));
        QDir(root.path()).mkpath(QStringLiteral("source"));
    }
    // Path of the daily archive for a day, named by dailyArchiveName; archiveFiles and the tests'
    // entry checks use this same path, so they meet on one file.
    QString archive(const QDate &day = Day) const { return backup() + QLatin1Char('/') + dailyArchiveName(day); }
    // Writes each name as a small file whose content is the name plus " content", which the
    // rollback test later compares byte for byte, then adds them all to that day's archive in one
    // call.
    void archiveFiles(const QStringList &names, const QDate &day = Day)
    {
        QStringList paths;
        for (const QString &name : names) {
            const QString path = root.path() + QStringLiteral("/source/") + name;
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(name.toUtf8() + " content");
            paths << path;
        }
        // With no names, zip.add is never called and no archive is written for that day.
        if (!paths.isEmpty())
            zip.add(archive(day), paths);
    }
    // Inserts a session row imported by user 1, with each file followed by a carriage return, so
    // {"a.al3","b.al3"} is stored as a.al3\ra.al3... rather, as "a.al3\rb.al3\r"; an empty list
    // passes a null QString to quoteSql.
    void addSession(int id, const QStringList &files, const QDate &day = Day)
    {
        db.connection().execute(
            QStringLiteral("insert into al3data\\al3sessions(session_id, import_by, session_date, "
                           "session_files) values(%1, 1, %2, %3)")
                .arg(id)
                .arg(dateSql(day),
                     quoteSql(files.isEmpty() ? QString() : files.join(QLatin1Char('\r')) + QLatin1Char('\r'))));
    }
    // Returns the stored session_files; the rollback tests treat an invalid QVariant as the row
    // being gone.
    QVariant sessionFiles(int id)
    {
        return db.connection().scalar(
            QStringLiteral("select session_files from al3data\\al3sessions where session_id=%1").arg(id));
    }
};

// Sorts a copy, so comparisons ignore the order in which archives or rollback outcomes list their
// entries.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Sets or clears company_insured_id: a null QString writes SQL null while an empty one is quoted,
// so blank and missing insured ids stay distinct in the initial import data.
void setInsured(Connection &c, int transactionId, const QString &insured)
{
    c.execute(QStringLiteral("update al3data\\al3transactions set company_insured_id=%1 where transaction_id=%2")
                  .arg(insured.isNull() ? QStringLiteral("null") : quoteSql(insured))
                  .arg(transactionId));
}

// Reads a single-value select as an int; used for the count(*) checks.
int count(Connection &c, const QString &select)
{
    return c.scalar(select).toInt();
}

// An old policy file: an SQLite file with one table named after it.
QString writeOldPolicyFile(const QString &folder, const QString &fileName, const QString &tableName,
                           const QList<QVariantList> &rows)
{
    const QString path = folder + QLatin1Char('/') + fileName;
    {
        // The connection object lives only inside this block, so no QSqlDatabase copy remains when
        // removeDatabase runs below; the fixed name oldfile means only one such file is built at a
        // time.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("oldfile"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        QString quoted = tableName;
        // Doubles embedded double quotes so a name such as old "pol"; x becomes a single quoted
        // identifier.
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        q.exec(QStringLiteral("create table \"%1\" (id integer, AL3ID varchar(25), type varchar(30), premium double, "
                              "quotedpremium double, periodstart date, periodend date, active boolean, termdate date, "
                              "termreason varchar(100))")
                   .arg(quoted));
        // Seven values are bound per row, in the order id, AL3ID, type, premium, periodend,
        // active, termreason; quotedpremium, periodstart and termdate stay null.
        for (const QVariantList &row : rows) {
            q.prepare(QStringLiteral("insert into \"%1\" (id, AL3ID, type, premium, periodend, active, termreason) "
                                     "values (?, ?, ?, ?, ?, ?, ?)")
                          .arg(quoted));
            for (const QVariant &v : row)
                q.addBindValue(v);
            q.exec();
        }
        db.close();
    }
    // Drops the named connection so the next call can add oldfile again.
    QSqlDatabase::removeDatabase(QStringLiteral("oldfile"));
    return path;
}

// SHA-1 of the whole file, used to show that restoring left the old policy file byte for byte
// unchanged.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
}

} // namespace

// Qt Test runs the private slots in declaration order with init before each; every test builds its
// own database and folders, so none depends on another's leftovers.
class TestRepair : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test slot, so each one first passes the AL3_REQUIRE_ENGINE check.
    void init() { AL3_REQUIRE_ENGINE(); }

    // --- Session rollback -------------------------------------------------------------------------------------

    void rollback_data()
    {
        QTest::addColumn<QStringList>("sessionFiles");
        QTest::addColumn<QStringList>("otherSessionFiles"); // another session of the same day
        // archived names are zipped into the day's archive; restored and missing are what the
        // rollback should report; archiveAfter lists the entries expected to remain in the
        // archive.
        QTest::addColumn<QStringList>("archived");
        QTest::addColumn<QStringList>("restored");
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<QStringList>("archiveAfter");
        QTest::addColumn<bool>("sessionRemoved");

        // Session lists a and b, the archive holds a, b and c: both are extracted and removed from
        // the archive, leaving only c, and the session row is deleted.
        QTest::newRow("every file comes back, the session goes")
            << QStringList{"a.al3", "b.al3"} << QStringList{} << QStringList{"a.al3", "b.al3", "c.al3"}
            << QStringList{"a.al3", "b.al3"} << QStringList{} << QStringList{"c.al3"} << true;
        // late.al3 is listed but never archived, so it is reported missing and the session row
        // survives holding only that name.
        QTest::newRow("a file missing from the archive is named and kept in the session")
            << QStringList{"a.al3", "late.al3"} << QStringList{} << QStringList{"a.al3"} << QStringList{"a.al3"}
            << QStringList{"late.al3"} << QStringList{} << false;
        // Session 2 of the same day also lists a.al3, so a.al3 stays in the archive after
        // extraction while b.al3 is removed.
        QTest::newRow("an entry another session of the day lists stays in the archive")
            << QStringList{"a.al3", "b.al3"} << QStringList{"a.al3"} << QStringList{"a.al3", "b.al3"}
            << QStringList{"a.al3", "b.al3"} << QStringList{} << QStringList{"a.al3"} << true;
        // An empty session restores nothing, leaves x.al3 in the archive and still deletes its
        // row.
        QTest::newRow("an empty session is forgotten")
            << QStringList{} << QStringList{} << QStringList{"x.al3"} << QStringList{} << QStringList{}
            << QStringList{"x.al3"} << true;
    }
    void rollback()
    {
        QFETCH(QStringList, sessionFiles);
        QFETCH(QStringList, otherSessionFiles);
        QFETCH(QStringList, archived);
        QFETCH(QStringList, restored);
        QFETCH(QStringList, missing);
        QFETCH(QStringList, archiveAfter);
        QFETCH(bool, sessionRemoved);
        Backups b;
        b.archiveFiles(archived);
        // Session 1 is always the one rolled back; session 2 exists only to share the day.
        b.addSession(1, sessionFiles);
        if (!otherSessionFiles.isEmpty())
            b.addSession(2, otherSessionFiles);

        SessionRollback rollback(b.db.connection(), b.zip, b.backup(), b.restore());
        const RollbackOutcome out = rollback.rollback(1);
        // Target folder is the restore folder plus the session day, here 2007-08-02 giving
        // 8_2_2007.
        QCOMPARE(out.targetFolder, b.restore() + QStringLiteral("/8_2_2007"));
        QCOMPARE(sorted(out.restored), sorted(restored));
        QCOMPARE(out.missing, missing);
        // complete() is expected to be true exactly when nothing was missing.
        QCOMPARE(out.complete(), missing.isEmpty());
        // Each restored file must hold the content archiveFiles wrote, showing it came out of the
        // archive.
        for (const QString &name : restored) {
            QFile f(out.targetFolder + QLatin1Char('/') + name);
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(name));
            QCOMPARE(f.readAll(), name.toUtf8() + " content");
        }
        QCOMPARE(sorted(b.zip.entryNames(b.archive())), sorted(archiveAfter));
        QCOMPARE(out.sessionRemoved, sessionRemoved);
        // A removed row reads back as an invalid QVariant; a kept row must list exactly the
        // missing files, parsed back through fileList.
        if (sessionRemoved)
            QVERIFY(!b.sessionFiles(1).isValid());
        else
            QCOMPARE(SessionRollback::fileList(b.sessionFiles(1).toString()), missing);
    }

    void rollbackRefusals_data()
    {
        QTest::addColumn<QString>("fault");
        // Three refusals: a restore parent that does not exist, a record lock on the session row
        // held by another connection, and a session row already deleted.
        QTest::newRow("target folder cannot be made") << "target";
        QTest::newRow("transfer still running elsewhere") << "locked";
        QTest::newRow("session already rolled back") << "gone";
    }
    void rollbackRefusals()
    {
        QFETCH(QString, fault);
        Backups b;
        b.archiveFiles({"a.al3"});
        b.addSession(1, {"a.al3"});
        QString restoreFolder = b.restore();
        // Opened in every case; only the locked case uses it, and keeping it alive keeps that lock
        // held through the rollback call.
        std::unique_ptr<Connection> other = b.db.openAnother();
        // Each branch sets up exactly one fault before the same rollback is attempted.
        if (fault == QLatin1String("target"))
            restoreFolder = b.root.path() + QStringLiteral("/no/such/parent");
        else if (fault == QLatin1String("locked"))
            QCOMPARE(other->locks().tryLock(QStringLiteral("al3sessions"), QStringLiteral("1")), LockResult::Acquired);
        else
            b.db.connection().execute(QStringLiteral("delete from al3data\\al3sessions"));

        SessionRollback rollback(b.db.connection(), b.zip, b.backup(), restoreFolder);
        QVERIFY_THROWS_EXCEPTION(RepairError, rollback.rollback(1));
        // Every refusal must leave the archive entry in place, the session row too unless it was
        // already deleted, and nothing extracted into the restore folder.
        QCOMPARE(b.zip.entryNames(b.archive()), QStringList{"a.al3"});
        if (fault != QLatin1String("gone"))
            QVERIFY(b.sessionFiles(1).isValid());
        QVERIFY(!QFileInfo::exists(b.restore() + QStringLiteral("/8_2_2007/a.al3")));
    }

    void transferHoldsItsSessionRow()
    {
        // Seen from another workstation while the run imports: the session cannot be rolled back.
        struct Watch : NullProgress {
            Connection *other = nullptr;
            int seen = 0;
            QString backup, restore;
            ZipArchive *zip = nullptr;
            // Called as the run reports progress; on the first non-empty label it tries to roll
            // back session 1 from the other connection and records 1 for success or 2 for a
            // RepairError, and it ignores every later label.
            void setLabel(const QString &text) override
            {
                if (text.isEmpty() || seen)
                    return;
                SessionRollback rollback(*other, *zip, backup, restore);
                try {
                    rollback.rollback(1);
                    seen = 1;
                } catch (const RepairError &) {
                    seen = 2;
                }
            }
        };
        Backups b;
        const QString file = b.root.path() + QStringLiteral("/source/a.al3");
        // Copies a real one-policy fixture so the run has something to import and creates session
        // 1.
        QVERIFY(QFile::copy(QStringLiteral(AL3_TESTS_DIR "/import/fixtures/transfer/one-policy.al3"), file));
        std::unique_ptr<Connection> other = b.db.openAnother();
        Watch watch;
        watch.other = other.get();
        watch.zip = &b.zip;
        watch.backup = b.backup();
        watch.restore = b.restore();
        RecordingPrompt prompt;
        // The run reports progress through watch, so the rollback attempt happens while the
        // transfer is still under way.
        TransferRun run(b.db.connection(), b.zip, prompt, watch);
        run.setBackupPath(b.backup());
        run.addFile(file);
        const TransferOutcome out = run.transfer();
        QCOMPARE(out.sessionId, 1);
        // 2 means the rollback was refused during the run, so the session row was held until the
        // run finished.
        QCOMPARE(watch.seen, 2);
        // Once the run has ended, the session can be rolled back.
        SessionRollback rollback(*other, b.zip, b.backup(), b.restore());
        QVERIFY(rollback.rollback(1).sessionRemoved);
    }

    void fullRestore()
    {
        Backups b;
        b.archiveFiles({"one.al3", "two.al3", "three.al3"}, QDate(2007, 8, 2));
        b.archiveFiles({"four.al3"}, QDate(2007, 8, 3));
        // A non-archive file in the backup folder, expected not to be counted as an archive.
        QFile notes(b.backup() + QStringLiteral("/notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.close();
        SessionRollback rollback(b.db.connection(), b.zip, b.backup(), b.restore());
        NullProgress progress;
        const FullRestoreOutcome out = rollback.fullRestore(progress);
        // Two archives and four files; each file is named by archive day plus an index, 8_2_2007_0
        // to 8_2_2007_2 for the three files of the first day and 8_3_2007_0 for the single file of
        // the next.
        QCOMPARE(out.archives, 2);
        QCOMPARE(out.files, 4);
        QDir target(out.targetFolder);
        QCOMPARE(target.entryList(QDir::Files, QDir::Name),
                 (QStringList{"8_2_2007_0", "8_2_2007_1", "8_2_2007_2", "8_3_2007_0"}));
    }

    void fullRestoreStopsOnFailedRename()
    {
        Backups b;
        b.archiveFiles({"one.al3"}, QDate(2007, 8, 2));
        b.archiveFiles({"four.al3"}, QDate(2007, 8, 3));
        // A non-empty directory already sitting at the first target name makes that rename fail.
        QDir(b.restore()).mkpath(QStringLiteral("full_restore/8_2_2007_0/blocker"));
        SessionRollback rollback(b.db.connection(), b.zip, b.backup(), b.restore());
        NullProgress progress;
        try {
            rollback.fullRestore(progress);
            QFAIL("a failed rename must stop Full Restore");
        } catch (const RepairError &e) {
            // The error must name the entry whose rename failed.
            QVERIFY2(e.message().contains(QStringLiteral("8_2_2007_0")), qPrintable(e.message()));
        }
        // Restoring stopped at the first archive, so the later day's file was never produced.
        QVERIFY(!QFileInfo::exists(b.restore() + QStringLiteral("/full_restore/8_3_2007_0")));
    }

    // --- Restore from File ------------------------------------------------------------------------------------

    void restoreFromFile_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("tableName");
        // premium and active are the RestoreFields boxes; restored is the count of policies
        // rewritten.
        QTest::addColumn<bool>("premium");
        QTest::addColumn<bool>("active");
        QTest::addColumn<int>("restored");
        QTest::addColumn<double>("premiumAfter");   // policy 1
        QTest::addColumn<double>("blankIdPremium"); // policy 2: its old row has a blank AL3ID
        // Only premium chosen: policy 1 takes the old 900, and policy 2 keeps 100 because its only
        // walked old row has a blank AL3ID.
        QTest::newRow("premium copied, blank AL3ID skipped") << "oldpol.adt"
                                                             << "oldpol" << true << false << 1 << 900.0 << 100.0;
        // With no box chosen the walk still reads rows but writes no policy, so both keep 100.
        QTest::newRow("no box checked rewrites nothing") << "oldpol.adt"
                                                         << "oldpol" << false << false << 0 << 100.0 << 100.0;
        // A table name with quotes and a semicolon, with active also chosen, must still be found
        // and read.
        QTest::newRow("a table name needing quotes") << "old \"pol\"; x.adt"
                                                     << "old \"pol\"; x" << true << true << 1 << 900.0 << 100.0;
    }
    void restoreFromFile()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, tableName);
        QFETCH(bool, premium);
        QFETCH(bool, active);
        QFETCH(int, restored);
        QFETCH(double, premiumAfter);
        QFETCH(double, blankIdPremium);
        TestDatabase db;
        Connection &c = db.connection();
        const int p1 = addPolicy(c, 7, QStringLiteral("P1"), QStringLiteral("P1"));
        const int p2 = addPolicy(c, 7, QStringLiteral("P2"), QStringLiteral("P2"));
        QTemporaryDir folder;
        // Four old rows: P1 matches policy 1, a spaces-only AL3ID and a null AL3ID both point at
        // policy 2, and id 999 matches no policy.
        const QString file = writeOldPolicyFile(folder.path(), fileName, tableName,
                                                {{p1, "P1", "AUTO", 900.0, QDate(2030, 1, 1), false, "moved"},
                                                 {p2, "  ", "AUTO", 800.0, QDate(2030, 1, 1), false, "x"},
                                                 {p2, QVariant(), "AUTO", 700.0, QDate(2030, 1, 1), false, "x"},
                                                 {999, "P9", "AUTO", 1.0, QDate(2030, 1, 1), false, "x"}});
        const QByteArray before = fileHash(file);
        RestoreFields fields;
        fields.premium = premium;
        fields.active = active;
        NullProgress progress;
        const RestoreOutcome out = restorePoliciesFromFile(c, file, fields, progress);
        QCOMPARE(out.read, 3); // rows with a null AL3ID are not walked
        QCOMPARE(out.restored, restored);
        // Only the spaces-only AL3ID counts as blank; the 999 row is read but restores nothing, so
        // read is 3 and restored is at most 1.
        QCOMPARE(out.skippedBlankId, 1);
        // -1 means no locked policy stopped the walk.
        QCOMPARE(out.stoppedAt, -1);
        QCOMPARE(c.scalar(QStringLiteral("select premium from cpolicy where id=%1").arg(p1)).toDouble(), premiumAfter);
        QCOMPARE(c.scalar(QStringLiteral("select premium from cpolicy where id=%1").arg(p2)).toDouble(),
                 blankIdPremium);
        QCOMPARE(c.scalar(QStringLiteral("select \"type\" from cpolicy where id=%1").arg(p1)).toString(),
                 QStringLiteral("HO")); // line of business not chosen
        // active is written from the old row's false only when chosen; otherwise policy 1 keeps
        // its true.
        QCOMPARE(c.scalar(QStringLiteral("select active from cpolicy where id=%1").arg(p1)).toBool(), !active);
        // Restoring must only read the old file.
        QCOMPARE(fileHash(file), before);
    }

    void restoreFromFileRefusals_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("tableName");
        // The table inside is named other, not after the file, so the file is refused.
        QTest::newRow("file without the table of its name") << "oldpol.adt"
                                                            << "other";
        // The file's stem is SQL-like text that names no table in the file, and it is expected to
        // be refused rather than run.
        QTest::newRow("table name that is an injection") << "x where 1=1; --.adt"
                                                         << "oldpol";
    }
    void restoreFromFileRefusals()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, tableName);
        TestDatabase db;
        const int p1 = addPolicy(db.connection(), 7, QStringLiteral("P1"), QStringLiteral("P1"));
        QTemporaryDir folder;
        const QString file = writeOldPolicyFile(folder.path(), fileName, tableName,
                                                {{p1, "P1", "AUTO", 900.0, QDate(2030, 1, 1), false, "x"}});
        RestoreFields fields;
        fields.premium = true;
        NullProgress progress;
        QVERIFY_THROWS_EXCEPTION(RepairError, restorePoliciesFromFile(db.connection(), file, fields, progress));
        // A refusal writes nothing: the only policy keeps its starting premium of 100.
        QCOMPARE(db.connection().scalar(QStringLiteral("select premium from cpolicy")).toDouble(), 100.0);
    }

    void restoreFromFileStopsAtLockedPolicy()
    {
        TestDatabase db;
        Connection &c = db.connection();
        const int p1 = addPolicy(c, 7, QStringLiteral("P1"), QStringLiteral("P1"));
        const int p2 = addPolicy(c, 7, QStringLiteral("P2"), QStringLiteral("P2"));
        const int p3 = addPolicy(c, 7, QStringLiteral("P3"), QStringLiteral("P3"));
        QTemporaryDir folder;
        const QString file = writeOldPolicyFile(folder.path(), QStringLiteral("old.adt"), QStringLiteral("old"),
                                                {{p1, "P1", "A", 1.0, QDate(), true, "x"},
                                                 {p2, "P2", "A", 2.0, QDate(), true, "x"},
                                                 {p3, "P3", "A", 3.0, QDate(), true, "x"}});
        std::unique_ptr<Connection> other = db.openAnother();
        // Another connection locks policy 2's record, so the walk should stop there.
        QCOMPARE(other->locks().tryLock(QStringLiteral("cpolicy"), QString::number(p2)), LockResult::Acquired);
        RestoreFields fields;
        fields.premium = true;
        NullProgress progress;
        const RestoreOutcome out = restorePoliciesFromFile(c, file, fields, progress);
        // Policy 1 got its old premium 1.0, policy 2 is reported in stoppedAt, and policy 3 after
        // it keeps 100, showing the walk stops instead of skipping past the lock.
        QCOMPARE(out.restored, 1);
        QCOMPARE(out.stoppedAt, p2);
        QCOMPARE(c.scalar(QStringLiteral("select premium from cpolicy where id=%1").arg(p1)).toDouble(), 1.0);
        QCOMPARE(c.scalar(QStringLiteral("select premium from cpolicy where id=%1").arg(p3)).toDouble(), 100.0);
    }

    // --- Remove History Dupes ---------------------------------------------------------------------------------

    void removeHistoryDupes_data()
    {
        // Each row: id, policy, effective (invalid = null), type, current, assigned. kept: ids left.
        QTest::addColumn<QList<QVariantList>>("rows");
        // Ids expected to remain in the table; their order does not matter because the test sorts
        // them.
        QTest::addColumn<QList<int>>("kept");
        const QDate e(2026, 2, 15);
        // Empty or spaces-only policy numbers never group, so all four rows stay.
        QTest::newRow("blank policy numbers are never duplicates")
            << QList<QVariantList>{{1, "", e, "RWL", true, false},
                                   {2, "", e, "RWL", true, false},
                                   {3, "   ", e, "RWL", true, false},
                                   {4, "   ", e, "RWL", true, false}}
            << QList<int>{1, 2, 3, 4};
        // In one set sharing policy, effective date and type, the current row wins over an
        // assigned one.
        QTest::newRow("the current row of a set is kept") << QList<QVariantList>{{1, "P1", e, "RWL", false, false},
                                                                                 {2, "P1", e, "RWL", true, false},
                                                                                 {3, "P1", e, "RWL", false, true}}
                                                          << QList<int>{2};
        // With no current row, the assigned row 2 is kept over row 1.
        QTest::newRow("else an assigned row")
            << QList<QVariantList>{{1, "P1", e, "RWL", false, false}, {2, "P1", e, "RWL", false, true}}
            << QList<int>{2};
        // Ids 5 and 3, neither current nor assigned: the lower id 3 stays whatever the insertion
        // order.
        QTest::newRow("else the lowest id")
            << QList<QVariantList>{{5, "P1", e, "RWL", false, false}, {3, "P1", e, "RWL", false, false}}
            << QList<int>{3};
        // Rows 1 and 2 share a null date and form one set, keeping the current row 1; row 3 with a
        // date stands alone.
        QTest::newRow("null effective dates form a set") << QList<QVariantList>{{1, "P1", QDate(), "RWL", true, false},
                                                                                {2, "P1", QDate(), "RWL", false, false},
                                                                                {3, "P1", e, "RWL", false, false}}
                                                         << QList<int>{1, 3};
        // The same policy with a different date or type makes separate sets, so nothing is
        // deleted.
        QTest::newRow("different dates or types are not duplicates")
            << QList<QVariantList>{{1, "P1", e, "RWL", true, false},
                                   {2, "P1", e.addDays(1), "RWL", true, false},
                                   {3, "P1", e, "PCH", true, false}}
            << QList<int>{1, 2, 3};
        // More policies than one delete statement takes: every slice is done.
        QList<QVariantList> many;
        QList<int> firsts;
        // For p=0 the rows are 1 and 5001 with 5001 current, so 5001 is kept; for p=1 they are 2
        // and 5002 with neither current, so the lower id 2 is kept.
        for (int p = 0; p < 1100; ++p) {
            // Zero-padded to five digits, giving distinct names M00000 to M01099.
            const QString policy = QStringLiteral("M%1").arg(p, 5, 10, QLatin1Char('0'));
            many << QVariantList{p + 1, policy, e, "RWL", false, false}
                 << QVariantList{p + 5001, policy, e, "RWL", p % 2 == 0, false};
            firsts << (p % 2 == 0 ? p + 5001 : p + 1);
        }
        // 1100 policies, more than one delete statement takes, so every slice must be done.
        QTest::newRow("many policies") << many << firsts;
    }
    void removeHistoryDupes()
    {
        QFETCH(QList<QVariantList>, rows);
        QFETCH(QList<int>, kept);
        TestDatabase db;
        Connection &c = db.connection();
        for (const QVariantList &r : rows) {
            Txn t;
            t.id = r.at(0).toInt();
            t.policy = r.at(1).toString();
            t.effective = r.at(2).toDate();
            t.transactionType = r.at(3).toString();
            t.current = r.at(4).toBool();
            t.assigned = r.at(5).toBool();
            addTransaction(c, t);
        }
        NullProgress progress;
        const DupesOutcome out = al3::removeHistoryDupes(c, progress);
        // Deleted must equal rows minus kept, e.g. 2200 minus 1100 in the many-policies row.
        QCOMPARE(out.deleted, static_cast<int>(rows.size() - kept.size()));
        Query q(c);
        q.open(QStringLiteral("select transaction_id from al3data\\al3transactions order by transaction_id"));
        QList<int> left;
        for (; !q.eof(); q.next())
            left << q.integer(QStringLiteral("transaction_id"));
        // kept is sorted because left comes back ordered by transaction_id.
        std::sort(kept.begin(), kept.end());
        QCOMPARE(left, kept);
    }

    // --- Initial Import ---------------------------------------------------------------------------------------

    void initialImport()
    {
        TestDatabase db;
        Connection &c = db.connection();
        addCarrier(c, QStringLiteral("11111"), QStringLiteral("ACME"), QStringLiteral("Acme Mutual"));
        addClient(c, 40, QStringLiteral("Existing, Eve"));
        struct Row {
            int id;
            QString insured;
            QString sender;
            QString policy;
            bool current;
        };
        const QList<Row> rows = {
            {1, "INS1", "SENDA", "P1", true}, // two senders, never assigned: a client each
            {2, "INS1", "SENDB", "P2", true},
            {3, "INS2", "SENDA", "P3", true}, // reuses client 40 (an earlier transaction of INS2)
            {4, "INS3", "SENDA", "P4", true}, // earlier assigned_to names a client that is gone: new client
            {5, "", "SENDA", "P5", true},     // blank insured id: skipped
            {6, "Unknown", "SENDA", "P6", true},
            {7, "INS4", "SENDA", "", true},    // no policy number
            {8, "INS5", "SENDA", "P8", false}, // only a transaction that is not current: no client
        };
        for (const Row &r : rows) {
            Txn t;
            t.id = r.id;
            t.policy = r.policy;
            t.messageAddress = r.sender;
            t.current = r.current;
            addTransaction(c, t);
            setInsured(c, r.id, r.insured);
        }
        // Two older assigned transactions: 90 points INS2 at existing client 40, and 91 points
        // INS3 at client 77, which was never added.
        for (const auto &[id, client, insured] : {std::tuple{90, 40, "INS2"}, std::tuple{91, 77, "INS3"}}) {
            Txn t;
            t.id = id;
            t.policy = QStringLiteral("OLD%1").arg(id);
            t.assigned = true;
            addTransaction(c, t);
            setInsured(c, id, QLatin1String(insured));
            c.execute(QStringLiteral("update al3data\\al3transactions set assigned_to=%1 where transaction_id=%2")
                          .arg(client)
                          .arg(id));
        }
        RecordingPrompt prompt;
        NullProgress progress;
        const InitialImportOutcome out = al3::initialImport(c, prompt, progress, 3);
        // INS1 from SENDA, INS1 from SENDB and INS3 each get a new client, INS2 reuses client 40,
        // and P1 to P4 become policies; cinfo then holds client 40 plus the three new ones.
        QCOMPARE(out.clientsCreated, 3);
        QCOMPARE(out.clientsReused, 1);
        QCOMPARE(out.policiesCreated, 4);
        QCOMPARE(out.emptyGroups, 1);
        QVERIFY(out.skipped.isEmpty());
        // No client or group may have a non-positive id.
        QCOMPARE(count(c, QStringLiteral("select count(*) from cinfo where id<=0 or groupid<=0")), 0);
        QCOMPARE(count(c, QStringLiteral("select count(*) from cinfo")), 4);
        QCOMPARE(
            c.scalar(QStringLiteral("select assigned_to from al3data\\al3transactions where transaction_id=3")).toInt(),
            40);
        const int a =
            c.scalar(QStringLiteral("select assigned_to from al3data\\al3transactions where transaction_id=1")).toInt();
        const int b =
            c.scalar(QStringLiteral("select assigned_to from al3data\\al3transactions where transaction_id=2")).toInt();
        // The same insured under two senders must land on two different clients.
        QVERIFY(a > 0 && b > 0 && a != b);
        // Transaction 4 must not be tied to the missing client 77.
        QVERIFY(c.scalar(QStringLiteral("select assigned_to from al3data\\al3transactions where transaction_id=4"))
                    .toInt() != 77);
        // Blank insured, Unknown, no policy number and not-current rows all stay unassigned.
        QCOMPARE(count(c, QStringLiteral("select count(*) from al3data\\al3transactions where transaction_id in "
                                         "(5, 6, 7, 8) and assigned=true")),
                 0);

        // A second run finds nothing left to import.
        const InitialImportOutcome again = al3::initialImport(c, prompt, progress, 3);
        // A second run creates nothing, so the client and policy counts stay at 4.
        QCOMPARE(again.clientsCreated, 0);
        QCOMPARE(again.policiesCreated, 0);
        QCOMPARE(count(c, QStringLiteral("select count(*) from cinfo")), 4);
        QCOMPARE(count(c, QStringLiteral("select count(*) from cpolicy")), 4);
    }

    void initialImportSkipsGroupWhenCounterStaysLocked()
    {
        TestDatabase db;
        Connection &c = db.connection();
        addCarrier(c, QStringLiteral("11111"), QStringLiteral("ACME"), QString());
        Txn t;
        t.id = 1;
        t.policy = QStringLiteral("P1");
        addTransaction(c, t);
        setInsured(c, 1, QStringLiteral("INS1"));
        std::unique_ptr<Connection> other = db.openAnother();
        // Another connection holds the counter reservation lock, so no ids can be reserved during
        // the import.
        QCOMPARE(other->locks().tryLock(CounterReservation::LockName, QStringLiteral("data")), LockResult::Acquired);
        RecordingPrompt prompt;
        NullProgress progress;
        const InitialImportOutcome out = al3::initialImport(c, prompt, progress, 3, 200);
        // The INS1 group is reported as skipped and nothing is written: no client, no policy, no
        // assignment.
        QCOMPARE(out.skipped.size(), 1);
        QCOMPARE(out.skipped.first().companyInsuredId, QStringLiteral("INS1"));
        QCOMPARE(count(c, QStringLiteral("select count(*) from cinfo")), 0);
        QCOMPARE(count(c, QStringLiteral("select count(*) from cpolicy")), 0);
        QCOMPARE(count(c, QStringLiteral("select count(*) from al3data\\al3transactions where assigned=true")), 0);
    }

    void maintenanceCommandsRunOneAtATime()
    {
        TestDatabase db;
        Txn t;
        t.id = 1;
        t.policy = QStringLiteral("P1");
        t.assigned = true;
        addTransaction(db.connection(), t);
        std::unique_ptr<Connection> other = db.openAnother();
        {
            // While another connection holds the maintenance lock, unassignAll refuses and changes
            // nothing.
            const MaintenanceLock busy(*other);
            QVERIFY_THROWS_EXCEPTION(RepairError, unassignAll(db.connection()));
            QCOMPARE(count(db.connection(),
                           QStringLiteral("select count(*) from al3data\\al3transactions where assigned=true")),
                     1);
        }
        // Once the scope ends and the lock is released, unassignAll runs and returns the one row
        // it unassigned.
        QCOMPARE(unassignAll(db.connection()), 1);
        QCOMPARE(
            count(db.connection(), QStringLiteral("select count(*) from al3data\\al3transactions where assigned=true")),
            0);
    }

    // --- Client Sync ------------------------------------------------------------------------------------------

    void clientSync()
    {
        TestDatabase db;
        Connection &c = db.connection();
        // Client 10 starts with an old address that a sync should overwrite.
        addClient(c, 10, QStringLiteral("Adams, Ann"), QStringLiteral("1 Old Rd"), QString(), QStringLiteral("Oldtown"),
                  QStringLiteral("IL"), QStringLiteral("60000"));
        // Two flagged transactions for client 10, the later-dated one with the newer street, each
        // given an address record through addGroup.
        for (const auto &[id, date, street] :
             {std::tuple{1, QDate(2026, 1, 1), "5 OLDER ST"}, std::tuple{2, QDate(2026, 3, 1), "9 NEWER AVE"}}) {
            Txn t;
            t.id = id;
            t.policy = QStringLiteral("P%1").arg(id);
            addTransaction(c, t);
            c.execute(QStringLiteral("update al3data\\al3transactions set sync_flag=true, assigned_to=10, "
                                     "transaction_date=%1 where transaction_id=%2")
                          .arg(dateSql(date))
                          .arg(id));
            addGroup(c, id, id,
                     addressRecord(QLatin1String(street), QString(), QStringLiteral("SPRINGFIELD"),
                                   QStringLiteral("IL"), QStringLiteral("62701")));
        }
        Query list(c);
        list.open(ClientSync::flaggedListStatement());
        QCOMPARE(list.integer(QStringLiteral("transaction_id")), 2); // newest first within the client
        const QString newest = list.text(QStringLiteral("al3_line"));
        list.close();

        // Handled on another workstation meanwhile: reported, nothing written.
        std::unique_ptr<Connection> other = db.openAnother();
        // The other workstation ignores transaction 2 first, so a later sync of it returns false
        // and leaves the address alone.
        QVERIFY(ClientSync::ignore(*other, 2));
        QVERIFY(!ClientSync::sync(c, 10, 2, newest, 5));
        QCOMPARE(c.scalar(QStringLiteral("select address1 from cinfo where id=10")).toString(),
                 QStringLiteral("1 Old Rd"));

        // Transaction 1 is still flagged: its address is written and its flag cleared together.
        Query q(c);
        q.open(ClientSync::flaggedListStatement());
        QCOMPARE(q.integer(QStringLiteral("transaction_id")), 1);
        const QString line = q.text(QStringLiteral("al3_line"));
        q.close();
        // Syncing transaction 1 writes its street, cased as 5 Older St, sets changeid to the 5
        // passed in and clears the flag in the same step.
        QVERIFY(ClientSync::sync(c, 10, 1, line, 5));
        QCOMPARE(c.scalar(QStringLiteral("select address1 from cinfo where id=10")).toString(),
                 QStringLiteral("5 Older St"));
        QCOMPARE(c.scalar(QStringLiteral("select changeid from cinfo where id=10")).toInt(), 5);
        QCOMPARE(count(c, QStringLiteral("select count(*) from al3data\\al3transactions where sync_flag=true")), 0);
        // With the flag already cleared, ignore finds nothing to act on and returns false.
        QVERIFY(!ClientSync::ignore(c, 1));
    }

    // --- Move Policy ------------------------------------------------------------------------------------------

    void movePolicies()
    {
        TestDatabase db;
        Connection &c = db.connection();
        // Three policies start in group 1.
        const int p1 = addPolicy(c, 1, QStringLiteral("A"));
        const int p2 = addPolicy(c, 1, QStringLiteral("B"));
        const int p3 = addPolicy(c, 1, QStringLiteral("C"));
        // Moved by another workstation after the list was read.
        db.openAnother()->execute(QStringLiteral("update cpolicy set groupid=3 where id=%1").arg(p3));
        // Moving from group 1 to group 2 moves only the policies still in group 1; p3 is reported
        // as not moved and stays in group 3.
        const MoveOutcome out = al3::movePolicies(c, 1, 2, {p1, p2, p3});
        QCOMPARE(out.moved, (QList<int>{p1, p2}));
        QCOMPARE(out.notMoved, QList<int>{p3});
        QCOMPARE(count(c, QStringLiteral("select count(*) from cpolicy where groupid=2")), 2);
        QCOMPARE(count(c, QStringLiteral("select count(*) from cpolicy where groupid=3")), 1);
        // The same client on both sides leaves everything where it is.
        QCOMPARE(al3::movePolicies(c, 2, 2, {p1}).moved, QList<int>{p1});
        QCOMPARE(count(c, QStringLiteral("select count(*) from cpolicy where groupid=2")), 2);
    }
};

// Runs the test class without a GUI application; the moc include supplies the Q_OBJECT code for
// this file's class.
QTEST_GUILESS_MAIN(TestRepair)
#include "tst_db_repair.moc"
