/*
 * Checks the sample AL3 download writer without a database. For a given seed its output must be
 * repeatable, and files must split into whole records in every packing. Record fields must carry
 * the values the writer lists for each transaction, and the files must cover the record kinds and
 * field shapes real downloads show. Files are read back through normaliseDownload and cut into
 * AL3Record lines, so the tests see what an import would see. Further tests check reuse of known
 * policies, writing to a folder and speed.
 */
#include "base/ProgressSink.h"
#include "format/AL3Decompression.h"
#include "format/AL3Record.h"
#include "samples/SampleDownloadWriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace al3;

namespace {

// Normalised text has one record per line. The last character of each line is dropped before it
// becomes a record, and empty lines, such as the one after a final newline, are skipped.
QList<AL3Record> recordsOf(const SampleFile &file)
{
    NullProgress progress;
    const QByteArray normalised = normaliseDownload(file.content, file.name, progress);
    QList<AL3Record> records;
    for (const QByteArray &line : normalised.split('\n')) {
        if (!line.isEmpty())
            records.append(AL3Record(QString::fromLatin1(line.chopped(1))));
    }
    return records;
}

QByteArray normalisedBytes(const SampleFile &file)
{
    NullProgress progress;
    return normaliseDownload(file.content, file.name, progress);
}

// Every other option keeps its default, so tests that need compression, one-line output or known
// policies set them afterwards.
SampleDownloadOptions sampleOptions(int transactions, int carriers, quint32 seed)
{
    SampleDownloadOptions o;
    o.transactions = transactions;
    o.carriers = carriers;
    o.seed = seed;
    return o;
}

// The transaction date of a 2TRG record as its carrier meant it.
QDate transactionDate(const AL3Record &header)
{
    // Prefers the 8-character date. When it is blank or all zeros, the 6-character yymmdd value at
    // 147 gets 20 prepended and is read as yyyyMMdd.
    const QString eight = header.field(197, 8);
    if (!eight.isEmpty() && eight != QLatin1String("00000000"))
        return QDate::fromString(eight, QStringLiteral("yyyyMMdd"));
    return QDate::fromString(QStringLiteral("20") + header.field(147, 6), QStringLiteral("yyyyMMdd"));
}

qint64 amount(const QString &s2)
{
    // The first 11 characters hold the unsigned value and a trailing '-' makes it negative, so
    // 00000012345- gives -12345. Any other last character leaves it positive.
    const qint64 value = s2.left(11).toLongLong();
    return s2.endsWith(QLatin1Char('-')) ? -value : value;
}

} // namespace

class TestSampleDownloads : public QObject {
    Q_OBJECT

private slots:
    void sameSeedGivesSameBytes();
    void filesCutIntoWholeRecords_data();
    void filesCutIntoWholeRecords();
    void recordsCarryTheListedValues();
    void exercisesTheVarietyOfRealDownloads();
    void reusesKnownPolicies();
    void writesIntoAFolder();
    void writesTenThousandTransactionsQuickly();
};

void TestSampleDownloads::sameSeedGivesSameBytes()
{
    const SampleDownloadWriter a(sampleOptions(60, 5, 7));
    const SampleDownloadWriter b(sampleOptions(60, 5, 7));
    // A different seed must change at least the first file's bytes.
    const SampleDownloadWriter c(sampleOptions(60, 5, 8));
    QCOMPARE(a.files().size(), b.files().size());
    for (qsizetype i = 0; i < a.files().size(); ++i) {
        QCOMPARE(a.files()[i].name, b.files()[i].name);
        QVERIFY(a.files()[i].content == b.files()[i].content);
    }
    QVERIFY(a.files().first().content != c.files().first().content);
}

void TestSampleDownloads::filesCutIntoWholeRecords_data()
{
    QTest::addColumn<bool>("compressed");
    QTest::addColumn<bool>("oneLine");
    QTest::newRow("record per line") << false << false;
    QTest::newRow("compressed") << true << false;
    QTest::newRow("one line") << false << true;
    QTest::newRow("compressed one line") << true << true;
}

