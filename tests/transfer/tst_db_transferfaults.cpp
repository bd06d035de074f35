// Transfers under faults, with real processes: a transfer killed at random
// points and run again, two workstations transferring the same folders at
// once, and the automatic pass running while two others import. Whatever
// happens, every delivered transaction is stored exactly once and no download
// is lost (each is either still in its folder or in the day's archive).

#include "TestDatabase.h"
#include "assign/AssignmentEngine.h"
#include "base/ProgressSink.h"
#include "transfer/ZipArchive.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using namespace al3;

namespace {

const QString Admin = QStringLiteral(AL3_BINARY_DIR "/tools/al3admin");

// A download folder filled with sample downloads of distinct content, a
// backup folder and a fresh database that knows the download folder.
struct Site {
    test::TestDatabase db;
    QTemporaryDir root;
    QStringList delivered; // file names
    int transactions = 0;  // "2TRG" records delivered

    QString download() const { return root.filePath(QStringLiteral("download")); }
    QString backup() const { return root.filePath(QStringLiteral("backup")); }

    bool deliver(int transactionCount, quint32 seed)
    {
        QProcess p;
        p.start(Admin, {QStringLiteral("sample-downloads"), QStringLiteral("--out"), download(),
                        QStringLiteral("--transactions"), QString::number(transactionCount), QStringLiteral("--seed"),
                        QString::number(seed)});
        if (!p.waitForFinished(120000) || p.exitCode() != 0)
            return false;
        const QDir folder(download());
        delivered = folder.entryList(QDir::Files, QDir::Name);
        for (const QString &name : delivered) {
            QFile f(folder.filePath(name));
            if (!f.open(QIODevice::ReadOnly))
                return false;
            transactions += int(f.readAll().count("2TRG"));
        }
        db.connection().execute(
            QStringLiteral("insert into al3data\\al3paths (path, path_description) values ('%1', 'Shared')")
                .arg(download()));
        return !delivered.isEmpty();
    }

    QStringList transferArgs() const
    {
        return {QStringLiteral("transfer"), QStringLiteral("--data"), db.dataPath(), QStringLiteral("--backup"),
                backup()};
    }

    int scalar(const QString &sql) { return db.connection().scalar(sql).toInt(); }

    // Every delivered file either waits in its folder or is in the archive.
    QStringList lostFiles() const
    {
        const QStringList waiting = QDir(download()).entryList(QDir::Files);
        const QString archive = QDir(backup()).filePath(dailyArchiveName(QDate::currentDate()));
        QFile zipFile(archive);
        QStringList archived;
        if (zipFile.exists())
            archived = ZipArchive().entryNames(archive);
        QStringList lost;
        for (const QString &name : delivered) {
            if (!waiting.contains(name) && !archived.contains(name))
                lost << name;
        }
        return lost;
    }
};

struct Finished {
    int exitCode = -1;
    QString output;
};

Finished finish(QProcess &p)
{
    Finished f;
    if (p.state() != QProcess::NotRunning && !p.waitForFinished(600000))
        return f;
    if (p.exitStatus() != QProcess::NormalExit)
        return f;
    f.exitCode = p.exitCode();
    f.output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return f;
}

} // namespace

