/*
 * Tests the download normaliser and the record reader. Plain and run-length compressed text must
 * come out as one record per CR LF line, with blank lines and trailing blanks dropped, whether
 * given whole, in pieces or as a file, and normalising twice must change nothing. Bad or oversized
 * input must raise DownloadFormatError naming the record number, group code and offending text,
 * while the file stays as delivered. compressRuns output must expand back to its input, and
 * AL3Record must read fields, headers and Latin-1 lines by the rules the rows spell out.
 */
#include "base/ProgressSink.h"
#include "format/AL3Decompression.h"
#include "format/AL3Record.h"
#include "format/DownloadFormatError.h"
#include "format/DownloadNormaliser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace al3;

namespace {

QString fixturePath(const QString &name)
{
    // Fixtures are read from the source tree, so the tests copy them before anything can rewrite
    // them.
    return QStringLiteral(AL3_TESTS_DIR "/import/fixtures/") + name;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // QVERIFY and QCOMPARE return only from this helper: a failure is recorded, but the calling
    // test carries on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray normalise(const QByteArray &text)
{
    NullProgress progress;
    // The name only shows up in errors; rejectsBadRecords expects it back as filePath().
    return normaliseDownload(text, QStringLiteral("test.al3"), progress);
}

// The same text handed over in pieces of the given size, as a file is read.
QByteArray normaliseInPieces(const QByteArray &text, qsizetype pieceSize)
{
    QByteArray out;
    // Each record reaches the callback without a line end, and CR LF is appended, so the output
    // can be compared with normaliseDownload's.
    DownloadNormaliser normaliser(QStringLiteral("test.al3"), isCompressedDownload(text), [&out](QByteArrayView r) {
        out.append(r);
        out.append("\r\n");
    });
    // The last piece takes what is left, e.g. 10 bytes in pieces of 3 are fed as 3, 3, 3 and 1.
    for (qsizetype at = 0; at < text.size(); at += pieceSize)
        normaliser.feed(QByteArrayView(text).sliced(at, qMin(pieceSize, text.size() - at)));
    // The last record has no line end of its own, so it only comes out through finish().
    normaliser.finish();
    return out;
}

// Counts the steps and remembers the last range, as a progress bar would.
class CountingProgress : public NullProgress {
public:
    void setRange(int minimum, int maximum) override
    {
        // The base call keeps NullProgress's own handling; lastMaximum stays -1 if setRange is
        // never called.
        NullProgress::setRange(minimum, maximum);
        lastMaximum = maximum;
    }
    int lastMaximum = -1;
};

} // namespace

class TestDecompression : public QObject {
    Q_OBJECT

private slots:
    void normalisesFixtureFiles_data();
    void normalisesFixtureFiles();
    void normalisedFileIsLeftAlone();
    void normalisesText_data();
    void normalisesText();
    void rejectsBadRecords_data();
    void rejectsBadRecords();
    void badFileStaysUnchanged();
    void runLengthBombFileStaysUnchanged();
    void markerByteInDataReadsTheSameTwice();
    void missingFileIsReported();
    void compressedFormExpandsBack_data();
    void compressedFormExpandsBack();
    void readsFieldsByTheRule_data();
    void readsFieldsByTheRule();
    void readsRecordHeaders();
    void readsNormalisedLinesAsLatin1();
    void splitsIntoAKeptList();
};

void TestDecompression::normalisesFixtureFiles_data()
{
    QTest::addColumn<QString>("fixture");
    // workingLines is the number of progress steps: the range must end at one less and the
    // position must finish at the full count.
    QTest::addColumn<int>("workingLines");
    QTest::newRow("one record per line, CR LF") << "plain-crlf.al3" << 10;
    QTest::newRow("LF, blank line, trailing blanks, end-of-file byte") << "plain-lf.al3" << 11;
    QTest::newRow("CR alone") << "plain-cr.al3" << 10;
    QTest::newRow("one long line") << "one-line.al3" << 3;
    QTest::newRow("run-length compressed, two records a line") << "compressed.al3" << 7;
}

void TestDecompression::normalisesFixtureFiles()
{
    QFETCH(QString, fixture);
    QFETCH(int, workingLines);
    QTemporaryDir dir;
    const QString path = dir.filePath(fixture);
    QVERIFY(QFile::copy(fixturePath(fixture), path));
    // The owner gets write permission so the normaliser can rewrite the copy in place.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

    CountingProgress progress;
    const QByteArray returned = readNormalisedDownload(decompressDownloadFile(path, progress));

    QByteArray expected = readAll(fixturePath(QStringLiteral("plain-crlf.al3")));
    // The compressed fixture normalises to the plain one except that its question marks are read
    // as blanks.
    if (fixture.startsWith(QLatin1String("compressed")))
        expected.replace('?', ' ');
    QCOMPARE(readAll(path), expected);
    QCOMPARE(returned, expected); // the importer reads the lines from what is returned
    // For compressed.al3 with 7 steps, the range maximum must be 6 and the final position 7.
    QCOMPARE(progress.lastMaximum, workingLines - 1);
    QCOMPARE(progress.position(), workingLines);
    // No temporary or backup file may be left beside the download.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{fixture});
}

void TestDecompression::normalisedFileIsLeftAlone()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dl.al3"));
    QVERIFY(QFile::copy(fixturePath(QStringLiteral("compressed.al3")), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    NullProgress progress;
    decompressDownloadFile(path, progress);
    const QByteArray once = readAll(path);

    // Date the file back: a second run must neither change nor touch it.
    const QDateTime old = QDateTime::currentDateTime().addDays(-3);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The block closes the file before the second run, so only the backdated time is on it.
        QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    QCOMPARE(readNormalisedDownload(decompressDownloadFile(path, progress)), once);
    QCOMPARE(readAll(path), once);
    // Compared in whole seconds, since file systems store times with differing precision.
    QCOMPARE(QFileInfo(path).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
    // Normalised text must come out of the normaliser unchanged.
    QCOMPARE(normalise(once), once);
}

void TestDecompression::normalisesText_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    // After the marker byte, two hexadecimal digits give the count and the next byte is repeated,
    // e.g. m05* gives five asterisks and m0a- gives ten dashes.
    const QByteArray m(1, RunMarker);
    QTest::newRow("records cut apart on one line")
        << QByteArray("5AAA008x5BBB008y") << QByteArray("5AAA008x\r\n5BBB008y\r\n");
    // Length 50 with only 10 bytes present: the record takes what is there.
    QTest::newRow("length past the end takes the rest") << QByteArray("5RMK050ABC") << QByteArray("5RMK050ABC\r\n");
    QTest::newRow("blank lines and trailing blanks dropped")
        << QByteArray("\r\n  \r\n5RMK009AB   \r\n\t\r\n") << QByteArray("5RMK009AB\r\n");
    QTest::newRow("empty file") << QByteArray() << QByteArray();
    QTest::newRow("2TRG inside a value cuts the record")
        << QByteArray("5RMK016AB2TRG010XYZ") << QByteArray("5RMK016AB\r\n2TRG010XYZ\r\n");
    QTest::newRow("2TRG straddling sixteen-byte blocks, after false starts")
        << QByteArray("5RMK016AB2TX2TRx2TRG010XYZ") << QByteArray("5RMK016AB2TX2TRx\r\n2TRG010XYZ\r\n");
    QTest::newRow("2TRG in the last bytes of a long line")
        << QByteArray("5RMK026ABCDEFGHIJKLMNOPQRS2TRG007") << QByteArray("5RMK026ABCDEFGHIJKLMNOPQRS\r\n2TRG007\r\n");
    QTest::newRow("XTRG in a value is kept") << QByteArray("5RMK016XTRG12345") << QByteArray("5RMK016XTRG12345\r\n");
    // With no run in the text the question marks stay; the row with a run below turns them into
    // blanks.
    QTest::newRow("uncompressed keeps question marks") << QByteArray("5RMK010?A?") << QByteArray("5RMK010?A?\r\n");
    QTest::newRow("run of five asterisks") << QByteArray("5RMK012" + m + "05*") << QByteArray("5RMK012*****\r\n");
    // A count of 00 drops the run and its character.
    QTest::newRow("run of none disappears") << QByteArray("5RMK007" + m + "00Z") << QByteArray("5RMK007\r\n");
    QTest::newRow("lower-case count") << QByteArray("5RMK017" + m + "0a-") << QByteArray("5RMK017----------\r\n");
    QTest::newRow("compressed question marks become blanks")
        << QByteArray("5RMK011?A?" + m + "01x") << QByteArray("5RMK011 A x\r\n");
    QTest::newRow("run of question marks becomes blanks")
        << QByteArray("5RMK012AB" + m + "03?") << QByteArray("5RMK012AB   \r\n");
    QTest::newRow("8-bit bytes kept as they are")
        << QByteArray("5RMK010\xe9\xfc\xa0\r\n") << QByteArray("5RMK010\xe9\xfc\xa0\r\n");
    QTest::newRow("NUL bytes become blanks")
        << QByteArray("5RMK010a\0b\r\n5RMK008\0\0", 20) << QByteArray("5RMK010a b\r\n5RMK008 \r\n");
    QTest::newRow("lone CR at the end") << QByteArray("5RMK009ab\r") << QByteArray("5RMK009ab\r\n");
    // A lone CR gives no line at all.
    QTest::newRow("a lone CR is the whole file") << QByteArray("\r") << QByteArray();
    QTest::newRow("CR LF CR at the end") << QByteArray("5RMK009ab\r\n\r") << QByteArray("5RMK009ab\r\n");
}

void TestDecompression::normalisesText()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    // The output must equal the expected text, stay the same when normalised again, and be the
    // same when fed in pieces of 1, 2, 3 and 5 bytes.
    const QByteArray once = normalise(input);
    QCOMPARE(once, expected);
    QCOMPARE(normalise(once), once);
    // Read in pieces, a "2TRG", a run or a CR LF may be cut anywhere.
    for (const qsizetype pieceSize : {1, 2, 3, 5})
        QCOMPARE(normaliseInPieces(input, pieceSize), expected);
}

void TestDecompression::rejectsBadRecords_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("recordNumber");
    QTest::addColumn<QString>("groupCode");
    QTest::addColumn<QString>("offendingText");
    const QByteArray m(1, RunMarker);
    QTest::newRow("length not a number") << QByteArray("5AAA008x5BBB0Z8y") << 2 << "5BBB"
                                         << "0Z8";
    QTest::newRow("zero length") << QByteArray("5AAA008x5BBB000yyyyy") << 2 << "5BBB"
                                 << "000";
    QTest::newRow("length shorter than code and length") << QByteArray("5AAA008x5BBB002yy") << 2 << "5BBB"
                                                         << "002";
    QTest::newRow("negative length") << QByteArray("5AAA-01x") << 1 << "5AAA"
                                     << "-01";
    QTest::newRow("tail too short for a length") << QByteArray("5AAA008x5B") << 2 << "5B"
                                                 << "";
    QTest::newRow("counted across lines") << QByteArray("5AAA008x\r\n\r\n5BBB008y\n5CCC0x8z") << 3 << "5CCC"
                                          << "0x8";
    QTest::newRow("run count not hexadecimal") << QByteArray("5AAA008x5BBB012ab" + m + "ZZc") << 2 << "5BBB"
                                               << "ZZ";
    QTest::newRow("run marker at the end") << QByteArray("5AAA010ab" + m + "0") << 1 << "5AAA"
                                           << "0";
    QTest::newRow("run without a character") << QByteArray("5AAA010ab" + m + "05") << 1 << "5AAA"
                                             << "05";
    // 264 KB of runs that would expand one line to 17 MB: stopped at the run
    // that crosses the limit, named by the record it falls in.
    QTest::newRow("run-length bomb") << QByteArray("5AAA999" + QByteArray(m + "FFx").repeated(66000)) << 2 << "xxxx"
                                     << "FF";
    // Blanks would be dropped at the end of the line, but not beyond the limit either.
    QTest::newRow("run-length bomb of blanks")
        << QByteArray("5AAA008x\r\n5BBB009xy" + QByteArray(m + "FF?").repeated(66000)) << 3 << ""
        << "FF";
    QTest::newRow("bad run wins over a bad length before it in the line")
        << QByteArray("5AAA008x5BBB0Z8y" + m + "QQc") << 2 << "5BBB"
        << "QQ";
}

