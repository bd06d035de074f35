/*
 * Tests importing AL3 download files into the database end to end. Small downloads are put
 * together from records made with AL3RecordBuilder, or taken from fixture folders or from
 * SampleDownloadWriter. The stored transactions and groups are then checked through dumpRows,
 * direct counts and currentFlagFaults, which checks that each policy number has exactly one
 * current transaction. The stored counters in al3settings must match what was stored, including
 * after an error. When AL3_IMPORT_WORKER is set, main runs this same executable as an import
 * worker, which lets tests run imports in other processes at the same moment.
 */
#include "RecordingPrompt.h"
#include "TestDatabase.h"

#include "base/ProgressSink.h"
#include "format/AL3RecordBuilder.h"
#include "format/DownloadFormatError.h"
#include "import/AL3TransferMethods.h"
#include "import/ImportError.h"
#include "samples/SampleDownloadWriter.h"
#include "store/Connection.h"
#include "store/CounterReservation.h"
#include "store/DatabaseError.h"
#include "store/LiveTable.h"
#include "store/Query.h"
#include "store/RecordHelpers.h"
#include "store/RecordLocks.h"
#include "store/Schema.h"
#include "store/SqlLiterals.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QThread>

#include <atomic>
#include <thread>

using namespace al3;

namespace {

// One set of options, with a fixed date and time, shared by every import in this file and by the
// worker process.
const ImportOptions TestOptions{7, 3, 5, QDateTime(QDate(2024, 6, 3), QTime(9, 30))};

QString fixturesDir()
{
    // AL3_TESTS_DIR is supplied at build time; each subfolder of this path is one fixture case.
    return QStringLiteral(AL3_TESTS_DIR "/import/fixtures/import");
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array, which makes setup.sql optional: no file
    // means no setup statements.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    // QVERIFY only returns from this function on failure, so the calling test carries on and fails
    // later at its own checks.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// A value as the expected files write it: NULL, true/false, ISO dates, shortest numbers.
QString shown(const QSqlQuery &q, int column, ColumnType type)
{
    // Each case maps a column type to the form used in expected.txt.
    const QVariant v = q.value(column);
    if (v.isNull())
        return QStringLiteral("NULL");
    switch (type) {
    case ColumnType::Logical:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case ColumnType::Date:
        return dateFromVariant(v).toString(Qt::ISODate);
    case ColumnType::Double:
        // Fifteen significant digits with 'g' drop trailing zeros, so 115.0 shows as "115" and
        // 123.45 as "123.45".
        return QString::number(v.toDouble(), 'g', 15);
    case ColumnType::Integer:
    case ColumnType::AutoInc:
        return QString::number(v.toLongLong());
    default:
        return v.toString();
    }
}

QSqlQuery select(Connection &c, const QString &sql)
{
    QSqlQuery q(c.database());
    // The SQL is translated by the connection before it runs; any failure ends the whole test run,
    // since later checks would be meaningless.
    if (!q.exec(c.translate(sql)))
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q;
}

// Every transaction (one column a line, al3_line left out) and every group (one a line).
QStringList dumpRows(Connection &c)
{
    QStringList out;
    // The column list comes from the schema definition, so a column added to the schema shows up
    // in every expected dump.
    const TableDef *transactions = findTable(QStringLiteral("al3transactions"));
    QStringList columns;
    // transaction_id is printed as the section heading, so it is left out of the per-column lines.
    for (const auto &col : transactions->columns)
        if (col.name != u"al3_line" && col.name != u"transaction_id" && col.name != u"assigned_to")
            columns << col.name;
    // Column names are double-quoted because some, such as "current", need quoting in SQL.
    QSqlQuery t = select(c, QStringLiteral("select transaction_id, \"%1\" from al3data\\al3transactions order by "
                                           "transaction_id")
                                .arg(columns.join(QStringLiteral("\", \""))));
    while (t.next()) {
        out << QStringLiteral("[transaction %1]").arg(t.value(0).toInt());
        for (int i = 0; i < columns.size(); ++i)
            out << columns.at(i) + QLatin1Char('=') + shown(t, i + 1, transactions->column(columns.at(i))->type);
    }
    out << QStringLiteral("[groups]");
    QSqlQuery g = select(c, QStringLiteral("select group_id, transaction_id, message_address, \"group\", \"table\", "
                                           "level, iteration, parent_group, parent_table, parent_level, "
                                           "parent_iteration from al3data\\al3groups order by group_id"));
    while (g.next()) {
        QStringList values;
        // Eleven is the number of columns in the select above; each group prints as one line
        // separated by bars.
        for (int i = 0; i < 11; ++i)
            values << g.value(i).toString();
        out << values.join(QStringLiteral(" | "));
    }
    return out;
}

int count(Connection &c, const QString &sql)
{
    // Reads the first value of the result; with a NULL result toInt gives 0.
    return c.scalar(sql).toInt();
}

// Records of a small download, one a line.
QByteArray download(const QList<QByteArray> &records)
{
    QByteArray out;
    for (const auto &r : records)
        out += r + "\r\n";
    return out;
}

QByteArray header(const QByteArray &address)
{
    // A header record with the given address text placed in it.
    return AL3RecordBuilder("1MHG", 196, "001", ' ').text(11, 18, address).record();
}

QByteArray transactionHeader(const QByteArray &date, const QByteArray &effective = {})
{
    // A transaction header; an empty effective date takes the transaction date, so one argument
    // sets both.
    return AL3RecordBuilder("2TRG", 212, "001", ' ')
        .text(25, 1, "P")
        .text(26, 5, "AUTOP")
        .text(197, 8, date)
        .text(205, 8, effective.isEmpty() ? date : effective)
        .record();
}

QByteArray remark(const QByteArray &text = "NOTE", const QByteArray &code = "5RMK")
{
    // The code is a parameter so a test can make an otherwise normal remark with another group
    // code, as 5BAD below.
    return AL3RecordBuilder(code, 90, "001", ' ').header('F', 1, 1).text(31, 60, text).record();
}

QByteArray policy(const QByteArray &number, const QByteArray &naic)
{
    // A policy record carrying a policy number and a company code.
    return AL3RecordBuilder("5BPI", 504, "001", ' ').header('F', 1, 1).text(31, 25, number).text(66, 6, naic).record();
}

// Each policy number with more than one current transaction, or with none
// although it has transactions marked under a known company code.
QStringList currentFlagFaults(Connection &c)
{
    QStringList faults;
    // Only current rows are counted, so any row here has two or more current transactions.
    QSqlQuery q = select(c, QStringLiteral("select policy_number, count(*) from al3data\\al3transactions where "
                                           "\"current\" = true group by policy_number having count(*) <> 1"));
    while (q.next())
        faults << QStringLiteral("%1 has %2 current").arg(q.value(0).toString()).arg(q.value(1).toInt());
    // Policy numbers that have transactions, none of them current.
    QSqlQuery none = select(c, QStringLiteral("select distinct policy_number from al3data\\al3transactions t where "
                                              "policy_number is not null and not exists (select 1 from "
                                              "al3data\\al3transactions o where o.policy_number = t.policy_number "
                                              "and o.\"current\" = true)"));
    while (none.next())
        faults << QStringLiteral("%1 has no current").arg(none.value(0).toString());
    // The current one is the newest of its company code.
    QSqlQuery older = select(
        c,
        QStringLiteral(
            "select t.transaction_id from al3data\\al3transactions t where t.\"current\" = true and exists (select 1 "
            "from al3data\\al3transactions o where o.policy_number = t.policy_number and o.naic = t.naic and "
            "(o.transaction_date > t.transaction_date or (o.transaction_date = t.transaction_date and "
            "(o.transaction_effective_date > t.transaction_effective_date or (o.transaction_effective_date = "
            "t.transaction_effective_date and o.transaction_id > t.transaction_id)))))"));
    while (older.next())
        faults << QStringLiteral("transaction %1 is current but not the newest").arg(older.value(0).toInt());
    return faults;
}

void addCarrierMasks(Connection &c, const QList<SampleCarrier> &carriers)
{
    // The carrier name fills both company name columns; removeLast is a number and goes in
    // unquoted.
    for (const auto &carrier : carriers)
        c.execute(QStringLiteral("insert into naiccodes (naic_code, al3_company_name, kav_company_name, policy_mask, "
                                 "base_policy_mask, remove_last) values (%1, %2, %2, %3, %4, %5)")
                      .arg(quoteSql(carrier.naic), quoteSql(carrier.name), quoteSql(carrier.policyMask),
                           quoteSql(carrier.basePolicyMask))
                      .arg(carrier.removeLast));
}

// Remembers the labels and the furthest position the importer reported.
class RecordingProgress : public ProgressSink {
public:
    // A new range starts the position over at zero, so position() reports progress through the
    // latest range only.
    void setRange(int, int maximum) override
    {
        maximum_ = maximum;
        position_ = 0;
    }
    void setPosition(int position) override { position_ = position; }
    void setLabel(const QString &text) override { labels << text; }
    int position() const override { return position_; }
    int maximum() const { return maximum_; }
    QStringList labels;

private:
    int position_ = 0;
    int maximum_ = 0;
};

// A second process importing files: AL3_IMPORT_WORKER holds the data path,
// the arguments the files. Prints the transactions and groups it stored.
// With the arguments "--draw N" it draws N transaction numbers one by one
// instead and prints them, one a line.
int importWorker(const QStringList &files)
{
    // The worker opens its own connection to the data path the parent passed in the environment.
    auto c = Connection::open(qEnvironmentVariable("AL3_IMPORT_WORKER"), test::testEngine());
    NullProgress progress;
    TerminalPrompt prompt;
    // Draw mode imports nothing; each loop pass reserves one transaction number from the stored
    // counter and prints it.
    if (files.value(0) == "--draw") {
        QTextStream out(stdout);
        for (int i = 0; i < files.value(1).toInt(); ++i)
            out << nextCounterWait(*c, "al3settings", "transaction_id", prompt) << '\n';
        return 0;
    }
    int transactions = 0;
    int groups = 0;
    for (const auto &file : files) {
        const ImportResult r = importDownloadFile(*c, file, TestOptions, progress, prompt);
        transactions += r.transactions;
        groups += r.groups;
    }
    // The parent splits this line on the space: transactions first, then groups, summed over all
    // files given.
    QTextStream(stdout) << transactions << ' ' << groups << '\n';
    return 0;
}

} // namespace

class TestImport : public QObject {
    Q_OBJECT
private slots:
    // Qt runs this before every test function.
    void init() { AL3_REQUIRE_ENGINE(); }