void TestSampleDownloads::filesCutIntoWholeRecords()
{
    QFETCH(bool, compressed);
    QFETCH(bool, oneLine);
    // plain uses the same seed with default packing and gives the reference records that the
    // packed files are compared with.
    SampleDownloadOptions options = sampleOptions(120, 8, 3);
    const SampleDownloadWriter plain(options);
    options.compressed = compressed;
    options.oneLine = oneLine;
    const SampleDownloadWriter writer(options);
    QCOMPARE(writer.files().size(), plain.files().size());

    qsizetype rawSize = 0;
    qsizetype plainSize = 0;
    int headers = 0;
    for (qsizetype f = 0; f < writer.files().size(); ++f) {
        const SampleFile &file = writer.files()[f];
        rawSize += file.content.size();
        plainSize += plain.files()[f].content.size();
        QCOMPARE(isCompressedDownload(file.content), compressed);
        if (oneLine)
            QVERIFY(!file.content.contains('\n') && !file.content.contains('\r'));

        // Same records as the plain file, blanks standing for "?" when compressed.
        QByteArray expected = normalisedBytes(plain.files()[f]);
        // Compressed output turns '?' filler into blanks, so the expected bytes do the same.
        if (compressed)
            expected.replace('?', ' ');
        QVERIFY2(normalisedBytes(file) == expected, qPrintable(file.name));

        const QList<AL3Record> records = recordsOf(plain.files()[f]);
        QCOMPARE(records.first().groupCode(), QStringLiteral("1MHG"));
        QCOMPARE(records.last().groupCode(), QStringLiteral("3MTG"));
        qint64 messageLength = 0;
        for (const AL3Record &r : records) {
            // The 3-digit length field at position 5 of every record equals the record's own size.
            QCOMPARE(r.integerField(5, 3), r.size());
            messageLength += r.size();
            // messageLength restarts at each 1MHG with that header's size and grows by each later
            // record. The 3MTG total therefore counts both header and trailer.
            if (r.groupCode() == QLatin1String("1MHG"))
                messageLength = r.size();
            if (r.groupCode() == QLatin1String("3MTG"))
                QCOMPARE(r.integerField(11, 8), messageLength);
            headers += r.groupCode() == QLatin1String("2TRG");
        }
    }
    // There is one 2TRG per transaction across all files.
    QCOMPARE(headers, 120);
    if (compressed)
        QVERIFY2(rawSize * 10 < plainSize * 7, qPrintable(QStringLiteral("%1 of %2").arg(rawSize).arg(plainSize)));
}

void TestSampleDownloads::recordsCarryTheListedValues()
{
    const SampleDownloadWriter writer(sampleOptions(150, 8, 11));
    // next walks the writer's transaction list in order, so the files must present transactions in
    // that same order.
    qsizetype next = 0;
    for (const SampleFile &file : writer.files()) {
        const SampleTransaction *t = nullptr;
        int sequence = 0;
        for (const AL3Record &r : recordsOf(file)) {
            const QString code = r.groupCode();
            if (code == QLatin1String("1MHG"))
                sequence = 0;
            // The 4-digit counter at 143 numbers transactions within a message from 1 and restarts
            // at each 1MHG.
            if (code == QLatin1String("2TRG")) {
                QVERIFY(next < writer.transactions().size());
                t = &writer.transactions()[next++];
                QCOMPARE(t->fileName, file.name);
                QCOMPARE(r.field(168, 3), t->purpose);
                QCOMPARE(r.field(25, 1), QLatin1String(t->commercial ? "C" : "P"));
                QCOMPARE(r.field(26, 5), t->line);
                QCOMPARE(r.integerField(143, 4), ++sequence);
                QCOMPARE(transactionDate(r), t->transactionDate);
            } else if (code == QLatin1String("1MHG")) {
                // Clearing t keeps 5BPI or 5BIS records that come before the message's first 2TRG
                // from being checked against the previous message's transaction.
                t = nullptr;
            } else if (t && code == QLatin1String("5BPI")) {
                QCOMPARE(r.field(31, 25), t->policyNumber);
                QCOMPARE(r.field(66, 6), t->naic);
                QCOMPARE(amount(r.field(112, 12)), t->premiumCents);
            } else if (t && code == QLatin1String("5BIS")) {
                // nameField is wrapped in an AL3Record so that its text is read the same way as
                // the record's 60 characters from index 30.
                QCOMPARE(r.text().mid(30, 60), AL3Record(t->nameField).text());
                QCOMPARE(r.field(91, 30), t->companyInsuredId);
            }
        }
    }
    // Every listed transaction must have been met in the files.
    QCOMPARE(next, writer.transactions().size());
}