void TestDecompression::rejectsBadRecords()
{
    QFETCH(QByteArray, input);
    QFETCH(int, recordNumber);
    QFETCH(QString, groupCode);
    QFETCH(QString, offendingText);
    // The same error must come whether the text arrives a byte at a time, in 7-byte pieces or
    // whole.
    for (const qsizetype pieceSize : {qsizetype(1), qsizetype(7), input.size()}) {
        try {
            normaliseInPieces(input, pieceSize);
            QFAIL("no error");
        } catch (const DownloadFormatError &e) {
            QCOMPARE(e.recordNumber(), recordNumber);
            QCOMPARE(e.groupCode(), groupCode);
            QCOMPARE(e.offendingText(), offendingText);
            QCOMPARE(e.filePath(), QStringLiteral("test.al3"));
        }
    }
}

// A file of a few bytes that would expand to gigabytes: refused at the
// record where it crosses the limit, and the file stays as delivered.
void TestDecompression::runLengthBombFileStaysUnchanged()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bomb.al3"));
    const QByteArray m(1, RunMarker);
    // 264000 runs of 255 blanks expand to about 67 million bytes; record 2 takes 999 of them, so
    // the limit falls in record 3.
    const QByteArray delivered = "5AAA008x\r\n5BBB999" + QByteArray(m + "FF?").repeated(4 * 66000) + "\r\n";
    writeAll(path, delivered);
    NullProgress progress;
    try {
        decompressDownloadFile(path, progress);
        QFAIL("no error");
    } catch (const DownloadFormatError &e) {
        QCOMPARE(e.recordNumber(), 3);
        QVERIFY2(e.message().contains(QLatin1String("record 3")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QLatin1String("expands the line beyond")), qPrintable(e.message()));
    }
    // Refusal must leave the delivered bytes and no extra file behind.
    QCOMPARE(readAll(path), delivered);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("bomb.al3")});
}