    void fixtures_data()
    {
        QTest::addColumn<QString>("folder");
        // One data row per fixture subfolder, named after it.
        for (const auto &name : QDir(fixturesDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QTest::newRow(qPrintable(name)) << QDir(fixturesDir()).filePath(name);
    }

    // Each fixture folder: a download, optional setup statements, and the rows it must produce.
    void fixtures()
    {
        QFETCH(QString, folder);
        test::TestDatabase db;
        // Each non-empty line of setup.sql runs as one statement before the import.
        for (const auto &line : QString::fromUtf8(readFile(folder + "/setup.sql")).split('\n', Qt::SkipEmptyParts))
            db.connection().execute(line);
        QTemporaryDir work;
        // The download is copied into a temporary folder because the import may rewrite the file,
        // and the fixture must stay untouched.
        const QString path = work.filePath("download.al3");
        QVERIFY(QFile::copy(folder + "/download.al3", path));

        RecordingProgress progress;
        test::RecordingPrompt prompt;
        const ImportResult r = importDownloadFile(db.connection(), path, TestOptions, progress, prompt);
        // The import must report exactly these two stages, in this order.
        QCOMPARE(progress.labels, (QStringList{"decompressing...", "importing..."}));

        QStringList expected;
        for (const auto &line : QString::fromUtf8(readFile(folder + "/expected.txt")).split('\n'))
            if (!line.startsWith('#') && !line.isEmpty())
                expected << line;
        QStringList actual = {QStringLiteral("[result]"), QStringLiteral("transactions=%1").arg(r.transactions),
                              QStringLiteral("groups=%1").arg(r.groups),
                              QStringLiteral("skipped=%1").arg(r.skippedRecords)};
        actual += dumpRows(db.connection());
        // Runs to the longer list; value(i) gives an empty string past the end, so a missing or
        // extra line fails at its own position.
        for (int i = 0; i < qMax(actual.size(), expected.size()); ++i)
            QCOMPARE(actual.value(i), expected.value(i));
        // Skipped records must raise one warning in all, not one per record.
        QCOMPARE(prompt.warnings.size(), r.skippedRecords > 0 ? 1 : 0);

        // Stored record texts are the lines of the normalised file, apostrophes as tildes.
        QStringList lines = QString::fromLatin1(readFile(path)).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(progress.maximum(), lines.size() - 1);
        // Position is counted in records: a file of 10 lines ends at position 10.
        QCOMPARE(progress.position(), lines.size()); // one step per record
        for (auto &line : lines)
            line.replace('\'', '~');
        QSqlQuery g = select(db.connection(), "select al3_line from al3data\\al3groups");
        while (g.next())
            QVERIFY2(lines.contains(g.value(0).toString()), qPrintable(g.value(0).toString()));
        QSqlQuery t = select(db.connection(), "select al3_line from al3data\\al3transactions");
        while (t.next())
            QVERIFY(lines.contains(t.value(0).toString()));
    }

    void amounts_data()
    {
        QTest::addColumn<QByteArray>("amount");
        QTest::addColumn<QString>("stored");
        // Twelve characters, the last one a sign and the last two digits decimals: 00000011500+ is
        // 11500, read as 115.00, which prints as 115.
        QTest::newRow("whole") << QByteArray("00000011500+") << "115";
        QTest::newRow("cents") << QByteArray("00000012345+") << "123.45";
        QTest::newRow("one decimal") << QByteArray("00000000050-") << "-0.5";
        QTest::newRow("cents only") << QByteArray("00000000005+") << "0.05";
        QTest::newRow("large") << QByteArray("12345678901+") << "123456789.01";
        // Zero, whatever its sign, is stored as NULL, like blank or unreadable fields.
        QTest::newRow("zero") << QByteArray("00000000000+") << "NULL";
        QTest::newRow("negative zero") << QByteArray("00000000000-") << "NULL";
        QTest::newRow("all zeros, no sign") << QByteArray("000000000000") << "NULL";
        QTest::newRow("blank") << QByteArray("            ") << "NULL";
        QTest::newRow("filled with ?") << QByteArray("????????????") << "NULL";
        // With a digit where the sign would be, all twelve characters count as digits: 12345
        // becomes 123.45.
        QTest::newRow("digit in the sign place") << QByteArray("000000012345") << "123.45";
        // Leading blanks count as zeros here: 1234567 becomes 12345.67.
        QTest::newRow("short, blanks in front") << QByteArray("     1234567") << "12345.67";
        QTest::newRow("not a number") << QByteArray("0000ABC0000+") << "NULL";
    }

    // The current term premium of a policy record: sign last, two implied decimals.
    void amounts()
    {
        QFETCH(QByteArray, amount);
        QFETCH(QString, stored);
        test::TestDatabase db;
        QTemporaryDir work;
        const QString path = work.filePath("amount.al3");
        const QByteArray policy =
            AL3RecordBuilder("5BPI", 504, "001", ' ').header('F', 1, 1).text(112, 12, amount).record();
        // The download has no header record, only a transaction header and the policy.
        writeFile(path, download({transactionHeader("20240501"), policy}));
        NullProgress progress;
        test::RecordingPrompt prompt;
        importDownloadFile(db.connection(), path, TestOptions, progress, prompt);
        QSqlQuery q = select(db.connection(), "select premium from al3data\\al3transactions");
        QVERIFY(q.next());
        // The premium is shown as a Double, so NULL and shortest-number forms match the stored
        // column.
        QCOMPARE(shown(q, 0, ColumnType::Double), stored);
    }

    void unreadableRecords_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("record");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("offending");
        QTest::addColumn<int>("transactions");
        QTest::addColumn<int>("groups");
        QTest::addColumn<bool>("normalisedOnDisk");

        // Three good records; each case adds after them, so the bad record is number 4 or later.
        const QByteArray good = download({header("SENDER"), transactionHeader("20240501"), remark()});
        QByteArray badLength = remark();
        // Three bytes from offset 4 become X90, leaving a group length that is not a number.
        badLength.replace(4, 3, "X90");
        QTest::newRow("group length no number") << good + badLength + "\r\n"
                                                << 4 << "5RMK"
                                                << "X90" << 0 << 0 << false;
        // Here the good part is kept: the error is in record 4 itself, the dateless transaction
        // header.
        QTest::newRow("header without dates") << good + download({transactionHeader(""), remark()}) << 4 << "2TRG"
                                              << "" << 1 << 1 << false;
        QByteArray badLevel = remark();
        // Byte 11 becomes a letter where a digit is expected.
        badLevel[11] = 'A';
        QTest::newRow("level no number") << good + download({badLevel, remark()}) << 4 << "5RMK"
                                         << "A" << 1 << 1 << false;
        // Counted as the person sees the file as delivered: a blank line is no
        // record, and two records on one line are two.
        QTest::newRow("counted as delivered") << header("SENDER") + "\r\n\r\n" + transactionHeader("20240501") +
                                                     remark() + "\r\n\r\n" + download({remark(), badLevel})
                                              << 5 << "5RMK"
                                              << "A" << 1 << 2 << true;
    }

    // The import stops at the record with its position, code and text; what came before stays.
    void unreadableRecords()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, record);
        QFETCH(QString, group);
        QFETCH(QString, offending);
        QFETCH(int, transactions);
        QFETCH(int, groups);
        QFETCH(bool, normalisedOnDisk);
        test::TestDatabase db;
        QTemporaryDir work;
        const QString path = work.filePath("bad.al3");
        writeFile(path, content);
        NullProgress progress;
        test::RecordingPrompt prompt;
        try {
            importDownloadFile(db.connection(), path, TestOptions, progress, prompt);
            QFAIL("no error");
        } catch (const DownloadFormatError &e) {
            // The error must carry the record's position, group code, offending text and file
            // path, and its message must name the record.
            QCOMPARE(e.recordNumber(), record);
            QCOMPARE(e.groupCode(), group);
            QCOMPARE(e.offendingText(), offending);
            QCOMPARE(e.filePath(), path);
            QVERIFY2(e.message().contains(QStringLiteral("record %1").arg(record)), qPrintable(e.message()));
        }
        // Split at newline, line record - 1 holds the named record, so its first four characters
        // are the group code.
        if (normalisedOnDisk) // the record named is on the line of that number now
            QCOMPARE(readFile(path).split('\n').at(record - 1).left(4), group.toLatin1());
        else // already one record a line, or not rewritten at all
            QCOMPARE(readFile(path), content);
        QCOMPARE(count(db.connection(), "select count(*) from al3data\\al3transactions"), transactions);
        QCOMPARE(count(db.connection(), "select count(*) from al3data\\al3groups"), groups);
        // The stored counters must have moved on by exactly the rows kept: a transaction counter
        // of 0 means no number was used.
        QCOMPARE(count(db.connection(), "select transaction_id from al3data\\al3settings"), transactions);
        QCOMPARE(count(db.connection(), "select group_id from al3data\\al3settings"), groups);
    }