void TestSampleDownloads::exercisesTheVarietyOfRealDownloads()
{
    const SampleDownloadWriter writer(sampleOptions(400, 8, 5));
    QSet<QString> groups, layouts, purposes;
    QSet<int> trgLengths, bpiLengths;
    bool negativeAmount = false, zeroPremium = false, sixOnly = false, eightOnly = false;
    bool questionFiller = false, blankFiller = false, twoMessages = false, repeatedForms = false;
    bool apostrophe = false, noSsn = false;
    for (const SampleFile &file : writer.files()) {
        int messages = 0, forms = 0;
        for (const AL3Record &r : recordsOf(file)) {
            const QString code = r.groupCode();
            groups.insert(code);
            messages += code == QLatin1String("1MHG");
            // forms counts 5FOR records since the last 2TRG, so repeatedForms means one
            // transaction carries more than one form.
            forms = code == QLatin1String("5FOR") ? forms + 1 : code == QLatin1String("2TRG") ? 0 : forms;
            repeatedForms |= forms > 1;
            questionFiller |= r.text().endsWith(QLatin1Char('?'));
            blankFiller |= r.text().endsWith(QLatin1Char(' '));
            apostrophe |= r.text().contains(QLatin1Char('~'));
            if (code == QLatin1String("2TRG")) {
                trgLengths.insert(r.size());
                purposes.insert(r.field(168, 3));
                // sixOnly is a 212-character header whose 8-character date is all zeros, leaving
                // only the 6-character date. eightOnly is the reverse. transactionDate reads both
                // shapes.
                sixOnly |= r.size() == 212 && r.field(197, 8) == QLatin1String("00000000");
                eightOnly |= r.field(147, 6) == QLatin1String("000000");
            } else if (code == QLatin1String("5BPI")) {
                bpiLengths.insert(r.size());
                negativeAmount |= r.field(124, 12).endsWith(QLatin1Char('-'));
                zeroPremium |= r.field(112, 12) == QLatin1String("00000000000+");
            } else if (code == QLatin1String("5BIS")) {
                layouts.insert(r.field(31, 1));
            } else if (code == QLatin1String("5ISI")) {
                noSsn |= r.field(85, 9).isEmpty();
            }
        }
        // twoMessages needs a single file holding exactly two 1MHG headers.
        twoMessages |= messages == 2;
    }
    for (const char *code :
         {"1MHG", "2TRG", "3MTG", "5BPI", "5BIS", "9BIS", "5ISI", "5NID", "5CNR", "5FOR", "6CVA", "6CVH", "5RMK"})
        QVERIFY2(groups.contains(QLatin1String(code)), code);
    QCOMPARE(layouts, (QSet<QString>{"C", "F", "G", "P"}));
    QCOMPARE(trgLengths, (QSet<int>{201, 212}));
    QCOMPARE(bpiLengths, (QSet<int>{161, 285, 504}));
    for (const char *purpose : {"NBS", "PCH", "RWL", "XLC", "REI", "RWX", "MEM"})
        QVERIFY2(purposes.contains(QLatin1String(purpose)), purpose);
    QVERIFY(negativeAmount && zeroPremium && sixOnly && eightOnly);
    QVERIFY(questionFiller && blankFiller && twoMessages && repeatedForms && apostrophe && noSsn);

    // Policies come back: several transactions each, some arriving out of date order.
    QHash<QString, QList<QDate>> datesByPolicy;
    for (const SampleTransaction &t : writer.transactions()) {
        // Transactions without a policy number are left out of the grouping.
        if (!t.policyNumber.isEmpty())
            datesByPolicy[t.naic + QLatin1Char('/') + t.policyNumber].append(t.transactionDate);
    }
    bool repeated = false, outOfOrder = false;
    for (const QList<QDate> &dates : std::as_const(datesByPolicy)) {
        repeated |= dates.size() > 2;
        for (qsizetype i = 1; i < dates.size(); ++i)
            outOfOrder |= dates[i] < dates[i - 1];
    }
    // Requires a policy with three or more transactions and, in some policy, a date earlier than
    // the one listed before it.
    QVERIFY(repeated && outOfOrder);
}