void TestDecompression::badFileStaysUnchanged()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad-length.al3"));
    QVERIFY(QFile::copy(fixturePath(QStringLiteral("bad-length.al3")), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray before = readAll(path);
    NullProgress progress;
    try {
        decompressDownloadFile(path, progress);
        QFAIL("no error");
    } catch (const DownloadFormatError &e) {
        QCOMPARE(e.filePath(), path);
        // The fixture's fourth record, group 5BIS, has the length 1X2.
        QCOMPARE(e.recordNumber(), 4);
        QCOMPARE(e.groupCode(), QStringLiteral("5BIS"));
        QCOMPARE(e.offendingText(), QStringLiteral("1X2"));
        // The message shows the path with native separators.
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QLatin1String("record 4 (group 5BIS)")), qPrintable(e.message()));
        // what() must carry the same text as message().
        QCOMPARE(QString::fromUtf8(e.what()), e.message());
    }
    QCOMPARE(readAll(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("bad-length.al3")});
}

// A run of the marker byte expands to the marker byte itself. Written back,
// the file would be expanded a second time on its next read (after a failed
// import, or restored from a rollback) into other text.
void TestDecompression::markerByteInDataReadsTheSameTwice()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("marker.al3"));
    const QByteArray m(1, RunMarker);
    // The first run expands to three marker bytes; read again, the last of them followed by 41X
    // would be taken as a run of 0x41, that is 65, X's, which is why the file must keep its
    // delivered bytes.
    const QByteArray delivered = "5AAA021ab" + m + "03" + m + "41Xcdefgh\r\n";
    writeAll(path, delivered);
    NullProgress progress;
    const QByteArray first = readNormalisedDownload(decompressDownloadFile(path, progress));
    QCOMPARE(first, "5AAA021ab" + m.repeated(3) + "41Xcdefgh\r\n");
    QCOMPARE(readAll(path), delivered);
    QCOMPARE(readNormalisedDownload(decompressDownloadFile(path, progress)), first);
}