    // A statement the database refuses ends the import at that record; the
    // rows of the records before it are committed.
    void databaseErrorKeepsEarlierRows()
    {
        test::TestDatabase db;
        QSqlQuery q(db.connection().database());
        // SQLite and PostgreSQL need different trigger forms; both refuse any group with code
        // 5BAD.
        if (db.engine() == Engine::Sqlite) {
            QVERIFY(q.exec("create trigger al3data.refuse_bad before insert on al3groups when new.\"group\" = "
                           "'5BAD' begin select raise(abort, 'refused by test'); end"));
        } else {
            QVERIFY(
                q.exec("create function al3data.refuse_bad() returns trigger language plpgsql as $$ begin if "
                       "new.\"group\" = '5BAD' then raise exception 'refused by test'; end if; return new; end $$"));
            QVERIFY(q.exec("create trigger refuse_bad before insert on al3data.al3groups for each row execute "
                           "function al3data.refuse_bad()"));
        }
        // A known company code, so the policy record below counts toward the current flag.
        db.connection().execute("insert into naiccodes (naic_code, policy_mask, base_policy_mask, remove_last) "
                                "values ('11111', '#####', '#####', 0)");
        QTemporaryDir work;
        const QString path = work.filePath("refused.al3");
        writeFile(path, download({transactionHeader("20240501"), remark(), policy("AB123", "11111"),
                                  transactionHeader("20240502"), remark(), remark("X", "5BAD"), remark(),
                                  transactionHeader("20240503"), remark()}));
        NullProgress progress;
        test::RecordingPrompt prompt;
        try {
            importDownloadFile(db.connection(), path, TestOptions, progress, prompt);
            QFAIL("no error");
        } catch (const ImportError &e) {
            QCOMPARE(e.recordNumber(), 6);
            QCOMPARE(e.groupCode(), QString("5BAD"));
            QVERIFY2(e.message().contains("refused by test") && e.message().contains("refused.al3"),
                     qPrintable(e.message()));
        }
        // Kept: the two transactions and the groups at records 2, 3 and 5, with counters matching.
        QCOMPARE(count(db.connection(), "select count(*) from al3data\\al3transactions"), 2);
        QCOMPARE(count(db.connection(), "select count(*) from al3data\\al3groups"), 3);
        // The first transaction, with its policy, is current; the second has no policy.
        QCOMPARE(count(db.connection(), "select transaction_id from al3data\\al3transactions where \"current\" = true"),
                 1);
        QCOMPARE(count(db.connection(), "select transaction_id from al3data\\al3settings"), 2);
        QCOMPARE(count(db.connection(), "select group_id from al3data\\al3settings"), 3);
        // No database transaction may be left open after the error.
        QVERIFY(!db.connection().inTransaction());
    }