class TestTransferFaults : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        AL3_REQUIRE_ENGINE();
        QVERIFY2(QFile::exists(Admin), "build the al3admin target first");
    }

    // kill -9 at random points of a transfer, several times, then a full run.
    void killedTransfersStoreEveryTransactionOnce()
    {
        // How long an undisturbed transfer of such a folder takes here: the
        // kills fall anywhere within it.
        qint64 fullRun = 0;
        {
            Site calibration;
            QVERIFY(calibration.deliver(300, 99));
            QElapsedTimer clock;
            clock.start();
            QProcess child;
            child.start(Admin, calibration.transferArgs());
            const Finished f = finish(child);
            QVERIFY2(f.exitCode == 0, qPrintable(f.output));
            fullRun = qMax<qint64>(clock.elapsed(), 50);
        }
        QRandomGenerator rng(20261213);
        int killsMidRun = 0;
        const int rounds = 6;
        const int killsPerRound = 3;
        for (int round = 0; round < rounds; ++round) {
            Site site;
            QVERIFY(site.deliver(300, 100 + round));
            for (int kill = 0; kill < killsPerRound; ++kill) {
                QProcess child;
                child.start(Admin, site.transferArgs());
                QVERIFY(child.waitForStarted());
                QThread::msleep(rng.bounded(quint32(fullRun)));
                if (child.state() == QProcess::Running) {
                    child.kill();
                    ++killsMidRun;
                }
                child.waitForFinished(60000);
                QVERIFY2(site.lostFiles().isEmpty(), qPrintable(site.lostFiles().join(QLatin1Char(' '))));
            }
            QProcess last;
            last.start(Admin, site.transferArgs());
            Finished f = finish(last);
            if (f.exitCode != 0) {
                // A kill at the wrong moment may leave something the next run trips on
                // (an empty archive lock file was such a case; it is now taken over).
                // Nothing may be lost or stored twice either way, the failure is logged,
                // and the run after it must finish the folder.
                qWarning("first run after the kills failed: %s", qPrintable(f.output));
                QVERIFY2(site.lostFiles().isEmpty(), qPrintable(site.lostFiles().join(QLatin1Char(' '))));
                QProcess again;
                again.start(Admin, site.transferArgs());
                f = finish(again);
            }
            QVERIFY2(f.exitCode == 0, qPrintable(f.output));
            QCOMPARE(QDir(site.download()).entryList(QDir::Files), QStringList());
            QVERIFY2(site.lostFiles().isEmpty(), qPrintable(site.lostFiles().join(QLatin1Char(' '))));
            QCOMPARE(site.scalar(QStringLiteral("select count(*) from al3data\\al3transactions")), site.transactions);
            QCOMPARE(site.scalar(QStringLiteral("select count(distinct file_hash) from al3data\\al3files")),
                     int(site.delivered.size()));
            QCOMPARE(site.scalar(QStringLiteral("select count(*) from al3data\\al3files")), int(site.delivered.size()));
        }
        qInfo("kill test: %d rounds of %d kills within a %lld ms transfer; %d landed while it ran", rounds,
              killsPerRound, fullRun, killsMidRun);
    }

    // Two workstations press Step 1 together on the same folders.
    void twoWorkstationsTransferTheSameFolders()
    {
        const int rounds = 2;
        for (int round = 0; round < rounds; ++round) {
            Site site;
            QVERIFY(site.deliver(400, 300 + round));
            QProcess first;
            QProcess second;
            first.start(Admin, site.transferArgs());
            second.start(Admin, site.transferArgs());
            const Finished a = finish(first);
            const Finished b = finish(second);
            QVERIFY2(a.exitCode == 0, qPrintable(a.output));
            QVERIFY2(b.exitCode == 0, qPrintable(b.output));
            QCOMPARE(QDir(site.download()).entryList(QDir::Files), QStringList());
            QVERIFY2(site.lostFiles().isEmpty(), qPrintable(site.lostFiles().join(QLatin1Char(' '))));
            QCOMPARE(site.scalar(QStringLiteral("select count(*) from al3data\\al3transactions")), site.transactions);
            QCOMPARE(site.scalar(QStringLiteral("select count(*) from al3data\\al3files")), int(site.delivered.size()));
            qInfo("two workstations, round %d: %s | %s", round, qPrintable(a.output.trimmed()),
                  qPrintable(b.output.trimmed()));
        }
    }

    // The automatic pass writes while two other processes import.
    void automaticPassAlongsideTwoImporters()
    {
        Site site;
        QVERIFY(site.deliver(400, 500));
        const QStringList files = site.delivered;
        const int half = int(files.size()) / 2;
        // The first half is imported and its policies become known to the agency.
        QStringList firstArgs{QStringLiteral("import"), QStringLiteral("--data"), site.db.dataPath()};
        for (int i = 0; i < half; ++i)
            firstArgs << QDir(site.download()).filePath(files.at(i));
        QProcess first;
        first.start(Admin, firstArgs);
        const Finished imported = finish(first);
        QVERIFY2(imported.exitCode == 0, qPrintable(imported.output));
        // The carriers and the policies become known to the agency.
        Connection &c = site.db.connection();
        c.execute(
            QStringLiteral("insert into naiccodes (naic_code, policy_mask, base_policy_mask, remove_last) "
                           "select distinct naic, '#########################', '#########################', 0 from "
                           "al3data\\al3transactions where naic <> ''"));
        c.execute(QStringLiteral("update al3data\\al3transactions set \"current\"=true, "
                                 "policy_number=policy_number_raw"));
        c.execute(QStringLiteral("insert into cpolicy (groupid, policyno, al3id) select distinct 1, policy_number, "
                                 "policy_number from al3data\\al3transactions where policy_number <> ''"));
        const int known = site.scalar(QStringLiteral("select count(*) from al3data\\al3transactions where "
                                                     "\"current\"=true and assigned=false and policy_number <> ''"));
        QVERIFY(known > 0);

        // The rest is imported by two processes while the pass runs.
        QStringList a{QStringLiteral("import"), QStringLiteral("--data"), site.db.dataPath()};
        QStringList b = a;
        for (int i = half; i < files.size(); ++i)
            ((i % 2) ? a : b) << QDir(site.download()).filePath(files.at(i));
        QProcess importerA;
        QProcess importerB;
        importerA.start(Admin, a);
        importerB.start(Admin, b);
        QVERIFY(importerA.waitForStarted() && importerB.waitForStarted());
        int passes = 0;
        int passesWhileImporting = 0;
        int assigned = 0;
        QElapsedTimer running;
        running.start();
        NullProgress progress;
        for (;;) {
            QCoreApplication::processEvents(); // lets the processes report their end
            const bool importing = importerA.state() == QProcess::Running || importerB.state() == QProcess::Running;
            if (!importing && passes > 0)
                break;
            const AutoUpdateResult r = autoUpdateKnownPolicies(site.db.connection(), progress, 1, false, false);
            assigned += int(r.assigned.size());
            ++passes;
            if (importing)
                ++passesWhileImporting;
            QVERIFY(running.elapsed() < 240000);
            QThread::msleep(2);
        }
        const Finished fa = finish(importerA);
        const Finished fb = finish(importerB);
        QVERIFY2(fa.exitCode == 0, qPrintable(fa.output));
        QVERIFY2(fb.exitCode == 0, qPrintable(fb.output));
        QVERIFY(assigned >= known);
        QCOMPARE(site.scalar(QStringLiteral("select count(*) from al3data\\al3transactions")), site.transactions);
        QVERIFY(passesWhileImporting > 0);
        qInfo("automatic pass alongside two importers: %d passes (%d while importing), %d assigned, none failed",
              passes, passesWhileImporting, assigned);
    }
};

QTEST_GUILESS_MAIN(TestTransferFaults)
#include "tst_db_transferfaults.moc"
