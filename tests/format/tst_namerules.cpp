/*
 * Runs the name, search-key and contact-formatting helpers through Qt Test data-driven slots. Each
 * _data slot declares columns and adds named rows, and the matching slot fetches one row at a time
 * and compares the helper's result with the expected string, so a new case needs only a new row.
 * The builders in the anonymous namespace put together raw AL3 name fields in their fixed column
 * layouts, so buildSearchKey is tested on the same text the import passes it. Expected strings are
 * matched exactly, so a trailing blank in one is part of that row's rule.
 */
#include "format/NameRules.h"
#include "format/NameSplit.h"
#include "format/SearchKey.h"

#include <QTest>

using namespace al3;

namespace {

// A 60-character AL3 name field as the import reads it (trimmed).
QString personalField(const QString &first, const QString &middle, const QString &last, const QString &prefix = {},
                      const QString &suffix = {})
{
    // Personal layout: 'P', then prefix 8, first 16, middle 11, last 20 and suffix 4 columns, 60
    // characters in all. leftJustified pads but never truncates, so a longer value pushes every
    // later column right. trimmed() cuts the trailing blanks of empty columns, while the leading
    // 'P' keeps a blank prefix inside the text.
    return (u'P' + prefix.leftJustified(8) + first.leftJustified(16) + middle.leftJustified(11) +
            last.leftJustified(20) + suffix.leftJustified(4))
        .trimmed();
}

// Family layout: 'F', eight blank columns where the personal layout has its prefix, 27 columns of
// given names and 20 of last name, trimmed the same way.
QString familyField(const QString &firstNames, const QString &last)
{
    return (u'F' + QString(8, u' ') + firstNames.leftJustified(27) + last.leftJustified(20)).trimmed();
}

// General layout: 'G', a first line padded to 30 columns, then the second line unpadded; with no
// second line only the first line is left after the letter.
QString generalField(const QString &lineOne, const QString &lineTwo = {})
{
    return (u'G' + lineOne.leftJustified(30) + lineTwo).trimmed();
}

} // namespace

class TestNameRules : public QObject {
    Q_OBJECT

private slots:
    void buildSearchKey_data();
    void buildSearchKey();
    void splitPersonName_data();
    void splitPersonName();
    void splitCommaName_data();
    void splitCommaName();
    void splitKeyfieldName_data();
    void splitKeyfieldName();
    void formClientKeyfield_data();
    void formClientKeyfield();
    void properCaseName_data();
    void properCaseName();
    void wordRules_data();
    void wordRules();
    void findNameSuffix_data();
    void findNameSuffix();
    void takeGenerationSuffix_data();
    void takeGenerationSuffix();
    void phoneAndPostal_data();
    void phoneAndPostal();
};

// The same commercial flag and field pass through buildSearchKey; rows pin exact keys, and some
// general rows end with a blank while others do not.
void TestNameRules::buildSearchKey_data()
{
    QTest::addColumn<bool>("commercial");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");

    // Only the middle name's first letter reaches the key, so ALBERT becomes the initial A.
    QTest::newRow("P middle initial only") << false << personalField("JOHN", "ALBERT", "SMITH") << "Smith, John A ";
    QTest::newRow("P prefix and suffix not used")
        << false << personalField("JOHN", "", "SMITH", "MR", "JR") << "Smith, John ";
    QTest::newRow("P Mc name") << false << personalField("RONALD", "", "MCDONALD") << "McDonald, Ronald ";
    QTest::newRow("F first given name") << false << familyField("JOHN AND MARY", "SMITH") << "Smith, John ";
    // The flag alone changes the key for one C record: commercial keeps the whole text
    // proper-cased, while the personal reading takes the last word INC as last name, ACME as first
    // name and WIDGETS as initial W.
    QTest::newRow("C commercial") << true << "CACME WIDGETS INC"
                                  << "Acme Widgets Inc";
    QTest::newRow("C read as a person") << false << "CACME WIDGETS INC"
                                        << "Inc, Acme W";
    // A commercial general record joins its two lines with one blank; the 30-column padding of the
    // first line does not reach the key.
    QTest::newRow("G commercial two lines")
        << true << generalField("ACME WIDGETS", "DBA ACME") << "Acme Widgets Dba Acme";
    QTest::newRow("G Mc joined") << false << generalField("JOHN A MC DONALD") << "McDonald, John A";
    // III is removed before the split, so it shows up neither as last name nor as suffix.
    QTest::newRow("G generation suffix dropped") << false << generalField("JOHN SMITH III") << "Smith, John ";
    QTest::newRow("G couple") << false << generalField("JOHN & MARY SMITH") << "Smith, John";
    // MAC is joined to the next word like MC, but the joined letter is not raised, giving
    // Macdonald.
    QTest::newRow("G Mac joined") << false << generalField("JOHN MAC DONALD") << "Macdonald, John ";
    // A field holding only its layout letter, a blank field and an unknown first letter X all give
    // an empty key.
    QTest::newRow("G letter only") << false << "G"
                                   << "";
    QTest::newRow("blank field") << false << "   "
                                 << "";
    QTest::newRow("unknown layout") << true << "XACME"
                                    << "";
}