void TestDecompression::missingFileIsReported()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gone.al3"));
    NullProgress progress;
    try {
        // A missing file must be reported as a DownloadFileError; a format error fails the test.
        decompressDownloadFile(path, progress);
        QFAIL("no error");
    } catch (const DownloadFormatError &) {
        QFAIL("not a format error");
    } catch (const DownloadFileError &e) {
        QCOMPARE(e.filePath(), path);
        QVERIFY2(e.message().contains(QLatin1String("cannot be read")), qPrintable(e.message()));
    }
    // Reporting the missing file must not create it.
    QVERIFY(!QFile::exists(path));
}

void TestDecompression::compressedFormExpandsBack_data()
{
    QTest::addColumn<QByteArray>("records");
    // Eighteen T would be a run counted 12 followed by "RG": a "2TRG" the data does not hold.
    QTest::newRow("long runs of blanks, digits, 2 and T")
        << QByteArray("5AAA100" + QByteArray(40, ' ') + QByteArray(12, '0') + QByteArray(9, '2') + "X" +
                      QByteArray(18, 'T') + "RG" + QByteArray(11, 'x') + "\r\n");
    // One run counts at most FF, 255, so 300 blanks and 293 nines each need more than one run.
    QTest::newRow("runs longer than 255")
        << QByteArray("5AAA600" + QByteArray(300, ' ') + QByteArray(293, '9') + "\r\n");
    // The marker byte itself must survive compression and expansion.
    QTest::newRow("marker byte in the data") << QByteArray("5AAA012ab" + QByteArray(1, RunMarker) + "cd\r\n");
}