    // Several batches: numbers continue the stored counters in file order,
    // and every policy ends with one current transaction.
    void largeFileInBatches()
    {
        test::TestDatabase db;
        Connection &c = db.connection();
        // Counters start at 100 and 1000, so numbering here begins at 101 and 1001.
        c.execute("update al3data\\al3settings set transaction_id = 100, group_id = 1000");
        SampleDownloadOptions options;
        options.transactions = 1000;
        options.maxTransactionsPerFile = 1000;
        options.carriers = 3;
        const SampleDownloadWriter writer(options);
        addCarrierMasks(c, writer.carriers());
        QTemporaryDir work;
        const QStringList files = writer.writeTo(work.path());
        NullProgress progress;
        test::RecordingPrompt prompt;
        int transactions = 0;
        int groups = 0;
        for (const auto &file : files) {
            const ImportResult r = importDownloadFile(c, file, TestOptions, progress, prompt);
            transactions += r.transactions;
            groups += r.groups;
        }
        QCOMPARE(transactions, 1000);
        // More than 8000 stored rows in all.
        QVERIFY(transactions + groups > 2 * 4000); // more than two batches
        QCOMPARE(count(c, "select count(*) from al3data\\al3transactions"), transactions);
        QCOMPARE(count(c, "select min(transaction_id) from al3data\\al3transactions"), 101);
        QCOMPARE(count(c, "select max(transaction_id) from al3data\\al3transactions"), 100 + transactions);
        QCOMPARE(count(c, "select count(*) from al3data\\al3groups"), groups);
        QCOMPARE(count(c, "select min(group_id) from al3data\\al3groups"), 1001);
        QCOMPARE(count(c, "select max(group_id) from al3data\\al3groups"), 1000 + groups);
        QCOMPARE(count(c, "select transaction_id from al3data\\al3settings"), 100 + transactions);
        QCOMPARE(count(c, "select group_id from al3data\\al3settings"), 1000 + groups);
        // Group numbers rise in file order: never a later transaction before an earlier one.
        QSqlQuery order = select(c, "select transaction_id from al3data\\al3groups order by group_id");
        // Groups taken in group_id order must never go back to a lower transaction number.
        int previous = 0;
        while (order.next()) {
            QVERIFY(order.value(0).toInt() >= previous);
            previous = order.value(0).toInt();
        }
        QCOMPARE(currentFlagFaults(c), QStringList());
        QVERIFY(count(c, "select count(*) from al3data\\al3transactions where \"current\" = true") > 0);
    }