void TestNameRules::buildSearchKey()
{
    QFETCH(bool, commercial);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    // Qualified with al3:: because inside the class the slot of the same name would hide the free
    // function.
    QCOMPARE(al3::buildSearchKey(commercial, field), expected);
}

namespace {

// Declares the four result columns that compareSplit fetches by name, so every _data slot whose
// rows reach compareSplit must call this first and add its values in this order.
void addSplitColumns()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("suffix");
}

// QFETCH reads the current row, so this must be called from within a running test slot; each part
// is compared on its own so a failure names the part that differs.
void compareSplit(const SplitName &name)
{
    QFETCH(QString, last);
    QFETCH(QString, first);
    QFETCH(QString, initial);
    QFETCH(QString, suffix);
    QCOMPARE(name.lastName, last);
    QCOMPARE(name.firstName, first);
    QCOMPARE(name.initial, initial);
    QCOMPARE(name.suffix, suffix);
}

} // namespace

// Rows expect title words dropped, the last word as last name (VAN DYKE kept together), a trailing
// JR, SR, III or MD as suffix, and a middle word reduced to its first letter.
void TestNameRules::splitPersonName_data()
{
    addSplitColumns();
    QTest::newRow("title initial suffix") << "MR JOHN A SMITH JR"
                                          << "Smith"
                                          << "John"
                                          << "A"
                                          << "Jr";
    QTest::newRow("no title removed") << "WILLIAMS JONES"
                                      << "Jones"
                                      << "Williams"
                                      << ""
                                      << "";
    QTest::newRow("mrs and Mc") << "MRS MARY MCDONALD"
                                << "McDonald"
                                << "Mary"
                                << ""
                                << "";
    QTest::newRow("miss") << "miss ann lee"
                          << "Lee"
                          << "Ann"
                          << ""
                          << "";
    QTest::newRow("senior") << "JOHN SMITH SR"
                            << "Smith"
                            << "John"
                            << ""
                            << "Sr";
    // Suffix casing differs by kind: III and MD stay upper case while JR and SR become Jr and Sr.
    QTest::newRow("roman suffix") << "JOHN SMITH III"
                                  << "Smith"
                                  << "John"
                                  << ""
                                  << "III";
    QTest::newRow("md suffix") << "JANE DOE MD"
                               << "Doe"
                               << "Jane"
                               << ""
                               << "MD";
    QTest::newRow("hyphenated") << "JOHN SMITH-JONES"
                                << "Smith-Jones"
                                << "John"
                                << ""
                                << "";
    QTest::newRow("two-word last name") << "JOHN VAN DYKE"
                                        << "Van Dyke"
                                        << "John"
                                        << ""
                                        << "";
    // A single word is both the last name and, through its first letter, the first name.
    QTest::newRow("one word") << "CHER"
                              << "Cher"
                              << "C"
                              << ""
                              << "";
    QTest::newRow("several blanks") << "JOHN   A  SMITH"
                                    << "Smith"
                                    << "John"
                                    << "A"
                                    << "";
    // Blank-only input gives four empty parts.
    QTest::newRow("empty") << "   "
                           << ""
                           << ""
                           << ""
                           << "";
}

void TestNameRules::splitPersonName()
{
    QFETCH(QString, text);
    compareSplit(al3::splitPersonName(text));
}