void TestDecompression::compressedFormExpandsBack()
{
    QFETCH(QByteArray, records);
    const QByteArray compressed = compressRuns(records);
    QVERIFY(isCompressedDownload(compressed));
    // Compression must shorten the text unless it is under 20 bytes, as the 14-byte marker row is.
    QVERIFY(compressed.size() < records.size() || records.size() < 20);
    // Each 2TRG starts a record, so compression must neither create nor hide one.
    QCOMPARE(compressed.count("2TRG"), records.count("2TRG"));
    QCOMPARE(normalise(compressed), records);
}

void TestDecompression::readsFieldsByTheRule_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("expected");
    // Fields start at 1: O'BRIEN plus two blanks at 7 for 9 is trimmed, then the apostrophe
    // becomes a tilde.
    QTest::newRow("apostrophe becomes tilde") << "5BISxxO'BRIEN  " << 7 << 9 << "O~BRIEN";
    // Two blanks and ?X?Y? are trimmed first, then every question mark is deleted, leaving XY.
    QTest::newRow("trimmed, then every ? deleted") << "ab  ?X?Y? cd" << 3 << 7 << "XY";
    // Trimming runs before deletion, so the blank before the deleted ? is kept.
    QTest::newRow("blank in front of a deleted ? stays") << "A ?" << 1 << 3 << "A ";
    QTest::newRow("control characters trimmed") << "\tAB\x01" << 1 << 4 << "AB";
    QTest::newRow("non-breaking space is not trimmed")
        << QString(QChar(0xA0)) + "AB" << 1 << 3 << QString(QChar(0xA0)) + "AB";
    QTest::newRow("field past the end gives what is there") << "ABCDEF" << 5 << 10 << "EF";
    // A start past the end gives an empty field.
    QTest::newRow("start past the end") << "ABCDEF" << 9 << 2 << "";
    QTest::newRow("only question marks") << "12????34" << 3 << 4 << "";
}

void TestDecompression::readsFieldsByTheRule()
{
    QFETCH(QString, record);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, expected);
    const AL3Record r(record);
    QCOMPARE(r.field(start, length), expected);
    // numberField gives 0 where field gives an empty string.
    QCOMPARE(r.numberField(start, length), expected.isEmpty() ? QStringLiteral("0") : expected);
}