    // Compressed and one-line downloads are normalised first and give the rows of the plain files.
    void compressedAndOneLineFilesGiveTheSameRows()
    {
        QStringList reference;
        // The same seed in every pass: variant 0 is plain and is kept as the reference, 1 is
        // compressed, 2 is one line.
        for (int variant = 0; variant < 3; ++variant) {
            SampleDownloadOptions options;
            options.transactions = 40;
            options.seed = 5;
            options.compressed = variant == 1;
            options.oneLine = variant == 2;
            const SampleDownloadWriter writer(options);
            test::TestDatabase db;
            addCarrierMasks(db.connection(), writer.carriers());
            QTemporaryDir work;
            NullProgress progress;
            test::RecordingPrompt prompt;
            for (const auto &file : writer.writeTo(work.path()))
                importDownloadFile(db.connection(), file, TestOptions, progress, prompt);
            const QStringList rows = dumpRows(db.connection());
            // Makes sure the dump holds a good many rows, so the equal comparison covers real
            // content.
            QVERIFY(rows.size() > 40 * 30);
            if (variant == 0)
                reference = rows;
            else
                QCOMPARE(rows, reference);
        }
    }

    void twoProcessesImportAtOnce()
    {
        test::TestDatabase db;
        QTemporaryDir work;
        QList<QStringList> fileSets;
        QList<SampleCarrier> carriers;
        for (int i = 0; i < 2; ++i) {
            SampleDownloadOptions options;
            options.transactions = 300;
            options.maxTransactionsPerFile = 10;
            options.seed = 11 + i;
            const SampleDownloadWriter writer(options);
            fileSets << writer.writeTo(work.filePath(QString::number(i)));
            // Only the carriers of the last writer are kept for the masks.
            carriers = writer.carriers();
        }
        addCarrierMasks(db.connection(), carriers);
        // A third workstation draws transaction numbers one by one meanwhile.
        const int drawn = 200;
        // The third process is started with the draw arguments instead of files.
        fileSets << QStringList{"--draw", QString::number(drawn)};
        QList<QProcess *> workers;
        for (const auto &files : fileSets) {
            // Each worker is this same executable, started with AL3_IMPORT_WORKER set so main
            // takes the worker path.
            auto *p = new QProcess(this);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("AL3_IMPORT_WORKER", db.dataPath());
            p->setProcessEnvironment(env);
            p->start(QCoreApplication::applicationFilePath(), files);
            workers << p;
        }
        int transactions = 0;
        int groups = 0;
        QSet<int> numbers; // every transaction number, stored or drawn
        for (QProcess *p : workers) {
            // Three minutes, for a worker that is slow because it waits on locks held by the
            // others.
            QVERIFY(p->waitForFinished(180000));
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
            const QString output = QString::fromLatin1(p->readAllStandardOutput());
            // The last worker is the drawer; its lines are the numbers it took.
            if (p == workers.last()) {
                const QStringList lines = output.split('\n', Qt::SkipEmptyParts);
                QCOMPARE(lines.size(), drawn);
                for (const auto &line : lines)
                    numbers.insert(line.toInt());
                continue;
            }
            const QStringList counts = output.split(' ');
            // Each importing worker must have stored all 300 of its transactions.
            QCOMPARE(counts.at(0).toInt(), 300);
            transactions += counts.at(0).toInt();
            groups += counts.at(1).toInt();
        }
        Connection &c = db.connection();
        QCOMPARE(count(c, "select count(*) from al3data\\al3transactions"), transactions);
        QCOMPARE(count(c, "select count(distinct transaction_id) from al3data\\al3transactions"), transactions);
        QSqlQuery ids = select(c, "select transaction_id from al3data\\al3transactions");
        while (ids.next())
            numbers.insert(ids.value(0).toInt());
        // No number given twice, none skipped.
        QCOMPARE(numbers.size(), transactions + drawn);
        // Numbers start at 1, so 800 distinct numbers with a maximum of 800 means 1 to 800 with no
        // gap, here 600 stored plus 200 drawn.
        QCOMPARE(*std::max_element(numbers.begin(), numbers.end()), transactions + drawn);
        QCOMPARE(count(c, "select transaction_id from al3data\\al3settings"), transactions + drawn);
        QCOMPARE(count(c, "select count(*) from al3data\\al3groups"), groups);
        QCOMPARE(count(c, "select count(distinct group_id) from al3data\\al3groups"), groups);
        // The group counter started at zero, so the highest group number equals the group count.
        QCOMPARE(count(c, "select max(group_id) from al3data\\al3groups"), groups);
        QCOMPARE(count(c, "select group_id from al3data\\al3settings"), groups);
        // Every group must belong to a stored transaction.
        QCOMPARE(count(c, "select count(*) from al3data\\al3groups g where not exists (select 1 from "
                          "al3data\\al3transactions t where t.transaction_id = g.transaction_id)"),
                 0);
        QCOMPARE(currentFlagFaults(c), QStringList());
        qDeleteAll(workers);
    }