// Text before the comma is last name plus optional suffix, and text after it is first name plus
// initial; both sides are proper-cased.
void TestNameRules::splitCommaName_data()
{
    addSplitColumns();
    QTest::newRow("suffix and initial") << "SMITH JR, JOHN A"
                                        << "Smith"
                                        << "John"
                                        << "A"
                                        << "Jr";
    // Unlike properCaseName, which gives O'Neil, only the letter after the hyphen is raised here,
    // so the apostrophe part stays lower case.
    QTest::newRow("capital after first hyphen only") << "O'BRIEN-SMITH, MARY"
                                                     << "O'brien-Smith"
                                                     << "Mary"
                                                     << ""
                                                     << "";
    QTest::newRow("Mc") << "MCDONALD, RONALD"
                        << "McDonald"
                        << "Ronald"
                        << ""
                        << "";
    // A key in the form buildSearchKey makes, trailing blank included, splits back into its parts.
    QTest::newRow("search key") << "Smith, John A "
                                << "Smith"
                                << "John"
                                << "A"
                                << "";
    // No title is stripped after the comma: MR becomes the first name and JOHN is cut to the
    // initial J.
    QTest::newRow("title kept") << "SMITH, MR JOHN"
                                << "Smith"
                                << "Mr"
                                << "J"
                                << "";
    QTest::newRow("no blank after comma") << "SMITH,JOHN"
                                          << "Smith"
                                          << "John"
                                          << ""
                                          << "";
    // Without a comma the whole proper-cased text is the last name and the other parts stay empty.
    QTest::newRow("no comma") << "ACME WIDGETS"
                              << "Acme Widgets"
                              << ""
                              << ""
                              << "";
    QTest::newRow("empty") << ""
                           << ""
                           << ""
                           << ""
                           << "";
}

void TestNameRules::splitCommaName()
{
    QFETCH(QString, text);
    compareSplit(al3::splitCommaName(text));
}

// Unlike splitPersonName, which keeps VAN DYKE whole, a two-word last name here keeps only its
// final word, and the first word's letter becomes the initial.
void TestNameRules::splitKeyfieldName_data()
{
    addSplitColumns();
    QTest::newRow("two-word last name") << "Van Dyke, John"
                                        << "Dyke"
                                        << "John"
                                        << "V"
                                        << "";
    QTest::newRow("plain key") << "Smith, John A "
                               << "Smith"
                               << "John"
                               << "A"
                               << "";
    QTest::newRow("suffix") << "Smith Jr, John"
                            << "Smith"
                            << "John"
                            << ""
                            << "Jr";
}

void TestNameRules::splitKeyfieldName()
{
    QFETCH(QString, text);
    compareSplit(al3::splitKeyfieldName(text));
}

// Arguments go last, suffix, first, initial, and the result reads 'Last Suffix, First Initial'
// with each part trimmed; an empty suffix or initial is left out together with its blank.
void TestNameRules::formClientKeyfield_data()
{
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("expected");

    QTest::newRow("suffix and initial") << "Smith"
                                        << "Jr"
                                        << "John"
                                        << "A"
                                        << "Smith Jr, John A";
    QTest::newRow("no suffix no initial") << "Smith"
                                          << ""
                                          << "John"
                                          << ""
                                          << "Smith, John";
    // Values read from fixed-width columns arrive padded, and a blank-only suffix counts as empty.
    QTest::newRow("padded columns") << "Smith     "
                                    << "   "
                                    << "John   "
                                    << "Q"
                                    << "Smith, John Q";
}

void TestNameRules::formClientKeyfield()
{
    QFETCH(QString, last);
    QFETCH(QString, suffix);
    QFETCH(QString, first);
    QFETCH(QString, initial);
    QFETCH(QString, expected);
    QCOMPARE(al3::formClientKeyfield(last, suffix, first, initial), expected);
}

