/*
 * Runs TransferRun end to end against a fresh test database and a temporary installation folder.
 * Each test builds an Installation, registers download folders in al3paths and drops fixture or
 * hand-built AL3 files into them. It lists the files with initializeFileListFromPaths or addFile
 * and calls transfer. It then checks the TransferOutcome, the session and transaction rows, the
 * entries in the day's zip archive, the files left on disk and the HTML summary rows.
 * RecordingProgress and RecordingPrompt keep what the run reports, and onLabel lets a test call
 * requestStop at a chosen progress label, so stops land at a known point.
 */
#include "RecordingPrompt.h"
#include "TestDatabase.h"
#include "TestInstallation.h"
#include "base/ProgressSink.h"
#include "format/AL3RecordBuilder.h"
#include "store/Query.h"
#include "transfer/ArchiveBatch.h"
#include "transfer/DirectoryControl.h"
#include "transfer/ImportedFiles.h"
#include "transfer/TransferRun.h"
#include "transfer/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <unistd.h>

#include <functional>

using namespace al3;

namespace {

// The fixture folder, taken from the AL3_TESTS_DIR macro; the trailing slash lets a fixture name
// be appended directly, as deliver does.
const QString Fixtures = QStringLiteral(AL3_TESTS_DIR "/import/fixtures/transfer/");
// The cell attribute of grey summary rows; tests look for it to check which rows the summary
// shades grey and which it leaves white.
const QString Grey = QStringLiteral("bgcolor=\"#E8E8E8\"");

// Builds one "2TRG" record with fixed fields and the given date written in two places. An empty
// date leaves both places blank, and the import then fails on that record, as
// failsAtTheLastTransaction relies on.
QByteArray transactionHeader(const QByteArray &date)
{
    return AL3RecordBuilder("2TRG", 212, "001", ' ')
        .text(25, 1, "P")
        .text(26, 5, "AUTOP")
        .text(197, 8, date)
        .text(205, 8, date)
        .record();
}

QByteArray remark(const QByteArray &text)
{
    // A "5RMK" record with the given text, placed after each header so every transaction carries a
    // record of its own.
    return AL3RecordBuilder("5RMK", 90, "001", ' ').header('F', 1, 1).text(31, 60, text).record();
}

// Two good transactions, then one whose header has no dates: the import
// stops at its fifth record.
QByteArray failsAtTheLastTransaction()
{
    // Six records, each ended by CR LF. They are counted 1 header, 2 remark, 3 header, 4 remark, 5
    // dateless header, so the failure comes at record 5, after two complete transactions.
    QByteArray out;
    for (const QByteArray &r : {transactionHeader("20240501"), remark("FIRST"), transactionHeader("20240502"),
                                remark("SECOND"), transactionHeader(""), remark("THIRD")})
        out += r + "\r\n";
    return out;
}

// Keeps every label the run shows; onLabel lets a test act in the middle of a run.
class RecordingProgress : public NullProgress {
public:
    // Keeps every label in order, then calls onLabel at once. The callback runs inside the run, so
    // a requestStop made there arrives while the named file is in progress.
    void setLabel(const QString &text) override
    {
        labels << text;
        if (onLabel)
            onLabel(text);
    }
    // Every label shown, in the order shown; tests search it for texts such as "file 2 of 2:
    // importing...".
    QStringList labels;
    // Optional; left empty it is skipped, so tests that do not set it only record labels.
    std::function<void(const QString &)> onLabel;
};

// An installation around a fresh database, with a transfer run over its
// download, backup and HTML folders.
struct Installation {
    // Members are built in declaration order, and the order matters. root takes &db, and run takes
    // db's connection plus the zip, prompt and progress declared above it, so each exists before
    // run is constructed.
    test::TestDatabase db;
    test::TestInstallation root{&db};
    ZipArchive zip;
    test::RecordingPrompt prompt;
    RecordingProgress progress;
    TransferRun run{db.connection(), zip, prompt, progress};

    // Writes a file of that content into the folder (relative to the root).
    QString write(const QString &folder, const QString &name, const QByteArray &content)
    {
        // mkpath creates the folder and any parents if absent. The target path is returned even
        // when the file cannot be opened, in which case nothing is written.
        QDir(root.root()).mkpath(folder);
        const QString target = path(folder + QLatin1Char('/') + name);
        QFile f(target);
        if (f.open(QIODevice::WriteOnly))
            f.write(content);
        return target;
    }
    // Points the run's backup at download/backup under the root and its HTML output at the
    // installation's HTML folder. It also writes a transactions.html template whose
    // <#transactions> placeholder sits inside a table, which is why summaryPage comes back as
    // "<table>" plus the joined rows plus "</table>".
    Installation()
    {
        run.setBackupPath(path(QStringLiteral("download/backup")));
        run.setHtmlPath(root.htmlFolder());
        root.writeHtml(QStringLiteral("transactions.html"), "<table><#transactions></table>");
    }
    // Resolves a path relative to the installation root; tests use it both for folders and for
    // folder-plus-pattern strings stored in al3paths.
    QString path(const QString &relative) const { return root.path(relative); }
    // Copies a fixture into the folder (relative to the root); returns its path.
    QString deliver(const QString &fixture, const QString &folder, const QString &name)
    {
        // Copies a fixture file under the given name into the folder and returns the full path of
        // the copy.
        return root.deliver(Fixtures + fixture, folder, name);
    }
    // Registers a folder (optionally with a pattern) as a download path. It then reads the new
    // row's id back by its description, so each description must be unique within a test or the
    // select can return another row.
    int addPath(const QString &folderAndPattern, const QString &description)
    {
        db.connection().execute(
            QStringLiteral("insert into al3data\\al3paths (path, path_description) values ('%1', '%2')")
                .arg(folderAndPattern, description));
        return db.connection()
            .scalar(QStringLiteral("select id from al3data\\al3paths where path_description='%1'").arg(description))
            .toInt();
    }
    // The session's file list, each name followed by a CR, for example "a.al3\rb.al3\r" for two
    // files.
    QString sessionFiles(int sessionId)
    {
        return db.connection()
            .scalar(QStringLiteral("select session_files from al3data\\al3sessions where session_id=%1").arg(sessionId))
            .toString();
    }
    // First column of the first row as an int, for count(*) and sum queries.
    int count(const QString &select) { return db.connection().scalar(select).toInt(); }
    // Entry names inside the archive file the run names for today, in the order the archive
    // returns them.
    QStringList archived() const { return zip.entryNames(run.todaysArchive()); }
};

} // namespace

