/*
 * Data-driven QtTest cases for the al3 value formatting functions: numeric fields by data type
 * code, values by class (dates, times, money, phone numbers, names), two-digit year expansion,
 * date normalising, caption cleaning and two text helpers. Each `*_data` slot declares columns and
 * adds named rows. The slot of the same name fetches those columns and compares the function's
 * result with the expected text, and QtTest runs it once per row. Year-dependent functions take
 * the current year as an argument, so every row is fixed and does not depend on the clock.
 */
#include "format/ValueFormat.h"

#include <QTest>

using namespace al3;

// QtTest pairs each `X_data` slot with the slot `X` by name, so renaming one of a pair silently
// stops its rows from being used.
class TestValueFormat : public QObject {
    Q_OBJECT

private slots:
    void formatByDataType_data();
    void formatByDataType();
    void formatByClass_data();
    void formatByClass();
    void formatDateDT6_data();
    void formatDateDT6();
    void expandYear_data();
    void expandYear();
    void normaliseDate_data();
    void normaliseDate();
    void cleanCaption_data();
    void cleanCaption();
    void textHelpers();
};

void TestValueFormat::formatByDataType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    // Two implied decimals: "0001250" reads as 1250, becomes 12.50, and leading zeros and the
    // trailing decimal zero are dropped, giving "12.5".
    QTest::newRow("N2 implied decimals") << "N2"
                                         << "0001250"
                                         << "12.5";
    QTest::newRow("N0 whole number") << "N0"
                                     << "000100"
                                     << "100";
    // An all-blank field gives an empty string, while an all-zero field (the "N2 zero" row) gives
    // "0", so blank and zero stay distinguishable.
    QTest::newRow("N2 all blanks") << "N2"
                                   << "       "
                                   << "";
    QTest::newRow("N0 all blanks") << "N0"
                                   << "      "
                                   << "";
    QTest::newRow("NV no decimals") << "NV"
                                    << "0042"
                                    << "42";
    QTest::newRow("NN no decimals") << "NN"
                                    << "0042"
                                    << "42";
    QTest::newRow("N2 zero") << "N2"
                             << "0000000"
                             << "0";
    // Leading blanks are dropped before the digits are read, so this gives the same result as
    // "0001250".
    QTest::newRow("N2 inner blanks deleted") << "N2"
                                             << "  01250"
                                             << "12.5";
    // Any non-digit among the digits makes the whole result empty, not a partial number.
    QTest::newRow("N2 not a number") << "N2"
                                     << "00A1250"
                                     << "";
    // Twenty-one digits exceed what a 64-bit integer or a double holds exactly, and the expected
    // text keeps every digit, so the decimal point must be placed in the digit text itself.
    QTest::newRow("N2 keeps every digit") << "N2"
                                          << "123456789012345678901"
                                          << "1234567890123456789.01";
    // S types carry a sign in the last character: '-' negates, while '+' or no sign character
    // leaves the value positive.
    QTest::newRow("S2 negative") << "S2"
                                 << "0001234-"
                                 << "-12.34";
    QTest::newRow("S2 positive") << "S2"
                                 << "0001234+"
                                 << "12.34";
    QTest::newRow("S2 without sign") << "S2"
                                     << "0001234"
                                     << "12.34";
    QTest::newRow("S2 blank sign") << "S2"
                                   << "0001234 "
                                   << "123.4";
    QTest::newRow("S0 negative") << "S0"
                                 << "00042-"
                                 << "-42";
    QTest::newRow("S0 blank sign") << "S0"
                                   << "00042 "
                                   << "42";
    // With S0 a digit in the last position counts as a digit, not a sign slot: "000042" gives 42.
    QTest::newRow("S0 digit in sign position stays") << "S0"
                                                     << "000042"
                                                     << "42";
    // A negative zero is written as "0", with no minus sign.
    QTest::newRow("S2 negative zero") << "S2"
                                      << "0000000-"
                                      << "0";
    // Five with two decimals is 0.05; the zero before the point is kept and the sign put in front,
    // giving "-0.05".
    QTest::newRow("S2 negative below one") << "S2"
                                           << "0000005-"
                                           << "-0.05";
    // An empty type gives an empty result whatever the value.
    QTest::newRow("empty type") << ""
                                << "0001250"
                                << "";
    // A type that is not numeric returns the value unchanged, inner and outer blanks included.
    QTest::newRow("other type untouched") << "AN"
                                          << " 00 12 "
                                          << " 00 12 ";
}

void TestValueFormat::formatByDataType()
{
    QFETCH(QString, type);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(al3::formatByDataType(type, value), expected);
}