// Rows expect each word's first letter and the letter after an apostrophe or hyphen raised and the
// rest lowered, with exceptions: Mc raises the next letter, II, III and IV stay upper case, and a
// letter after a digit is raised.
void TestNameRules::properCaseName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("word") << "JOHN"
                          << "John";
    QTest::newRow("Mc") << "MCDONALD"
                        << "McDonald";
    QTest::newRow("apostrophe") << "O'NEIL"
                                << "O'Neil";
    QTest::newRow("hyphen") << "SMITH-JONES"
                            << "Smith-Jones";
    QTest::newRow("III") << "SMITH III"
                         << "Smith III";
    QTest::newRow("IV after blank") << "SMITH IV"
                                    << "Smith IV";
    QTest::newRow("after digit") << "3RD"
                                 << "3Rd";
    // II is raised wherever it occurs, even inside an ordinary word.
    QTest::newRow("II anywhere") << "HAWAII"
                                 << "HawaII";
    QTest::newRow("address") << "123 MAIN ST APT 4"
                             << "123 Main St Apt 4";
    QTest::newRow("Mc at end") << "MC"
                               << "Mc";
    QTest::newRow("empty") << ""
                           << "";
}

void TestNameRules::properCaseName()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(al3::properCaseName(text), expected);
}

// The first column names the helper to run, so six one-line helpers share one table, and wordRules
// maps each name to its call.
void TestNameRules::wordRules_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("StripTitle MR") << "StripTitle"
                                   << "mr john"
                                   << "JOHN";
    QTest::newRow("StripTitle MRS") << "StripTitle"
                                    << "MRS MARY"
                                    << "MARY";
    QTest::newRow("StripTitle MISS") << "StripTitle"
                                     << "MISS ANN"
                                     << "ANN";
    QTest::newRow("StripTitle DR") << "StripTitle"
                                   << "DR NO"
                                   << "NO";
    // A title counts only when a blank follows it; where a title is removed, the rest comes back
    // in upper case, as the mr john row shows.
    QTest::newRow("StripTitle needs blank") << "StripTitle"
                                            << "MRSMITH"
                                            << "MRSMITH";
    // With three words the middle one is cut to its first letter; with two words nothing changes.
    QTest::newRow("Shorten middle name") << "ShortenGivenNames"
                                         << "JOHN ALBERT SMITH"
                                         << "JOHN A SMITH";
    QTest::newRow("Shorten two words") << "ShortenGivenNames"
                                       << "JOHN SMITH"
                                       << "JOHN SMITH";
    // With an ampersand only the first given name is kept, and the expected value keeps a leading
    // blank.
    QTest::newRow("Shorten ampersand") << "ShortenGivenNames"
                                       << "JOHN & MARY SMITH"
                                       << " JOHN";
    // The lower-case joiner and is cut first, so the text before it survives with its ampersand.
    QTest::newRow("Shorten lower-case and wins") << "ShortenGivenNames"
                                                 << "JOHN & BOB and MARY"
                                                 << "JOHN & BOB";
    // With AND or & present only the first word is returned; without a joiner the whole text is
    // returned, trimmed.
    QTest::newRow("FirstGiven AND") << "FirstGivenName"
                                    << "JOHN AND MARY"
                                    << "JOHN";
    QTest::newRow("FirstGiven first word") << "FirstGivenName"
                                           << "JOHN ALBERT & MARY"
                                           << "JOHN";
    QTest::newRow("FirstGiven whole") << "FirstGivenName"
                                      << " JOHN ALBERT "
                                      << "JOHN ALBERT";
    QTest::newRow("LastWord") << "LastWord"
                              << " JOHN A SMITH "
                              << "SMITH";
    QTest::newRow("LastWord one word") << "LastWord"
                                       << "SMITH"
                                       << "SMITH";
    QTest::newRow("DigitsOnly") << "DigitsOnly"
                                << " (555) 123-4567 "
                                << "5551234567";
    // Postal codes are trimmed and upper-cased and lose their hyphens, while an inner blank is
    // kept, as the two Canadian rows show.
    QTest::newRow("Postal zip plus four") << "NormalisePostalCode"
                                          << "12345-6789"
                                          << "123456789";
    QTest::newRow("Postal Canadian") << "NormalisePostalCode"
                                     << " k1a 0b1 "
                                     << "K1A 0B1";
    QTest::newRow("Postal letters filtered") << "NormalisePostalCode"
                                             << "k1a-0b1"
                                             << "K1A0B1";
    QTest::newRow("Postal blank") << "NormalisePostalCode"
                                  << "   "
                                  << "";
}