    // Another workstation holding the counters' lock keeps the import
    // waiting until it lets go; the import then stores its rows.
    void importWaitsForTheCountersLock()
    {
        test::TestDatabase db;
        QTemporaryDir work;
        const QString path = work.filePath("held.al3");
        writeFile(path, download({transactionHeader("20240501"), remark()}));
        // A second connection stands in for another workstation and takes the counters lock first.
        const auto holder = db.openAnother();
        QCOMPARE(holder->locks().tryLock(CounterReservation::LockName, "al3settings"), LockResult::Acquired);
        // done is read on this thread while the importer writes it, hence the atomic.
        std::atomic<bool> done{false};
        QString failure;
        std::thread importer([&] {
            // Errors are caught inside the thread, because an exception leaving a std::thread ends
            // the program; failure is read only after join.
            try {
                const auto c = db.openAnother();
                NullProgress progress;
                test::RecordingPrompt prompt;
                importDownloadFile(*c, path, TestOptions, progress, prompt);
            } catch (const DownloadFileError &e) {
                failure = e.message();
            } catch (const DatabaseError &e) {
                failure = e.message();
            }
            done = true;
        });
        // 700 ms for the import to reach the lock; if it had finished by then, the lock did not
        // hold it back.
        QThread::msleep(700);
        const bool doneWhileHeld = done;
        holder->locks().unlock(CounterReservation::LockName, "al3settings");
        importer.join();
        QVERIFY(!doneWhileHeld);
        QCOMPARE(failure, QString());
        QCOMPARE(count(db.connection(), "select count(*) from al3data\\al3transactions"), 1);
        QCOMPARE(count(db.connection(), "select transaction_id from al3data\\al3settings"), 1);
    }