void TestValueFormat::formatByClass_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    // DT8 is YYYYMMDD and comes out as MM/DD/YYYY.
    QTest::newRow("DT8") << "DT8"
                         << "20070802"
                         << "08/02/2007";
    // Real calendar checks apply. Day 00, an inner blank or an empty value gives empty, and 29
    // February passes only in a leap year (2008, not 2007).
    QTest::newRow("DT8 day 00") << "DT8"
                                << "20070800"
                                << "";
    QTest::newRow("DT8 inner blank") << "DT8"
                                     << "20078 02"
                                     << "";
    QTest::newRow("DT8 empty") << "DT8"
                               << ""
                               << "";
    QTest::newRow("DT8 leap day") << "DT8"
                                  << "20080229"
                                  << "02/29/2008";
    QTest::newRow("DT8 no leap day") << "DT8"
                                     << "20070229"
                                     << "";
    // D4Y is MMYYYY and always gets day 01; a month of 13 gives empty.
    QTest::newRow("D4Y") << "D4Y"
                         << "082007"
                         << "08/01/2007";
    QTest::newRow("D4Y bad month") << "D4Y"
                                   << "132007"
                                   << "";
    // D2Y is MMYY, also with day 01, and keeps the two-digit year: "0807" gives "08/01/07".
    QTest::newRow("D2Y") << "D2Y"
                         << "0807"
                         << "08/01/07";
    // TI is HHMM and gets a colon between hours and minutes.
    QTest::newRow("TI") << "TI"
                        << "1430"
                        << "14:30";
    // WD and DC put "$" before the text as it stands, sign included, so -12 becomes "$-12" and not
    // "-$12".
    QTest::newRow("WD") << "WD"
                        << "1234.5"
                        << "$1234.5";
    QTest::newRow("DC") << "DC"
                        << "-12"
                        << "$-12";
    // PCT and MOD get no symbol; only surrounding blanks are trimmed.
    QTest::newRow("PCT") << "PCT"
                         << "12.5 "
                         << "12.5";
    QTest::newRow("MOD") << "MOD"
                         << "1.05"
                         << "1.05";
    // PH: ten digits become "(AAA) EEE-NNNN". An extension after them is appended as " x" plus its
    // text with its leading blanks kept, and an all-blank extension is dropped.
    QTest::newRow("PH") << "PH"
                        << "5551234567"
                        << "(555) 123-4567";
    QTest::newRow("PH blank extension") << "PH"
                                        << "5551234567    "
                                        << "(555) 123-4567";
    QTest::newRow("PH extension") << "PH"
                                  << "5551234567  12"
                                  << "(555) 123-4567 x  12";
    // The class is matched exactly, so "DT8 " with a trailing blank falls through to the default
    // case, which only trims the value.
    QTest::newRow("class compared exactly") << "DT8 "
                                            << "20070802"
                                            << "20070802";
    QTest::newRow("other class trimmed") << "XX"
                                         << "  ABC  "
                                         << "ABC";

    // Name layouts, each field padded with blanks to its width.
    const QString personal = QStringLiteral("P") + QStringLiteral("MR").leftJustified(8) +
                             QStringLiteral("JOHN").leftJustified(16) + QStringLiteral("A").leftJustified(11) +
                             QStringLiteral("SMITH").leftJustified(20) + QStringLiteral("JR").leftJustified(4);
    // Personal layout: 'P', then prefix 8, first name 16, middle 11, last name 20 and suffix 4
    // characters. Each field is trimmed and the fields are joined with single blanks.
    QTest::newRow("NM personal") << "NM" << personal << "MR JOHN A SMITH JR";
    const QString personalNoPrefix = QStringLiteral("P") + QString(8, u' ') + QStringLiteral("JOHN").leftJustified(16) +
                                     QString(11, u' ') + QStringLiteral("SMITH").leftJustified(20) + QString(4, u' ');
    // Empty fields are skipped entirely, leaving no doubled blanks: only "JOHN SMITH".
    QTest::newRow("NM personal blanks skipped") << "NM" << personalNoPrefix << "JOHN SMITH";
    // Family layout: 'F', 8 blank characters, a 27-character given-names field, then last name 20
    // and suffix 4.
    const QString family = QStringLiteral("F") + QString(8, u' ') + QStringLiteral("JOHN AND MARY").leftJustified(27) +
                           QStringLiteral("SMITH").leftJustified(20) + QString(4, u' ');
    QTest::newRow("NM family") << "NM" << family << "JOHN AND MARY SMITH";
    // General layout: 'G' followed by two fields of 30 and 29 characters.
    const QString general = QStringLiteral("G") + QStringLiteral("ACME WIDGETS").leftJustified(30) +
                            QStringLiteral("DBA ACME").leftJustified(29);
    QTest::newRow("NM general") << "NM" << general << "ACME WIDGETS DBA ACME";
    // Commercial layout: 'C' followed by free text, which is returned trimmed.
    QTest::newRow("NM commercial") << "NM"
                                   << "CACME WIDGETS INC"
                                   << "ACME WIDGETS INC";
    QTest::newRow("NM empty") << "NM"
                              << ""
                              << "";
    // An unknown leading letter is not removed; the whole value is returned trimmed.
    QTest::newRow("NM unknown layout") << "NM"
                                       << "XSOMETHING "
                                       << "XSOMETHING";
}