void TestNameRules::wordRules()
{
    QFETCH(QString, rule);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QString actual;
    // QFAIL returns from the slot, so an unknown rule never reaches the comparison.
    if (rule == u"StripTitle")
        actual = stripTitle(text);
    else if (rule == u"ShortenGivenNames")
        actual = shortenGivenNames(text);
    else if (rule == u"FirstGivenName")
        actual = firstGivenName(text);
    else if (rule == u"LastWord")
        actual = lastWord(text);
    else if (rule == u"DigitsOnly")
        actual = digitsOnly(text);
    else if (rule == u"NormalisePostalCode")
        actual = normalisePostalCode(text);
    else
        QFAIL("unknown rule");
    QCOMPARE(actual, expected);
}

// A found suffix gives a non-zero position and none gives 0; every hit here is 6 because each
// suffix follows the same five-letter word.
void TestNameRules::findNameSuffix_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");

    QTest::newRow("jr") << "Smith jr" << 6;
    QTest::newRow("any case after first") << "Smith JR" << 6;
    QTest::newRow("iii not taken as ii") << "Smith iii" << 6;
    QTest::newRow("v") << "Smith v" << 6;
    QTest::newRow("not at end") << "Smith jr x" << 0;
    QTest::newRow("no blank") << "Steve" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestNameRules::findNameSuffix()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(al3::findNameSuffix(text), expected);
}

// The text is passed by reference: the upper-case JR, SR, II or III word is removed from it, even
// from the middle, with one neighbouring blank, and is returned; lower-case jr stays and an empty
// string is returned.
void TestNameRules::takeGenerationSuffix_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("remaining");
    QTest::addColumn<QString>("suffix");

    // Works on a raw general field, with the layout letter G left in front.
    QTest::newRow("III") << "GJOHN SMITH III"
                         << "GJOHN SMITH"
                         << "III";
    QTest::newRow("II") << "JOHN SMITH II"
                        << "JOHN SMITH"
                        << "II";
    QTest::newRow("JR anywhere") << "JOHN JR SMITH"
                                 << "JOHN SMITH"
                                 << "JR";
    QTest::newRow("SR") << "JOHN SMITH SR"
                        << "JOHN SMITH"
                        << "SR";
    QTest::newRow("case-sensitive") << "JOHN SMITH jr"
                                    << "JOHN SMITH jr"
                                    << "";
}

void TestNameRules::takeGenerationSuffix()
{
    QFETCH(QString, text);
    QFETCH(QString, remaining);
    QFETCH(QString, suffix);
    // The suffix check must come first, because that call is what shortens text for the next line
    // to check.
    QCOMPARE(al3::takeGenerationSuffix(text), suffix);
    QCOMPARE(text, remaining);
}

// phone picks the formatter, and the stored values are in the digit-only forms the earlier rules
// produce.
void TestNameRules::phoneAndPostal_data()
{
    QTest::addColumn<bool>("phone");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");

    // Ten digits become (555)123-4567 and seven become 123-4567, while nine digits and an empty
    // value give an empty string.
    QTest::newRow("phone ten digits") << true << "5551234567"
                                      << "(555)123-4567";
    QTest::newRow("phone seven digits") << true << "1234567"
                                        << "123-4567";
    QTest::newRow("phone nine digits") << true << "555123456"
                                       << "";
    QTest::newRow("phone empty") << true << ""
                                 << "";
    // Postal: nine digits gain a hyphen after the fifth and six characters a blank after the
    // third; five and seven characters stay as they are, and eight give an empty string.
    QTest::newRow("postal nine") << false << "123456789"
                                 << "12345-6789";
    QTest::newRow("postal six") << false << "K1A0B1"
                                << "K1A 0B1";
    QTest::newRow("postal five") << false << "12345"
                                 << "12345";
    QTest::newRow("postal seven") << false << "K1A 0B1"
                                  << "K1A 0B1";
    QTest::newRow("postal eight") << false << "12345678"
                                  << "";
}

void TestNameRules::phoneAndPostal()
{
    QFETCH(bool, phone);
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    QCOMPARE(phone ? formatPhoneNumber(stored) : formatPostalCode(stored), expected);
}

QTEST_GUILESS_MAIN(TestNameRules)
#include "tst_namerules.moc"