    // A settings window keeps the settings row in edit (its record lock held)
    // while another workstation imports: the counters have a lock of their
    // own, so the import goes through at once.
    void settingsEditDoesNotHoldUpImports()
    {
        test::TestDatabase db;
        QTemporaryDir work;
        SampleDownloadOptions options;
        options.transactions = 40;
        options.maxTransactionsPerFile = 10;
        const SampleDownloadWriter writer(options);
        const QStringList files = writer.writeTo(work.path());
        addCarrierMasks(db.connection(), writer.carriers());

        test::RecordingPrompt prompt;
        LiveTable settings(db.connection(), "al3settings");
        settings.open();
        // Puts the settings record into edit, holding its record lock on row 1.
        QVERIFY(!editRecord("Settings", settings, prompt));
        QVERIFY(db.connection().locks().holds("al3settings", "1"));

        QProcess worker;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("AL3_IMPORT_WORKER", db.dataPath());
        worker.setProcessEnvironment(env);
        // The worker imports in a separate process while this one keeps the record lock.
        worker.start(QCoreApplication::applicationFilePath(), files);
        // Well under the import's 30 s wait for a held lock.
        QVERIFY(worker.waitForFinished(20000));
        QVERIFY2(worker.exitCode() == 0, worker.readAllStandardError().constData());
        QCOMPARE(QString::fromLatin1(worker.readAllStandardOutput()).split(' ').value(0).toInt(), 40);
        // The import must leave the open settings edit as it was.
        QCOMPARE(settings.mode(), LiveTable::Mode::Edit);
        QCOMPARE(count(db.connection(), "select transaction_id from al3data\\al3settings"), 40);
        QVERIFY(!cancelRecord("Settings", settings, prompt));
        // Nothing may have prompted the user during edit, import or cancel.
        QVERIFY(prompt.all().isEmpty());
    }

