/*
 * Checks the direct field readers in RecordValues against the general AL3Record and ValueFormat
 * routines on the same records. Each test builds a blank 40-character record with recordWith,
 * places a field at a 1-based position and requires both paths to agree, whether the field is in a
 * plain form or an odd one. Covered are text fields and bounds, eight- and six-digit dates with
 * their century rule, signed amounts, header numbers and policy number stems.
 */
#include "format/RecordValues.h"

#include "format/AL3Record.h"
#include "format/ValueFormat.h"

#include <QTest>

using namespace al3;

namespace {

// A record with the text at 1-based position start, blanks elsewhere.
QString recordWith(int start, const QString &text, int length = 40)
{
    // Positions are 1-based, hence start - 1; left(length) cuts text that runs past the end, e.g.
    // recordWith(5, "SMITH") fills positions 5 to 9.
    QString record(length, u' ');
    record.replace(start - 1, text.size(), text);
    return record.left(length);
}

} // namespace

// The direct readers must give what the general routines give, for the plain
// forms they read themselves and for everything they pass on.
class TestRecordValues : public QObject {
    Q_OBJECT
private slots:
    // One rule for every field: characters with codes 32 or less trimmed
    // (0x01 too, 0xA0 not), then every '?' deleted.
    void fieldReadingRule_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        const QChar nbsp(0xA0);
        const QChar soh(0x01);
        QTest::newRow("blanks") << "  SMITH  "
                                << "SMITH";
        QTest::newRow("0x01 padding") << QString(soh) + "SMITH" + soh + soh << "SMITH";
        QTest::newRow("tab and 0x01 mixed") << QString("\t") + soh + " SMITH \t"
                                            << "SMITH";
        QTest::newRow("0xA0 is kept") << QString(nbsp) + "SMITH" + nbsp << QString(nbsp) + "SMITH" + nbsp;
        QTest::newRow("inner blanks kept") << " O BRIEN "
                                           << "O BRIEN";
        // Trimming comes first, so "AB ?" is left, and deleting the ? keeps the blank before it.
        QTest::newRow("trimmed before ? deleted") << "AB ?    "
                                                  << "AB ";
        QTest::newRow("only ?") << "???"
                                << "";
        QTest::newRow("only controls") << QString(3, soh) << "";
    }

    void fieldReadingRule()
    {
        QFETCH(QString, field);
        QFETCH(QString, expected);
        const QString record = recordWith(5, field);
        // The static reader and the member form must apply the same rule; the length passed is the
        // raw field's, padding included.
        QCOMPARE(AL3Record::readField(record, 5, int(field.size())), expected);
        QCOMPARE(AL3Record(record).field(5, int(field.size())), expected);
        // Date fields padded the same way read the same.
        if (expected == "SMITH") {
            // Replacing SMITH keeps exactly the same padding around the date; 0 and -1 as the
            // alternative length and position mean no six-digit fallback.
            const QString dateField = QString(field).replace("SMITH", "20240229");
            QCOMPARE(readDateField(recordWith(5, dateField), 5, int(dateField.size()), 0, -1), QDate(2024, 2, 29));
        }
    }

    void fieldBounds()
    {
        // Reads are clipped at the record's end, a start at 0 or past the end gives an empty
        // string, and numberField turns a blank field into 0.
        QCOMPARE(AL3Record::readField(QStringLiteral("ABC"), 2, 10), QStringLiteral("BC"));
        QCOMPARE(AL3Record::readField(QStringLiteral("ABC"), 9, 3), QString());
        QCOMPARE(AL3Record::readField(QStringLiteral("ABC"), 0, 3), QString());
        QCOMPARE(AL3Record(QStringLiteral("   ")).numberField(1, 3), QStringLiteral("0"));
        QCOMPARE(AL3Record(QStringLiteral(" 42")).numberField(1, 3), QStringLiteral("42"));
    }

    void dates_data()
    {
        QTest::addColumn<QString>("eight");
        QTest::addColumn<QString>("six");
        QTest::addColumn<QString>("expected");
        QTest::newRow("eight digits") << "20240229"
                                      << ""
                                      << "2024-02-29";
        // 2023 is not a leap year, so 0229 is rejected, and with no six digits there is no date.
        QTest::newRow("no calendar date") << "20230229"
                                          << ""
                                          << "";
        // Rows fall back to the six digits for zero, blank and ? eight-digit fields, but not for
        // short, blank-led or lettered ones, and a valid eight-digit date wins.
        QTest::newRow("zeros take the six digits") << "00000000"
                                                   << "240105"
                                                   << "2024-01-05";
        QTest::newRow("blank takes the six digits") << "        "
                                                    << "991231"
                                                    << "1999-12-31";
        QTest::newRow("question marks are blank") << "????????"
                                                  << "240105"
                                                  << "2024-01-05";
        QTest::newRow("eight digits win") << "20230101"
                                          << "240105"
                                          << "2023-01-01";
        QTest::newRow("short, blank after") << "2024010 "
                                            << "240105"
                                            << "";
        QTest::newRow("blank in front") << " 2024010"
                                        << ""
                                        << "";
        QTest::newRow("six digits not a date") << ""
                                               << "241340"
                                               << "";
        // The expected string 2002-41-05 does not parse to a valid QDate, so this row expects an
        // invalid date.
        QTest::newRow("six digits with a ?") << ""
                                             << "24?105"
                                             << "2002-41-05";
        QTest::newRow("nothing") << ""
                                 << ""
                                 << "";
        QTest::newRow("letters") << "2024AB01"
                                 << "240105"
                                 << "";
    }

    void dates()
    {
        QFETCH(QString, eight);
        QFETCH(QString, six);
        QFETCH(QString, expected);
        // The eight-digit field fills positions 5 to 12 and the six-digit one positions 20 to 25
        // (index 19), matching the arguments below, with 2024 as the reference year.
        const QString record = recordWith(5, eight).replace(19, 6, six.leftJustified(6, u' '));
        const QDate date = readDateField(record, 5, 8, 6, 20, 2024);
        // An empty expected string parses to an invalid QDate, which a missing date compares equal
        // to.
        QCOMPARE(date, QDate::fromString(expected, Qt::ISODate));
        // Without an alternative only the eight digits count; the display
        // form of the eight-digit field is the same date.
        const QDate eightOnly = readDateField(record, 5, 8, 0, -1, 2024);
        QCOMPARE(eightOnly, dateFromDT8(AL3Record::readField(record, 5, 8)));
        QCOMPARE(formatDateDT8(AL3Record::readField(record, 5, 8)),
                 eightOnly.isValid() ? eightOnly.toString("MM/dd/yyyy") : QString());
    }

    // Up to five years ahead counts as this century, later years as the last.
    void centuryOfSixDigitDates()
    {
        // With reference year 2026, 31 is within five years and becomes 2031 while 32 becomes
        // 1932; with 2025, 31 is six years ahead and becomes 1931. The eight-digit field is blank,
        // so the six digits decide.
        QCOMPARE(readDateField(recordWith(20, "310101"), 5, 8, 6, 20, 2026), QDate(2031, 1, 1));
        QCOMPARE(readDateField(recordWith(20, "320101"), 5, 8, 6, 20, 2026), QDate(1932, 1, 1));
        QCOMPARE(readDateField(recordWith(20, "310101"), 5, 8, 6, 20, 2025), QDate(1931, 1, 1));
    }

    // The six-digit dates one sender puts first, against the general routines.
    void sixDigitDates_data()
    {
        QTest::addColumn<QString>("field");
        for (const char *f : {"240229", "230229", "310101", "320101", "000000", "1231  ", "  1231", "24?105", "24AB05",
                              "      ", "991301"})
            QTest::newRow(f) << QString::fromLatin1(f);
    }

    void sixDigitDates()
    {
        QFETCH(QString, field);
        const QString record = recordWith(10, field);
        // Both reference years are tried, so the boundary between 31 and 32 is crossed for every
        // field.
        for (const int year : {2026, 2025}) {
            const QDate date = readSixDigitDate(record, 10, year);
            QCOMPARE(date, dateFromDT6(AL3Record::readField(record, 10, 6), year));
            QCOMPARE(formatDateDT6(AL3Record::readField(record, 10, 6), year),
                     date.isValid() ? date.toString("MM/dd/yyyy") : QString());
        }
        QCOMPARE(readSixDigitDate(recordWith(10, "310101"), 10, 2026), QDate(2031, 1, 1));
        QCOMPARE(readSixDigitDate(recordWith(10, "1231  "), 10, 2026), QDate(2000, 12, 31)); // zeros in front
    }

    void amounts_data()
    {
        QTest::addColumn<QString>("amount");
        for (const char *a :
             {"00000011500+", "00000011500-", "00000000005+", "00000000050-", "12345678901+", "00000000000+",
              "00000000000-", "000000000000", "000000012345", "     1234567", "????????????", "            ",
              "0000ABC0000+", "00000 11500+", "-0000011500 ", "00000011500", "0000001150.0+"})
            QTest::newRow(a) << QString::fromLatin1(a);
    }

    void amounts()
    {
        QFETCH(QString, amount);
        const QString record = recordWith(10, amount);
        // The general routine reads the 12-character field as type S2; where it gives 0, the
        // direct reader must give an empty string.
        const QString general = formatByDataType("S2", AL3Record::readField(record, 10, 12));
        QCOMPARE(readSignedAmount(record, 10), general == "0" ? QString() : general);
    }

    void headerNumbers_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::newRow("digits") << "0012" << true << 12;
        QTest::newRow("blank") << "    " << true << 0;
        // The ? characters are deleted before reading, leaving 1, while an inner blank is kept by
        // the field rule and makes a field fail.
        QTest::newRow("question marks") << "??1?" << true << 1;
        QTest::newRow("blanks around") << " 12 " << true << 12;
        QTest::newRow("sign") << "-001" << true << -1;
        QTest::newRow("sign alone") << "  - " << false << 0;
        QTest::newRow("letter") << "00A1" << false << 0;
        QTest::newRow("blank inside") << "1 2 " << false << 0;
    }

    void headerNumbers()
    {
        QFETCH(QString, field);
        QFETCH(bool, ok);
        QFETCH(int, value);
        const QString record = recordWith(13, field);
        // -99 is never an expected value, so a reader that reports success without writing fails
        // the check.
        int read = -99;
        QCOMPARE(readHeaderNumber(record, 13, 4, read), ok);
        if (ok)
            QCOMPARE(read, value);
        bool generalOk = false;
        // integerField must agree with readHeaderNumber on both success and value.
        const int general = AL3Record(record).integerField(13, 4, &generalOk);
        QCOMPARE(generalOk, ok);
        if (ok)
            QCOMPARE(general, value);
    }

    void policyNumberStems()
    {
        // Rows expect the digits before the first hyphen, letters and blanks dropped, left-padded
        // with zeros to eight; nine digits stay nine, and no digits give eight zeros.
        QCOMPARE(policyNumberStem("12345-01"), QString("00012345"));
        QCOMPARE(policyNumberStem("AB 123456789-9"), QString("123456789"));
        QCOMPARE(policyNumberStem("ABC"), QString("00000000"));
        QCOMPARE(policyNumberStem("12 34"), QString("00001234"));
    }
};

QTEST_GUILESS_MAIN(TestRecordValues)
#include "tst_recordvalues.moc"