void TestSampleDownloads::reusesKnownPolicies()
{
    SampleDownloadOptions options = sampleOptions(60, 3, 21);
    options.knownPolicyPercent = 50;
    // Whatever its NAIC, each known policy's carrier must end up in the writer's carrier list, as
    // the loop below checks.
    options.knownPolicies = {
        {QStringLiteral("14320"), QStringLiteral("HO 7000001"), QStringLiteral("Jane Q Public"), false},
        {QStringLiteral("99999"), QStringLiteral("ZZ-123"), QStringLiteral("Known Bakery LLC"), true},
        {QStringLiteral("40210"), QStringLiteral("4000000042"), QStringLiteral("Sam Doe"), false},
    };
    const SampleDownloadWriter writer(options);

    for (const SamplePolicy &known : options.knownPolicies) {
        int seen = 0;
        for (const SampleTransaction &t : writer.transactions()) {
            if (t.naic != known.naic || t.policyNumber != known.policyNumber)
                continue;
            ++seen;
            QVERIFY(t.knownPolicy);
            // The insured name comes back upper-cased, and the commercial flag is kept.
            QCOMPARE(t.insuredName, known.insuredName.toUpper());
            QCOMPARE(t.commercial, known.commercial);
        }
        // Each known policy must be reused at least twice within the 60 transactions.
        QVERIFY2(seen >= 2, qPrintable(known.policyNumber));
        bool carrierListed = false;
        for (const SampleCarrier &carrier : writer.carriers())
            carrierListed |= carrier.naic == known.naic;
        QVERIFY(carrierListed);
    }
    const SampleTransaction *bakery = nullptr;
    for (const SampleTransaction &t : writer.transactions()) {
        if (t.policyNumber == QLatin1String("ZZ-123"))
            bakery = &t;
    }
    QVERIFY(bakery);
    // The name field begins with C for this commercial policy, followed by the upper-cased name.
    QCOMPARE(bakery->nameField.left(17), QStringLiteral("CKNOWN BAKERY LLC"));
    QSet<QString> keys;
    for (const SampleTransaction &t : writer.transactions()) {
        if (!t.policyNumber.isEmpty())
            keys.insert(t.naic + QLatin1Char('/') + t.policyNumber);
    }
    // policies() holds one entry per distinct pair of NAIC and number among the transactions.
    QCOMPARE(writer.policies().size(), keys.size());
}

void TestSampleDownloads::writesIntoAFolder()
{
    QTemporaryDir dir;
    // Neither the folder nor its parent exists yet, so writeTo must create both.
    const QString folder = dir.filePath(QStringLiteral("download/new"));
    SampleDownloadOptions options = sampleOptions(30, 2, 4);
    options.compressed = true;
    const SampleDownloadWriter writer(options);
    // Paths come back in the order of files(), which the byte comparison below depends on.
    const QStringList paths = writer.writeTo(folder);
    QCOMPARE(paths.size(), writer.files().size());
    // The folder holds only the written files.
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), writer.files().size());
    for (qsizetype i = 0; i < paths.size(); ++i) {
        QFile file(paths[i]);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == writer.files()[i].content);
    }
}

void TestSampleDownloads::writesTenThousandTransactionsQuickly()
{
    QElapsedTimer timer;
    timer.start();
    const SampleDownloadWriter writer(sampleOptions(10000, 8, 1));
    // The count check makes sure the timed run really produced all 10000 transactions.
    QCOMPARE(writer.transactions().size(), 10000);
    // Generous for a debug build on a busy machine; an optimised build takes well under a second.
    QVERIFY2(timer.elapsed() < 30000, qPrintable(QString::number(timer.elapsed())));
}

QTEST_GUILESS_MAIN(TestSampleDownloads)
#include "tst_sampledownloads.moc"