    // al3admin import: the files as one session, without windows.
    void adminImportCommand()
    {
        const QString admin = QStringLiteral(AL3_BINARY_DIR "/tools/al3admin");
        // The al3admin tool is built separately, and the test needs it in place.
        QVERIFY2(QFile::exists(admin), "build the al3admin target first");
        test::TestDatabase db;
        QTemporaryDir work;
        QStringList files;
        for (const char *name : {"two_messages", "two_senders"}) {
            files << work.filePath(QString::fromLatin1(name) + ".al3");
            QVERIFY(QFile::copy(fixturesDir() + '/' + name + "/download.al3", files.last()));
        }
        QProcess p;
        p.start(admin, QStringList{"import", "--data", db.dataPath(), "--user", "4"} + files);
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        // Both fixtures go into a single session 1; the tool's summary line gives the file,
        // transaction and group totals.
        QVERIFY(p.readAllStandardOutput().contains("Session 1: 2 files, 5 transactions, 8 groups."));
        Connection &c = db.connection();
        QCOMPARE(count(c, "select count(*) from al3data\\al3transactions where session_id = 1 and import_by = 4"), 5);
        QCOMPARE(c.scalar("select session_files from al3data\\al3sessions where session_id = 1").toString(),
                 QString("two_messages.al3\rtwo_senders.al3\r"));

        p.start(admin, {"import", "--data", db.dataPath(), work.filePath("missing.al3")});
        QVERIFY(p.waitForFinished(60000));
        // A missing file must end the tool with exit code 1.
        QCOMPARE(p.exitCode(), 1);
    }

    void currentTransactionAcrossImports_data()
    {
        QTest::addColumn<QList<QByteArray>>("files");
        QTest::addColumn<QList<int>>("current");
        // Carriers 11111 and 33333 both normalise "AB-123" to "AB123".
        const QByteArray p1 = policy("AB-123", "11111");
        // The later-imported transaction has the older date, so transaction 1 stays current.
        QTest::newRow("older imported later") << QList<QByteArray>{download({transactionHeader("20240501"), p1}),
                                                                   download({transactionHeader("20240101"), p1})}
                                              << QList<int>{1};
        QTest::newRow("same date, later effective date")
            << QList<QByteArray>{download({transactionHeader("20240501", "20240601"), p1}),
                                 download({transactionHeader("20240501", "20240701"), p1})}
            << QList<int>{2};
        // Equal dates in one file: the higher number, 2, wins.
        QTest::newRow("same dates, higher number")
            << QList<QByteArray>{download({transactionHeader("20240501"), p1, transactionHeader("20240501"), p1})}
            << QList<int>{2};
        // Dates are compared only within one company code; here the expected current one is
        // transaction 2, though its date is older.
        QTest::newRow("another carrier, same number")
            << QList<QByteArray>{download({transactionHeader("20240501"), p1}),
                                 download({transactionHeader("20230101"), policy("AB 123", "33333")})}
            << QList<int>{2};
        // The transaction moves to another number: the number it left keeps a current one.
        QTest::newRow("second policy record moves it")
            << QList<QByteArray>{download({transactionHeader("20240101"), p1}),
                                 download({transactionHeader("20240501"), p1, policy("ZZ-999", "11111")})}
            << QList<int>{1, 2};
    }

    void currentTransactionAcrossImports()
    {
        QFETCH(QList<QByteArray>, files);
        QFETCH(QList<int>, current);
        test::TestDatabase db;
        Connection &c = db.connection();
        // Masks for the two carriers of the rows above.
        c.execute("insert into naiccodes (naic_code, policy_mask, base_policy_mask, remove_last) values ('11111', "
                  "'##-###', '#####', 0)");
        c.execute("insert into naiccodes (naic_code, policy_mask, base_policy_mask, remove_last) values ('33333', "
                  "'#####', '#####', 0)");
        QTemporaryDir work;
        NullProgress progress;
        test::RecordingPrompt prompt;
        for (int i = 0; i < files.size(); ++i) {
            const QString path = work.filePath(QStringLiteral("%1.al3").arg(i));
            writeFile(path, files.at(i));
            importDownloadFile(c, path, TestOptions, progress, prompt);
        }
        QList<int> actual;
        // Current transaction numbers in order, compared with the row's list.
        QSqlQuery q = select(c, "select transaction_id from al3data\\al3transactions where \"current\" = true order "
                                "by transaction_id");
        while (q.next())
            actual << q.value(0).toInt();
        QCOMPARE(actual, current);
        QCOMPARE(currentFlagFaults(c), QStringList());
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // As a worker, the arguments after the program name are the files, or the draw arguments.
    if (qEnvironmentVariableIsSet("AL3_IMPORT_WORKER"))
        return importWorker(app.arguments().mid(1));
    TestImport test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_db_import.moc"