class TestTransferRun : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before every test function, so this requirement is checked once per test.
    void init() { AL3_REQUIRE_ENGINE(); }

    // Two files in one registered folder become one session: 2 transactions from two-policies plus
    // 1 from one-policy make the 3 expected.
    void transfersEveryFileAsOneSession()
    {
        Installation in;
        const int pathId = in.addPath(in.path(QStringLiteral("download")), QStringLiteral("Main"));
        const QString a =
            in.deliver(QStringLiteral("two-policies.al3"), QStringLiteral("download"), QStringLiteral("a.al3"));
        const QString b =
            in.deliver(QStringLiteral("one-policy.al3"), QStringLiteral("download"), QStringLiteral("b.al3"));
        // Checked later as import_by on both the session row and the transactions.
        in.run.setUserId(7);
        // The listing is sorted by path, so a.al3 comes first and carries the id of the path row
        // it was found under.
        in.run.initializeFileListFromPaths();
        QCOMPARE(in.run.files().size(), 2);
        QCOMPARE(in.run.files().at(0).path, a);
        QCOMPARE(in.run.files().at(0).pathId, pathId);
        int pagesShown = 0;
        // Counts summary refreshes: one for the heading, one after each of the 2 files and one
        // after the run, giving 4.
        in.run.setSummaryChanged([&] { ++pagesShown; });

        const TransferOutcome outcome = in.run.transfer();

        QVERIFY2(!outcome.failed(), qPrintable(outcome.error));
        QVERIFY(in.prompt.all().isEmpty());
        QCOMPARE(outcome.filesTransferred, 2);
        // Totals across files: 2 from a.al3 and 1 from b.al3.
        QCOMPARE(outcome.transactions, 3);
        QVERIFY(outcome.sessionId > 0);
        QCOMPARE(pagesShown, 4); // the run's heading, after each file and after the run
        QVERIFY(in.progress.labels.contains(QStringLiteral("file 1 of 2")));
        QVERIFY2(in.progress.labels.contains(QStringLiteral("file 2 of 2: importing...")),
                 qPrintable(in.progress.labels.join(QLatin1Char('|'))));

        // Session row, transactions, archive, files gone.
        QCOMPARE(in.sessionFiles(outcome.sessionId), QStringLiteral("a.al3\rb.al3\r"));
        // Reads back the session row to check who imported it and that its date is the database
        // server's date, not the workstation's.
        Query q(in.db.connection());
        q.open(QStringLiteral("select import_by, session_date from al3data\\al3sessions where session_id=%1")
                   .arg(outcome.sessionId));
        QCOMPARE(q.integer(QStringLiteral("import_by")), 7);
        QCOMPARE(q.date(QStringLiteral("session_date")), in.db.connection().serverNow().date());
        // All 3 transactions carry this session, the registered path's id and user 7.
        QCOMPARE(in.count(QStringLiteral("select count(*) from al3data\\al3transactions where session_id=%1 and "
                                         "path_id=%2 and import_by=7")
                              .arg(outcome.sessionId)
                              .arg(pathId)),
                 3);
        // Both files are archived in list order and then deleted from the folder; the list is
        // emptied after a full run.
        QCOMPARE(in.archived(), (QStringList{QStringLiteral("a.al3"), QStringLiteral("b.al3")}));
        QVERIFY(!QFile::exists(a));
        QVERIFY(!QFile::exists(b));
        QVERIFY(in.run.files().isEmpty());

        // Summary: the run's heading, grey, white, then the two closing rows (white).
        const QStringList rows = in.run.summaryRows();
        // Five rows: the heading, one row per file, and two closing rows.
        QCOMPARE(rows.size(), 5);
        QVERIFY2(QRegularExpression(QStringLiteral("<a name=\"session%1\"></a><b>Session %1, started "
                                                   "\\d\\d:\\d\\d:\\d\\d [AP]M</b>")
                                        .arg(outcome.sessionId))
                     .match(rows[0])
                     .hasMatch(),
                 qPrintable(rows[0]));
        QVERIFY(rows[1].contains(Grey) && rows[1].contains(QStringLiteral("a.al3")));
        // The first file row is grey and ends with a.al3's transaction count, 2, in a grey cell.
        QVERIFY(rows[1].endsWith(QStringLiteral("<td bgcolor=\"#E8E8E8\">2</td></tr>")));
        // Rows alternate: the second file row is white and carries a time in 12-hour form.
        QVERIFY(!rows[2].contains(Grey) && rows[2].contains(QStringLiteral("b.al3")));
        QVERIFY(QRegularExpression(QStringLiteral("<td>\\d\\d:\\d\\d:\\d\\d [AP]M</td>")).match(rows[2]).hasMatch());
        // The unassigned figure counts every current, unassigned transaction in the table, not
        // only this session's, so the test reads it from the database.
        const int unassigned = in.count(QStringLiteral("select count(*) from al3data\\al3transactions "
                                                       "where \"current\"=true and assigned=false"));
        QCOMPARE(outcome.unassigned, unassigned);
        QCOMPARE(rows[3], QStringLiteral("<tr><td>Assigned automatically: 0</td><td></td><td><b>Unassigned:</b></td>"
                                         "<td>%1</td></tr>")
                              .arg(unassigned));
        QCOMPARE(rows[4], QStringLiteral("<tr><td></td><td></td><td></td><td><br></td></tr>"));
        // The page is the template with its placeholder replaced by the rows joined with nothing
        // between them.
        QCOMPARE(in.run.summaryPage(), QStringLiteral("<table>") + rows.join(QString()) + QStringLiteral("</table>"));
    }

    // a imports, b fails and c is never reached. Only a leaves the disk, while b and c stay listed
    // for a later run.
    void aFailingFileStaysOnDiskAndStopsTheRun()
    {
        Installation in;
        in.addPath(in.path(QStringLiteral("download")), QStringLiteral("Main"));
        const QString a =
            in.deliver(QStringLiteral("one-policy.al3"), QStringLiteral("download"), QStringLiteral("a.al3"));
        const QString b = in.deliver(QStringLiteral("broken.al3"), QStringLiteral("download"), QStringLiteral("b.al3"));
        const QString c =
            in.deliver(QStringLiteral("two-policies.al3"), QStringLiteral("download"), QStringLiteral("c.al3"));
        in.run.initializeFileListFromPaths();

        const TransferOutcome outcome = in.run.transfer();

        QVERIFY(outcome.failed());
        // failedFile is the full path of the failing file; the error text names it with native
        // separators.
        QCOMPARE(outcome.failedFile, b);
        QCOMPARE(outcome.filesTransferred, 1);
        QVERIFY2(outcome.error.contains(QDir::toNativeSeparators(b)), qPrintable(outcome.error));
        QVERIFY(outcome.error.contains(QStringLiteral("the file stays in its folder")));
        // The error is returned in the outcome for the window to show, so nothing goes through the
        // prompt.
        QVERIFY(in.prompt.errors.isEmpty()); // the window shows it
        QVERIFY(!QFile::exists(a));
        QVERIFY(QFile::exists(b));
        QVERIFY(QFile::exists(c));
        // b is already in the archive, archived ahead with a before its import failed, and the
        // session lists it too, while c is not.
        QCOMPARE(in.archived(), (QStringList{QStringLiteral("a.al3"), QStringLiteral("b.al3")}));
        QCOMPARE(in.sessionFiles(outcome.sessionId), QStringLiteral("a.al3\rb.al3\r"));
        // Only a.al3's single transaction is stored; b's rows are not kept.
        QCOMPARE(in.count(QStringLiteral("select count(*) from al3data\\al3transactions")), 1);
        // No automatic pass, no closing rows; the files not transferred stay listed.
        // The page keeps a row that names the failed file and says why, in words.
        QCOMPARE(outcome.unassigned, -1);
        // Three rows: the heading, a.al3's grey row and b.al3's white failure row; there are no
        // closing rows because unassigned stays -1.
        const QStringList rows = in.run.summaryRows();
        QCOMPARE(rows.size(), 3);
        QVERIFY(rows[1].contains(QStringLiteral("a.al3")));
        QVERIFY2(rows[2].contains(QStringLiteral("<td>b.al3</td>")) &&
                     rows[2].contains(QStringLiteral("Not imported: ")) &&
                     rows[2].contains(QStringLiteral("the file stays in its folder, with the 1 file(s) after it.")),
                 qPrintable(rows[2]));
        QVERIFY(!rows[2].contains(Grey)); // second file of the run: white
        // The list keeps the unfinished files in order: b first, then c.
        QCOMPARE(in.run.files().size(), 2);
        QCOMPARE(in.run.files().at(0).path, b);
    }

    // With nothing listed, transfer only informs the user and returns nothingWaiting. It writes no
    // session, no summary rows and creates no archive file.
    void anEmptyListWritesNoSession()
    {
        Installation in;
        in.run.setUserId(3);
        const TransferOutcome outcome = in.run.transfer();
        QVERIFY(!outcome.failed());
        QVERIFY(outcome.nothingWaiting);
        QCOMPARE(in.prompt.informations, QStringList{QStringLiteral("No download files are waiting.")});
        QCOMPARE(in.count(QStringLiteral("select count(*) from al3data\\al3sessions")), 0);
        QVERIFY(in.run.summaryRows().isEmpty());
        QVERIFY(!QFile::exists(in.run.todaysArchive()));
    }

    // Another workstation may take a listed file first: the run says so and goes on.
    void aVanishedFileIsReportedAndSkipped()
    {
        // b is removed after listing but before transfer, as if another workstation had taken it.
        Installation in;
        in.addPath(in.path(QStringLiteral("download")), QStringLiteral("Main"));
        in.deliver(QStringLiteral("one-policy.al3"), QStringLiteral("download"), QStringLiteral("a.al3"));
        const QString b =
            in.deliver(QStringLiteral("one-policy.al3"), QStringLiteral("download"), QStringLiteral("b.al3"));
        in.deliver(QStringLiteral("two-policies.al3"), QStringLiteral("download"), QStringLiteral("c.al3"));
        in.run.initializeFileListFromPaths();
        QVERIFY(QFile::remove(b));

        const TransferOutcome outcome = in.run.transfer();

        QVERIFY2(!outcome.failed(), qPrintable(outcome.error));
        QVERIFY(in.prompt.all().isEmpty());
        // The vanished file is not counted as transferred, named in the session or archived, and
        // the run does not fail.
        QCOMPARE(outcome.vanished, QStringList{b});
        QCOMPARE(outcome.filesTransferred, 2);
        QCOMPARE(in.sessionFiles(outcome.sessionId), QStringLiteral("a.al3\rc.al3\r"));
        QCOMPARE(in.archived(), (QStringList{QStringLiteral("a.al3"), QStringLiteral("c.al3")}));
        const QStringList rows = in.run.summaryRows();
        // b still gets a summary row of its own, which takes a colour slot: a grey, b white, c
        // grey.
        QVERIFY2(rows[2].contains(QStringLiteral("b.al3")) &&
                     rows[2].contains(QStringLiteral("no longer in its folder")),
                 qPrintable(rows[2]));
        QVERIFY(!rows[2].contains(QStringLiteral("stays in its folder")));
        QVERIFY(rows[3].contains(QStringLiteral("c.al3")) && rows[3].contains(Grey));
        // Row 4 is the first closing row, so the run reached its end despite the vanished file.
        QVERIFY(rows[4].contains(QStringLiteral("<b>Unassigned:</b>")));
    }

    // A stop asked for during a file takes effect after it: that file is
    // complete, the rest stay listed and on disk, no closing rows.
    void aStopTakesEffectBetweenFiles()
    {
        // A stop asked during file 1 of 2 ends the run after a.al3 has been imported, archived and
        // deleted; b stays on disk and in the list.
        Installation in;
        in.addPath(in.path(QStringLiteral("download")), QStringLiteral("Main"));
        const QString a =
            in.deliver(QStringLiteral("two-policies.al3"), QStringLiteral("download"), QStringLiteral("a.al3"));
        const QString b =
            in.deliver(QStringLiteral("one-policy.al3"), QStringLiteral("download"), QStringLiteral("b.al3"));
        in.run.initializeFileListFromPaths();
        // A stop requested before transfer starts is ignored, so the run does not end before its
        // first file.
        in.run.requestStop(); // left over from before the run: no effect
        // The label names file 1's import, so the stop arrives while a.al3 is being imported.
        in.progress.onLabel = [&](const QString &label) {
            if (label == QLatin1String("file 1 of 2: importing..."))
                in.run.requestStop();
        };

        const TransferOutcome outcome = in.run.transfer();

        QVERIFY(!outcome.failed());
        QVERIFY(outcome.stopped);
        QCOMPARE(outcome.filesTransferred, 1);
        // a.al3 is two-policies, so its 2 transactions are stored in full.
        QCOMPARE(outcome.transactions, 2);
        QVERIFY(!QFile::exists(a));
        QVERIFY(QFile::exists(b));
        QCOMPARE(in.run.files().size(), 1);
        QCOMPARE(in.sessionFiles(outcome.sessionId), QStringLiteral("a.al3\r"));
        // Archived with a.al3 but never reached: no session lists it, so it is not kept.
        QCOMPARE(in.archived(), QStringList{QStringLiteral("a.al3")});
        QCOMPARE(in.count(QStringLiteral("select count(*) from al3data\\al3transactions")), 2);
        const QStringList rows = in.run.summaryRows();
        // Three rows: the heading, a.al3's row and the row saying one file stays.
        QCOMPARE(rows.size(), 3);
        QVERIFY2(rows[2].contains(QStringLiteral("the 1 file(s) not yet transferred stay in their folders")),
                 qPrintable(rows[2]));
    }

    // A stop while the files after the first batch are being archived ahead:
    // only the file transferred keeps its entry, every other file stays.
    void aStopDropsTheBatchArchivedAhead()
    {
        // MinFiles + 5 files make more than one archive batch. f00 holds two policies, the rest
        // one, and the two-digit names keep list order equal to index order.
        Installation in;
        in.addPath(in.path(QStringLiteral("download")), QStringLiteral("Main"));
        const int files = ArchiveBatch::MinFiles + 5;
        for (int i = 0; i < files; ++i)
            in.deliver(i == 0 ? QStringLiteral("two-policies.al3") : QStringLiteral("one-policy.al3"),
                       QStringLiteral("download"), QStringLiteral("f%1.al3").arg(i, 2, 10, QLatin1Char('0')));
        in.run.initializeFileListFromPaths();
        // Stops during the first file's import, whatever the total in the label.
        in.progress.onLabel = [&](const QString &label) {
            if (label.startsWith(QLatin1String("file 1 of ")) && label.endsWith(QLatin1String("importing...")))
                in.run.requestStop();
        };

        const TransferOutcome outcome = in.run.transfer();

        QVERIFY(outcome.stopped);
        QCOMPARE(outcome.filesTransferred, 1);
        // Only f00 keeps its archive entry; every other file stays in the folder, so files - 1
        // remain.
        QCOMPARE(in.archived(), QStringList{QStringLiteral("f00.al3")});
        QCOMPARE(in.sessionFiles(outcome.sessionId), QStringLiteral("f00.al3\r"));
        QCOMPARE(QDir(in.path(QStringLiteral("download"))).entryList(QDir::Files).size(), files - 1);
    }

    // More files than one archive batch: every one archived once, in list
    // order, listed in the session and deleted.
    void manyFilesAreArchivedInBatches()
    {
        // 2 * MinFiles + 3 files need at least three archive batches.
        Installation in;
        in.addPath(in.path(QStringLiteral("download")), QStringLiteral("Main"));
        QStringList names;
        for (int i = 0; i < 2 * ArchiveBatch::MinFiles + 3; ++i) {
            names << QStringLiteral("f%1.al3").arg(i, 2, 10, QLatin1Char('0'));
            in.deliver(QStringLiteral("one-policy.al3"), QStringLiteral("download"), names.last());
        }
        in.run.initializeFileListFromPaths();

        const TransferOutcome outcome = in.run.transfer();

        QVERIFY2(!outcome.failed(), qPrintable(outcome.error));
        QCOMPARE(outcome.filesTransferred, names.size());
        // Every file has the same content, so only the first is imported. The other names.size() -
        // 1 are recognised as imported before, yet still count as transferred.
        QCOMPARE(outcome.alreadyImported.size(), names.size() - 1); // the same content each time
        // Each file appears in the archive exactly once and in list order, across batch
        // boundaries.
        QCOMPARE(in.archived(), names);
        // The session names every file, each followed by a CR.
        QCOMPARE(in.sessionFiles(outcome.sessionId), names.join(QLatin1Char('\r')) + QLatin1Char('\r'));
        QCOMPARE(QDir(in.path(QStringLiteral("download"))).entryList(QDir::Files), QStringList());
    }

    // Two runs in one window: rows of both, the day's archive shared, a file
    // added by hand, and the automatic pass assigning a known policy.
    void twoRunsAddToTheSummaryAndTheArchive()
    {
        Installation in;
        // Sets up a naiccodes row before any import; together with the cpolicy row added after the
        // first run, it lets the second run assign one transaction automatically.
        in.db.connection().execute(QStringLiteral(
            "insert into naiccodes (naic_code, al3_company_name, kav_company_name, policy_mask, base_policy_mask, "
            "remove_last, umbrella_id) values ('14320', 'FMG', 'FMG', '#########################', "
            "'#########################', 0, 0)"));
        in.addPath(in.path(QStringLiteral("download")), QStringLiteral("Main"));
        in.deliver(QStringLiteral("two-policies.al3"), QStringLiteral("download"), QStringLiteral("a.al3"));
        in.run.initializeFileListFromPaths();
        const TransferOutcome first = in.run.transfer();
        QVERIFY2(!first.failed(), qPrintable(first.error));
        // With no matching policy yet, both of the first run's transactions stay unassigned.
        QCOMPARE(first.unassigned, 2);
        QCOMPARE(first.autoAssigned, 0);

        // The agency already holds the home policy.
        const QString home = in.db.connection()
                                 .scalar(QStringLiteral("select policy_number from al3data\\al3transactions "
                                                        "where line='HOME'"))
                                 .toString();
        QVERIFY(!home.isEmpty());
        in.db.connection().execute(
            QStringLiteral("insert into cpolicy (groupid, policyno, al3id, active) values (5, '%1', '%1', true)")
                .arg(home));

        const QString byHand =
            in.deliver(QStringLiteral("one-policy.al3"), QStringLiteral("elsewhere"), QStringLiteral("b.al3"));
        // A file added by hand from a folder not in al3paths is stored with path_id -1.
        in.run.addFile(byHand);
        const TransferOutcome second = in.run.transfer();
        QVERIFY2(!second.failed(), qPrintable(second.error));
        QCOMPARE(second.autoAssigned, 1);
        QCOMPARE(second.unassigned, 1);
        QCOMPARE(in.count(QStringLiteral("select count(*) from al3data\\al3transactions where path_id=-1 and "
                                         "session_id=%1")
                              .arg(second.sessionId)),
                 1);
        // The second run adds to the same day's archive rather than replacing it.
        QCOMPARE(in.archived(), (QStringList{QStringLiteral("a.al3"), QStringLiteral("b.al3")}));

        const QStringList rows = in.run.summaryRows();
        // Eight rows: each run adds its heading, one file row and two closing rows, so 2 runs
        // times 4 rows.
        QCOMPARE(rows.size(), 8);
        QVERIFY(rows[0].contains(QStringLiteral("Session %1, started").arg(first.sessionId)));
        QVERIFY(rows[1].contains(QStringLiteral("a.al3")));
        QVERIFY(rows[2].contains(
            QStringLiteral("Assigned automatically: 0</td><td></td><td><b>Unassigned:</b></td><td>2<")));
        QVERIFY(rows[4].contains(QStringLiteral("Session %1, started").arg(second.sessionId)));
        // Colouring restarts with each run, so the second run's first file row is grey again.
        QVERIFY(rows[5].contains(QStringLiteral("b.al3")) && rows[5].contains(Grey)); // each run starts grey
        QVERIFY(rows[6].contains(
            QStringLiteral("Assigned automatically: 1</td><td></td><td><b>Unassigned:</b></td><td>1<")));
    }

    // A carrier reusing a name the same day: both copies as delivered stay in
    // the archive, and each session names the entry that holds its file.
    void sameNamedFilesKeepTheirOwnArchiveEntries()
    {
        // The same file name, DL00001, is delivered and transferred twice on one day with
        // different content.
        Installation in;
        in.addPath(in.path(QStringLiteral("download")), QStringLiteral("Main"));
        in.deliver(QStringLiteral("two-policies.al3"), QStringLiteral("download"), QStringLiteral("DL00001"));
        in.run.initializeFileListFromPaths();
        const TransferOutcome first = in.run.transfer();
        QVERIFY2(!first.failed(), qPrintable(first.error));
        in.deliver(QStringLiteral("one-policy.al3"), QStringLiteral("download"), QStringLiteral("DL00001"));
        in.run.initializeFileListFromPaths();
        const TransferOutcome second = in.run.transfer();
        QVERIFY2(!second.failed(), qPrintable(second.error));
        // The second copy is stored under a "~2" suffix rather than overwriting the first entry.
        QCOMPARE(in.archived(), (QStringList{QStringLiteral("DL00001"), QStringLiteral("DL00001~2")}));
        QCOMPARE(in.sessionFiles(first.sessionId), QStringLiteral("DL00001\r"));
        // Each session records the archive entry name that holds its own copy, so the second
        // session names DL00001~2.
        QCOMPARE(in.sessionFiles(second.sessionId), QStringLiteral("DL00001~2\r"));
    }

    // A file that fails part-way stores none of its rows, however often it is
    // tried again: no duplicates of its first transactions, no half transactions.
    void aFileFailingPartWayStoresNothing()
    {
        // The file written here fails at record 5 after two good transactions.
        Installation in;
        in.addPath(in.path(QStringLiteral("download")), QStringLiteral("Main"));
        const QString bad =
            in.write(QStringLiteral("download"), QStringLiteral("bad.al3"), failsAtTheLastTransaction());
        // Three attempts on the same file each fail at record 5 and leave the file in place.
        for (int attempt = 0; attempt < 3; ++attempt) {
            in.run.initializeFileListFromPaths();
            const TransferOutcome outcome = in.run.transfer();
            QVERIFY(outcome.failed());
            QCOMPARE(outcome.failedFile, bad);
            QVERIFY2(outcome.error.contains(QStringLiteral("record 5")), qPrintable(outcome.error));
            QVERIFY(QFile::exists(bad));
        }
        // Nothing from the two good transactions survives: no transactions, groups or file
        // records.
        QCOMPARE(in.count(QStringLiteral("select count(*) from al3data\\al3transactions")), 0);
        QCOMPARE(in.count(QStringLiteral("select count(*) from al3data\\al3groups")), 0);
        QCOMPARE(in.count(QStringLiteral("select count(*) from al3data\\al3files")), 0);
        // The id counters kept in al3settings sum to 0, so failed attempts do not advance them.
        QCOMPARE(in.count(QStringLiteral("select transaction_id + group_id from al3data\\al3settings")), 0);
        // No database transaction is left open after the failures.
        QVERIFY(!in.db.connection().inTransaction());
    }

    // The same content delivered again (a repeated download, or a file left
    // behind after its import committed) is archived and removed, not stored
    // again; once its session is rolled back, it imports again.
    void contentImportedBeforeIsNotImportedAgain()
    {
        // Content already imported is recognised by content, not by name. Deleting the session
        // that imported it lets the same content import again.
        Installation in;
        in.addPath(in.path(QStringLiteral("download")), QStringLiteral("Main"));
        in.deliver(QStringLiteral("two-policies.al3"), QStringLiteral("download"), QStringLiteral("a.al3"));
        in.run.initializeFileListFromPaths();
        const TransferOutcome first = in.run.transfer();
        QVERIFY2(!first.failed(), qPrintable(first.error));
        // The first copy stores both of its transactions.
        QCOMPARE(first.transactions, 2);

        const QString again =
            in.deliver(QStringLiteral("two-policies.al3"), QStringLiteral("download"), QStringLiteral("again.al3"));
        in.run.initializeFileListFromPaths();
        const TransferOutcome second = in.run.transfer();
        QVERIFY2(!second.failed(), qPrintable(second.error));
        // The copy under a new name is listed as already imported, stores 0 transactions, still
        // counts as transferred, and is archived and deleted.
        QCOMPARE(second.alreadyImported, QStringList{again});
        QCOMPARE(second.transactions, 0);
        QCOMPARE(second.filesTransferred, 1);
        QVERIFY(!QFile::exists(again));
        QVERIFY(in.archived().contains(QStringLiteral("again.al3")));
        QCOMPARE(in.count(QStringLiteral("select count(*) from al3data\\al3transactions")), 2);
        // The summary names the session that first imported the content.
        QVERIFY(in.run.summaryRows().join(QString()).contains(
            QStringLiteral("its content was imported in session %1").arg(first.sessionId)));

        // With the first session row deleted, the content no longer counts as imported, so
        // third.al3 stores its 2 transactions.
        in.db.connection().execute(
            QStringLiteral("delete from al3data\\al3sessions where session_id=%1").arg(first.sessionId));
        in.deliver(QStringLiteral("two-policies.al3"), QStringLiteral("download"), QStringLiteral("third.al3"));
        in.run.initializeFileListFromPaths();
        const TransferOutcome third = in.run.transfer();
        QVERIFY2(!third.failed(), qPrintable(third.error));
        QCOMPARE(third.transactions, 2);
        QVERIFY(third.alreadyImported.isEmpty());
    }

    // A file another workstation holds is passed over and named, not failed.
    void aFileClaimedElsewhereIsPassedOver()
    {
        // A file claimed through another connection is skipped and named, while the rest of the
        // run goes on.
        Installation in;
        in.addPath(in.path(QStringLiteral("download")), QStringLiteral("Main"));
        const QString a =
            in.deliver(QStringLiteral("one-policy.al3"), QStringLiteral("download"), QStringLiteral("a.al3"));
        const QString b =
            in.deliver(QStringLiteral("two-policies.al3"), QStringLiteral("download"), QStringLiteral("b.al3"));
        // A second connection with its own ImportedFiles record stands in for the other
        // workstation; its claim on a.al3 is held until released.
        auto other = in.db.openAnother();
        ImportedFiles otherRecord(*other);
        const FileClaim held = otherRecord.claim(a);
        QCOMPARE(held.state, FileClaim::State::Claimed);

        in.run.initializeFileListFromPaths();
        const TransferOutcome outcome = in.run.transfer();
        QVERIFY2(!outcome.failed(), qPrintable(outcome.error));
        QCOMPARE(outcome.takenElsewhere, QStringList{a});
        // Only b.al3's 2 transactions are stored; a.al3 stays on disk.
        QCOMPARE(outcome.transactions, 2);
        QVERIFY(QFile::exists(a));
        QVERIFY(!QFile::exists(b));
        QVERIFY(in.run.summaryRows().join(QString()).contains(QStringLiteral("transferred by another workstation")));
        // Passing a file over is reported in the summary, not through the prompt.
        QVERIFY(in.prompt.errors.isEmpty());

        // Once the claim is released, the next run imports a.al3's single transaction and deletes
        // it.
        otherRecord.release(held);
        in.run.initializeFileListFromPaths();
        const TransferOutcome later = in.run.transfer();
        QCOMPARE(later.transactions, 1);
        QVERIFY(!QFile::exists(a));
    }

    // A NUL byte in a field is stored as a blank on both engines, instead of
    // failing the file on one of them.
    void aNulByteIsStoredAsABlank()
    {
        // Writes a copy of one-policy.al3 with one byte inside its 5BIS record set to NUL, then
        // checks that the import succeeds and stores no NUL.
        Installation in;
        in.addPath(in.path(QStringLiteral("download")), QStringLiteral("Main"));
        QFile fixture(Fixtures + QStringLiteral("one-policy.al3"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        QByteArray content = fixture.readAll();
        // indexOf returns -1 when the tag is absent, so the check below also keeps the write
        // inside the found record.
        const qsizetype insured = content.indexOf("5BIS");
        QVERIFY(insured > 0);
        content[insured + 45] = '\0';
        in.write(QStringLiteral("download"), QStringLiteral("nul.al3"), content);
        in.run.initializeFileListFromPaths();
        const TransferOutcome outcome = in.run.transfer();
        QVERIFY2(!outcome.failed(), qPrintable(outcome.error));
        QCOMPARE(outcome.transactions, 1);
        Query q(in.db.connection());
        // The stored line of the changed 5BIS record must hold no NUL character.
        q.open(QStringLiteral("select al3_line from al3data\\al3groups where \"group\"='5BIS'"));
        QVERIFY(!q.eof());
        QVERIFY(!q.text(QStringLiteral("al3_line")).contains(QChar(0)));
    }

    // Files with nothing in them are said to hold no transactions.
    void filesWithoutTransactionsAreReported()
    {
        // Four files with no transactions: zero bytes, 512 NULs, only whitespace with CR LF and a
        // trailing 0x1A byte, and a lone CR.
        Installation in;
        in.addPath(in.path(QStringLiteral("download")), QStringLiteral("Main"));
        in.write(QStringLiteral("download"), QStringLiteral("empty.al3"), QByteArray());
        in.write(QStringLiteral("download"), QStringLiteral("zeros.al3"), QByteArray(512, '\0'));
        in.write(QStringLiteral("download"), QStringLiteral("blank.al3"), QByteArray("   \r\n\t \r\n \x1A"));
        in.write(QStringLiteral("download"), QStringLiteral("lone-cr.al3"), QByteArray("\r"));
        in.run.initializeFileListFromPaths();
        const TransferOutcome outcome = in.run.transfer();
        QVERIFY2(!outcome.failed(), qPrintable(outcome.error));
        // Each of the four is reported once in the outcome and once as a warning, without failing
        // the run.
        QCOMPARE(outcome.withoutTransactions.size(), 4);
        QCOMPARE(in.prompt.warnings.size(), 4);
        for (const QString &warning : in.prompt.warnings)
            QVERIFY2(warning.contains(QStringLiteral("holds no transactions")), qPrintable(warning));
        // They are still archived and deleted, leaving the folder empty.
        QCOMPARE(in.archived().size(), 4);
        QCOMPARE(QDir(in.path(QStringLiteral("download"))).entryList(QDir::Files), QStringList());
    }

    // A file that stays after its import (a folder without the right to
    // delete) is reported, and the next run does not store it again.
    void aFileThatCannotBeDeletedIsNotImportedTwice()
    {
        // Running as root would ignore the read-only folder and delete the file, so the test is
        // skipped there.
        if (::geteuid() == 0)
            QSKIP("the superuser deletes files from read-only folders");
        Installation in;
        in.addPath(in.path(QStringLiteral("download")), QStringLiteral("Main"));
        const QString a =
            in.deliver(QStringLiteral("two-policies.al3"), QStringLiteral("download"), QStringLiteral("a.al3"));
        // Takes away write permission on the folder, so the import succeeds but the file cannot be
        // deleted.
        QFile::setPermissions(in.path(QStringLiteral("download")),
                              QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
        // Two runs over the same undeletable file; both succeed and the file stays.
        for (int run = 0; run < 2; ++run) {
            in.run.initializeFileListFromPaths();
            const TransferOutcome outcome = in.run.transfer();
            QVERIFY2(!outcome.failed(), qPrintable(outcome.error));
            QVERIFY(QFile::exists(a));
        }
        // Restores write permission so the temporary installation can be removed afterwards.
        QFile::setPermissions(in.path(QStringLiteral("download")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The second run does not store the file again: the count stays at two-policies' 2
        // transactions.
        QCOMPARE(in.count(QStringLiteral("select count(*) from al3data\\al3transactions")), 2);
        // Two warnings arise across the two runs, the first saying the file could not be deleted.
        QCOMPARE(in.prompt.warnings.size(), 2);
        QVERIFY(in.prompt.warnings.at(0).contains(QStringLiteral("could not be deleted")));
    }

    // Each row gives whether directory rights are on, the user id, and the folder-relative files
    // that user should see. User 7 has a link_type 1 row on the second path and user 8 a link_type
    // 0 row on it, while user 0 sees every path.
    void theFileListFollowsDirectoryRights_data()
    {
        QTest::addColumn<bool>("useDirectoryRights");
        QTest::addColumn<int>("user");
        QTest::addColumn<QStringList>("expected");
        const QStringList both{QStringLiteral("first/x.al3"), QStringLiteral("second/y.al3")};
        // With rights off, every registered path is listed for any user.
        QTest::newRow("rights off") << false << 7 << both;
        QTest::newRow("a right to one path") << true << 7 << QStringList{QStringLiteral("second/y.al3")};
        // User 8's only row has link_type 0, and with rights on that grants no path.
        QTest::newRow("no rights at all") << true << 8 << QStringList{};
        QTest::newRow("the unattended start sees all") << true << 0 << both;
    }
    // Builds two registered folders with one file each, applies the row's settings, and compares
    // the listing relative to the root.
    void theFileListFollowsDirectoryRights()
    {
        QFETCH(bool, useDirectoryRights);
        QFETCH(int, user);
        QFETCH(QStringList, expected);
        Installation in;
        in.deliver(QStringLiteral("one-policy.al3"), QStringLiteral("first"), QStringLiteral("x.al3"));
        in.deliver(QStringLiteral("one-policy.al3"), QStringLiteral("second"), QStringLiteral("y.al3"));
        in.addPath(in.path(QStringLiteral("first")), QStringLiteral("A"));
        const int second = in.addPath(in.path(QStringLiteral("second")), QStringLiteral("B"));
        in.db.connection().execute(
            QStringLiteral("insert into al3data\\al3rights (user_id, link_id, link_type) values (7, %1, 1)")
                .arg(second));
        in.db.connection().execute(
            QStringLiteral("insert into al3data\\al3rights (user_id, link_id, link_type) values (8, %1, 0)")
                .arg(second));
        // The setting is written into al3settings, so it takes effect when the file list is built.
        in.db.connection().execute(QStringLiteral("update al3data\\al3settings set use_directory_rights=%1")
                                       .arg(useDirectoryRights ? QStringLiteral("true") : QStringLiteral("false")));
        in.run.setUserId(user);
        in.run.initializeFileListFromPaths();
        QStringList listed;
        // Relative paths keep the expected lists independent of the temporary root folder.
        for (const TransferFile &f : in.run.files())
            listed << QDir(in.root.root()).relativeFilePath(f.path);
        QCOMPARE(listed, expected);
    }

    // A registered folder that does not exist throws DirectoryControl::Error and ends the listing
    // at that path, keeping what came before it.
    void anUnreadablePathEndsTheListing()
    {
        Installation in;
        in.deliver(QStringLiteral("one-policy.al3"), QStringLiteral("first"), QStringLiteral("x.al3"));
        in.deliver(QStringLiteral("one-policy.al3"), QStringLiteral("first"), QStringLiteral("notes.txt"));
        in.deliver(QStringLiteral("one-policy.al3"), QStringLiteral("third"), QStringLiteral("z.al3"));
        // The pattern limits the first folder to .al3 files, so notes.txt is not listed.
        in.addPath(in.path(QStringLiteral("first/*.al3")), QStringLiteral("A"));
        in.addPath(in.path(QStringLiteral("missing")), QStringLiteral("B"));
        in.addPath(in.path(QStringLiteral("third")), QStringLiteral("C"));
        // The throw comes at "missing", so "third" is never read and z.al3 is not listed.
        QVERIFY_THROWS_EXCEPTION(DirectoryControl::Error, in.run.initializeFileListFromPaths());
        QCOMPARE(in.run.files().size(), 1);
        QVERIFY(in.run.files().at(0).path.endsWith(QStringLiteral("first/x.al3")));
    }

    // Covers the list commands: adding files, duplicate handling, sort order, deleting from disk
    // versus removing from the list, and the time format.
    void fileListCommands()
    {
        Installation in;
        const QString kept = in.deliver(QStringLiteral("one-policy.al3"), QStringLiteral("f"), QStringLiteral("B.al3"));
        const QString gone = in.deliver(QStringLiteral("one-policy.al3"), QStringLiteral("f"), QStringLiteral("a.al3"));
        in.run.addFile(kept);
        in.run.addFile(gone);
        // Adding a path that is already listed leaves the list at 2.
        in.run.addFile(kept); // listed once
        QCOMPARE(in.run.files().size(), 2);
        // Sorting ignores letter case: "a.al3" comes before "B.al3" although 'B' sorts before 'a'
        // by character code.
        QCOMPARE(in.run.files().at(0).path, gone); // ascending by path, letter case aside
        // deleteFile removes the file at that index from disk.
        QVERIFY(in.run.deleteFile(0));
        QVERIFY(!QFile::exists(gone));
        // removeFile only drops the entry from the list; the file stays on disk, as the check on
        // kept shows.
        in.run.removeFile(0);
        QVERIFY(in.run.files().isEmpty());
        QVERIFY(QFile::exists(kept));
        // timeText uses 12-hour time with two-digit parts: 13:05:09 becomes 01:05:09 PM, and
        // 00:00:01 becomes 12:00:01 AM.
        QCOMPARE(TransferRun::timeText(QTime(13, 5, 9)), QStringLiteral("01:05:09 PM"));
        QCOMPARE(TransferRun::timeText(QTime(0, 0, 1)), QStringLiteral("12:00:01 AM"));
    }
};

QTEST_GUILESS_MAIN(TestTransferRun)
#include "tst_db_transferrun.moc"
