/*
 * Tests the fuzzy matching built on NameWords and MatchKeys: how a name is reduced to normalised
 * words and initials, how two names score against each other, and which integer keys a client and
 * an insured share. keysMeet shows the order the keys are used in: a client's keys are built once,
 * and an insured's keys, with typo keys added, are intersected with them. addressAndPhone checks
 * that shared address and phone keys arise even when the names differ.
 */
#include "format/MatchKeys.h"
#include "format/NameWords.h"

#include <QSet>
#include <QtTest>

using namespace al3;

class TestNameWords : public QObject {
    Q_OBJECT
private slots:
    // Rows expect upper-case words with accents folded, apostrophes removed, Mc joined to the next
    // word, abbreviations and nicknames expanded, legal forms, suffixes and the ampersand dropped,
    // and single letters moved to initials; a name made only of noise words keeps them.
    void words_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("initials");
        QTest::newRow("keyfield") << "Smith Jr, John Q" << QStringList{"SMITH", "JOHN"} << "Q";
        QTest::newRow("business forms and ampersand")
            << "Summit Plumbing & Roofing, Inc." << QStringList{"SUMMIT", "PLUMBING", "ROOFING"} << "";
        QTest::newRow("apostrophe and Mc") << "O'Brien, Mc Donald" << QStringList{"OBRIEN", "MCDONALD"} << "";
        QTest::newRow("abbreviation and nickname")
            << "Wm Bob Bros" << QStringList{"WILLIAM", "ROBERT", "BROTHERS"} << "";
        QTest::newRow("accents") << "Muñoz, José" << QStringList{"MUNOZ", "JOSE"} << "";
        QTest::newRow("only noise words stay") << "The Co" << QStringList{"THE", "CO"} << "";
    }
    void words()
    {
        QFETCH(QString, name);
        const NameWords n = NameWords::of(name);
        // QTEST fetches the expected value from the named column and compares it in one step.
        QTEST(n.words(), "words");
        QTEST(n.initials(), "initials");
    }

    // The tolerances a clerk expects, and names that must stay apart.
    void similarity_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<double>("atLeast");
        QTest::addColumn<double>("atMost");
        // Each row gives a closed range; rows at exactly 1.0 say the difference, such as word
        // order or a missing initial, is normalised away completely.
        QTest::newRow("same") << "Smith, John Q"
                              << "SMITH, JOHN Q" << 1.0 << 1.0;
        QTest::newRow("word order") << "John Smith"
                                    << "Smith, John" << 1.0 << 1.0;
        QTest::newRow("and for ampersand, legal form") << "Lake & Sons LLC"
                                                       << "Lake and Sons Inc" << 1.0 << 1.0;
        QTest::newRow("missing middle initial") << "Smith, John"
                                                << "Smith, John Q" << 1.0 << 1.0;
        QTest::newRow("swapped letters") << "Smith, Jonh"
                                         << "Smith, John" << 0.85 << 0.95;
        QTest::newRow("one letter wrong") << "Smyth, John"
                                          << "Smith, John" << 0.85 << 0.95;
        QTest::newRow("initial for first name") << "Smith, J"
                                                << "Smith, John" << 0.85 << 0.99;
        QTest::newRow("other first name") << "Smith, Mary"
                                          << "Smith, John" << 0.4 << 0.65;
        QTest::newRow("other person") << "Garcia, Linda"
                                      << "Smith, John" << 0.0 << 0.1;
        QTest::newRow("extra word") << "Summit Plumbing Supply"
                                    << "Summit Plumbing" << 0.85 << 0.95;
        QTest::newRow("nothing") << ""
                                 << "Smith, John" << 0.0 << 0.0;
    }
    void similarity()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(double, atLeast);
        QFETCH(double, atMost);
        const double ab = NameWords::of(a).similarity(NameWords::of(b));
        // The message carries the actual score, so a row that drifts out of range shows by how
        // much.
        QVERIFY2(ab >= atLeast && ab <= atMost, qPrintable(QString::number(ab)));
        // Scoring must be exactly symmetric, not merely inside the range when the arguments are
        // swapped.
        QCOMPARE(NameWords::of(b).similarity(NameWords::of(a)), ab);
    }

    // JOHN to JONH counts 1, so an adjacent swap is one edit; SMITH to SMYTHE is one substitution
    // and one insertion; against an empty string the distance is the other string's length.
    void editDistance()
    {
        QCOMPARE(NameWords::editDistance(QStringLiteral("JOHN"), QStringLiteral("JONH")), 1);
        QCOMPARE(NameWords::editDistance(QStringLiteral("SMITH"), QStringLiteral("SMYTHE")), 2);
        QCOMPARE(NameWords::editDistance(QString(), QStringLiteral("ABC")), 3);
    }

    // An insured's keys meet the client's despite one typo on either side, a
    // first name written as an initial, or the same address or phone alone.
    void keysMeet_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("insured");
        QTest::addColumn<bool>("meet");
        QTest::newRow("typo in last name") << "Kowalczyk, Linda"
                                           << "Kowalcyzk, Linda" << true;
        QTest::newRow("letter missing") << "Kowalczyk, Linda"
                                        << "Kowalczk, Linda" << true;
        QTest::newRow("letter added") << "Kowalczyk, Linda"
                                      << "Kowalczyyk, Linda" << true;
        QTest::newRow("initial") << "Kowalczyk, Linda"
                                 << "Kowalczyk, L" << true;
        QTest::newRow("order") << "Prairie Ridge Landscaping Inc"
                               << "Landscaping Prairie Ridge" << true;
        QTest::newRow("typos in both words") << "Kowalczyk, Linda"
                                             << "Kowalcyzk, Lnida" << false;
        QTest::newRow("someone else") << "Kowalczyk, Linda"
                                      << "Fischer, Emily" << false;
    }
    void keysMeet()
    {
        QFETCH(QString, client);
        QFETCH(QString, insured);
        // Address, postal code and phones are empty, so the loop below can require every stored
        // key to be non-negative and of kind Name.
        const auto stored = MatchKeys::forClient(MatchSubject::of(client, QString(), QString(), {}));
        const MatchSubject subject = MatchSubject::of(insured, QString(), QString(), {});
        // Typo keys are added only on the insured side; one shared key is enough to meet, which a
        // single typo allows but typos in both words do not.
        const auto sought = MatchKeys::forInsured(subject) + MatchKeys::typoKeysForInsured(subject);
        const QSet<qint64> common =
            QSet<qint64>(stored.begin(), stored.end()) & QSet<qint64>(sought.begin(), sought.end());
        QTEST(!common.isEmpty(), "meet");
        for (const qint64 key : stored)
            QVERIFY(key >= 0 && MatchKeys::kindOf(key) == MatchKeys::Name);
    }

    // The two subjects differ in name, street spelling, apartment, ZIP+4 against five digits, and
    // ten against seven phone digits, with an empty second phone on the client.
    void addressAndPhone()
    {
        const MatchSubject client =
            MatchSubject::of(QStringLiteral("Holloway, Margaret"), QStringLiteral("1418 Birchwood Ln"),
                             QStringLiteral("53711-2204"), {QStringLiteral("(608)555-0142"), QString()});
        const MatchSubject insured =
            MatchSubject::of(QStringLiteral("Someone Else"), QStringLiteral("1418 BIRCHWOOD LANE APT 2"),
                             QStringLiteral("53711"), {QStringLiteral("5550142")});
        // The house number is taken from the street, and the postal code is cut to its first five
        // digits, so 53711-2204 meets 53711.
        QCOMPARE(client.houseNumber, QStringLiteral("1418"));
        QCOMPARE(client.postalCode, QStringLiteral("53711"));
        QVERIFY(client.sameAddress(insured));
        QVERIFY(client.samePhone(insured));
        // The same number and postal code are not enough when the line is a PO BOX.
        QVERIFY(!client.sameAddress(
            MatchSubject::of(QString(), QStringLiteral("PO BOX 1418"), QStringLiteral("53711"), {})));
        const auto stored = MatchKeys::forClient(client);
        const auto sought = MatchKeys::forInsured(insured);
        QSet<int> kinds;
        for (const qint64 key : sought)
            if (stored.contains(key))
                kinds << MatchKeys::kindOf(key);
        // The names differ, so only address and phone keys are expected among the shared ones.
        QCOMPARE(kinds, (QSet<int>{MatchKeys::Address, MatchKeys::Phone}));
    }
};

QTEST_GUILESS_MAIN(TestNameWords)
#include "tst_namewords.moc"