void TestValueFormat::formatByClass()
{
    QFETCH(QString, cls);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(al3::formatByClass(cls, value), expected);
}

void TestValueFormat::formatDateDT6_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("currentYear");
    QTest::addColumn<QString>("expected");

    // YYMMDD with the century chosen from the current year. "07" means 2007 when 2007 is at most
    // five years after the current year, and 1907 otherwise. So 2002 gives 2007, while 2001 (six
    // years ahead) and 2000 (seven) give 1907.
    QTest::newRow("2002") << "070802" << 2002 << "08/02/2007";
    QTest::newRow("2024") << "070802" << 2024 << "08/02/2007";
    QTest::newRow("2099") << "070802" << 2099 << "08/02/2007";
    QTest::newRow("2000 gives 1907") << "070802" << 2000 << "08/02/1907";
    QTest::newRow("2001 gives 1907") << "070802" << 2001 << "08/02/1907";
    // A five-digit value is left-padded with a zero to "070802" before being read.
    QTest::newRow("short value padded") << "70802" << 2024 << "08/02/2007";
    QTest::newRow("invalid day") << "070832" << 2024 << "";
}

void TestValueFormat::formatDateDT6()
{
    QFETCH(QString, value);
    QFETCH(int, currentYear);
    QFETCH(QString, expected);
    QCOMPARE(al3::formatDateDT6(value, currentYear), expected);
}

void TestValueFormat::expandYear_data()
{
    QTest::addColumn<QString>("yy");
    QTest::addColumn<int>("currentYear");
    QTest::addColumn<QString>("expected");

    // Same rule as for DT6 dates: 2012 is five years after 2007 so it stays in the 2000s, and 2013
    // is six so it becomes 1913. For 2024, "99" would be 2099, far ahead, so it becomes 1999.
    QTest::newRow("five years ahead") << "12" << 2007 << "2012";
    QTest::newRow("six years ahead") << "13" << 2007 << "1913";
    QTest::newRow("past year") << "99" << 2024 << "1999";
    QTest::newRow("this year") << "24" << 2024 << "2024";
}

void TestValueFormat::expandYear()
{
    QFETCH(QString, yy);
    QFETCH(int, currentYear);
    QFETCH(QString, expected);
    QCOMPARE(al3::expandYear(yy, currentYear), expected);
}

void TestValueFormat::normaliseDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Only ten-character MM/DD/YYYY texts are checked and rebuilt; the text is trimmed first.
    QTest::newRow("valid") << "08/02/2007"
                           << "08/02/2007";
    // An empty day is filled with 01.
    QTest::newRow("missing day") << "08//2007"
                                 << "08/01/2007";
    QTest::newRow("trimmed") << " 08/02/2007 "
                             << "08/02/2007";
    // An invalid month or a blank inside the date makes the result empty.
    QTest::newRow("invalid month") << "13/02/2007"
                                   << "";
    QTest::newRow("blank inside") << "8 /02/2007"
                                  << "";
    // Texts of any other length are returned unchecked, so even "99/99/99" passes through.
    QTest::newRow("other length kept") << "08/01/07"
                                       << "08/01/07";
    QTest::newRow("other length kept even if invalid") << "99/99/99"
                                                       << "99/99/99";
}

void TestValueFormat::normaliseDate()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(al3::normaliseDate(text), expected);
}

void TestValueFormat::cleanCaption_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("expected");

    // A leading "Deleted - " is removed in any letter case, and everything from '(' onward is cut.
    // The blank before the parenthesis survives, which shows the trimming happens before the cut.
    QTest::newRow("deleted with parentheses") << "Deleted - Policy Number (Carrier Assigned)"
                                              << "Policy Number ";
    QTest::newRow("deleted any case") << "DELETED - Premium"
                                      << "Premium";
    QTest::newRow("plain") << "  Effective Date  "
                           << "Effective Date";
    QTest::newRow("parenthesis without blank") << "Code(Old)"
                                               << "Code";
}

void TestValueFormat::cleanCaption()
{
    QFETCH(QString, description);
    QFETCH(QString, expected);
    QCOMPARE(al3::cleanCaption(description), expected);
}

void TestValueFormat::textHelpers()
{
    // padLeft fills on the left up to the width and never shortens a longer string.
    QCOMPARE(padLeft(QStringLiteral("42"), 5, u'0'), QStringLiteral("00042"));
    QCOMPARE(padLeft(QStringLiteral("123456"), 5, u'0'), QStringLiteral("123456"));
    // appendIfNotEmpty trims the text and adds the suffix only when something remains; an
    // all-blank text gives a null QString.
    QCOMPARE(appendIfNotEmpty(QStringLiteral("  Smith "), QStringLiteral(", ")), QStringLiteral("Smith, "));
    QCOMPARE(appendIfNotEmpty(QStringLiteral("   "), QStringLiteral(", ")), QString());
}

// Builds a main() with a QCoreApplication and no GUI. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestValueFormat)
#include "tst_valueformat.moc"