void TestDecompression::readsRecordHeaders()
{
    const QStringList lines = readDownloadLines(fixturePath(QStringLiteral("plain-crlf.al3")));
    // The CR LF fixture holds 10 lines; index 4 is its fifth.
    QCOMPARE(lines.size(), 10);
    const AL3Record address(lines.at(4));
    QCOMPARE(address.groupCode(), QStringLiteral("9BIS"));
    QCOMPARE(address.table(), QStringLiteral("B"));
    QCOMPARE(address.level(), 1);
    QCOMPARE(address.iteration(), 1);
    QCOMPARE(address.parentGroup(), QStringLiteral("5BIS"));
    QCOMPARE(address.parentTable(), QStringLiteral("B"));
    QCOMPARE(address.parentLevel(), 1);
    QCOMPARE(address.parentIteration(), 1);
    QVERIFY(!address.isEnvelope());
    QVERIFY(AL3Record(lines.at(1)).isEnvelope());
    // A record of blanks counts as an envelope; isBlank also covers tabs.
    QVERIFY(AL3Record(QStringLiteral("   ")).isEnvelope());
    QVERIFY(AL3Record(QStringLiteral(" \t")).isBlank());

    const AL3Record insured(lines.at(3));
    QCOMPARE(insured.field(67, 20), QStringLiteral("O~BRIEN")); // last name of the P layout
    QCOMPARE(insured.field(87, 4), QStringLiteral("JR"));
    QCOMPARE(insured.level(), 1);

    bool ok = true;
    QCOMPARE(AL3Record(QStringLiteral("5AAA0X9")).integerField(5, 3, &ok), 0);
    QVERIFY(!ok);
    QCOMPARE(AL3Record(QStringLiteral("5AAA???")).integerField(5, 3, &ok), 0);
    QVERIFY(ok);
}

void TestDecompression::readsNormalisedLinesAsLatin1()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("latin1.al3"));
    // Lines end at CR LF, CR, LF or the end of the text, giving 4 lines.
    writeAll(path, QByteArray("5RMK010\xe9\xfc\xa0\r\n5RMK008ab\r5RMK007\n5RMK007"));
    const QStringList lines = readDownloadLines(path);
    QCOMPARE(lines.size(), 4);
    // Each byte becomes the QChar of the same value.
    QCOMPARE(lines.at(0), QStringLiteral("5RMK010") + QChar(0xE9) + QChar(0xFC) + QChar(0xA0));
    QCOMPARE(lines.at(3), QStringLiteral("5RMK007"));
}

void TestDecompression::splitsIntoAKeptList()
{
    QStringList lines{QStringLiteral("a line longer than any of the new ones"), QStringLiteral("x"),
                      QStringLiteral("y")};
    // The string is shared with elsewhere, so refilling the kept list must not write into it.
    const QString elsewhere = lines.at(0); // shared with another holder: must stay as it is
    splitDownloadLines("5AB\r\n5CDEF\n", lines);
    QCOMPARE(lines, QStringList({QStringLiteral("5AB"), QStringLiteral("5CDEF")}));
    QCOMPARE(elsewhere, QStringLiteral("a line longer than any of the new ones"));

    const QByteArray long8bit("5RMK040 more than sixteen bytes \xe9\xfc\xa0 at the end\r\n5X\r\n5Y\r\n");
    // Refilling the kept list must match a fresh split, including 8-bit bytes past the first
    // sixteen.
    splitDownloadLines(long8bit, lines);
    QCOMPARE(lines, splitDownloadLines(long8bit));
    QCOMPARE(lines.at(0), QString::fromLatin1(long8bit.left(long8bit.indexOf('\r'))));
    QCOMPARE(lines.size(), 3);

    // A CR that ends the text ends the last line; no line past the end.
    QCOMPARE(splitDownloadLines("5AB\r"), QStringList({QStringLiteral("5AB")}));
    // A lone CR gives one empty line here, while normalising a lone CR gives no output at all.
    QCOMPARE(splitDownloadLines("\r"), QStringList({QString()}));
    QCOMPARE(splitDownloadLines("5AB\r\n5C\r"), QStringList({QStringLiteral("5AB"), QStringLiteral("5C")}));
}

QTEST_GUILESS_MAIN(TestDecompression)
#include "tst_decompression.moc"
