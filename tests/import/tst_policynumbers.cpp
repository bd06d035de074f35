/*
 * Table-driven cases for applyPolicyMask. The cases show that # copies the next character, X skips
 * one, '.' stops, S writes a blank, and '-' is written as it stands. Other letters and signs write
 * nothing and use up nothing.
 */
#include "import/PolicyNumbers.h"

#include <QTest>

using namespace al3;

class TestPolicyNumbers : public QObject {
    Q_OBJECT
private slots:
    void applyPolicyMask_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<int>("removeLast");
        QTest::addColumn<QString>("result");
        // The raw number becomes 12345678. The mask takes 123-456, and 78 is left unused.
        QTest::newRow("blanks and dashes dropped first") << "12-345 678"
                                                         << "###-###" << 0 << "123-456";
        QTest::newRow("skip") << "ABC1234"
                              << "XXX####" << 0 << "1234";
        // '.' ends the output after AB.
        QTest::newRow("stop") << "ABC1234"
                              << "##.##" << 0 << "AB";
        // The number runs out after 1234, so the mask's trailing "-##" writes nothing.
        QTest::newRow("nothing after the number is used up") << "1234"
                                                             << "##-##-##" << 0 << "12-34";
        QTest::newRow("remove last") << "123456"
                                     << "########" << 2 << "1234";
        QTest::newRow("remove all") << "123456"
                                    << "########" << 6 << "";
        // Removing more characters than exist gives an empty result instead of failing.
        QTest::newRow("remove more than there is") << "123456"
                                                   << "########" << 9 << "";
        // Output stops at 25 positions even when the mask and number are longer.
        QTest::newRow("25 positions only") << QString(30, '7') << QString(30, '#') << 0 << QString(25, '7');
        // X skips the 7, so the result continues with 89.
        QTest::newRow("preview sample") << "1234567890ABCDEFGHIJKLMNO"
                                        << "###-###X##" << 0 << "123-45689";
        // The final S would write a trailing blank, which is trimmed away.
        QTest::newRow("blank position, trimmed end") << "12345"
                                                     << "##S###S" << 0 << "12 345";
        QTest::newRow("leading blank trimmed") << "12345"
                                               << "S#####" << 0 << "12345";
        // A and / use up no character, so the four #s take 1234.
        QTest::newRow("other characters write nothing") << "12345"
                                                        << "#A#/##" << 0 << "1234";
        QTest::newRow("empty mask") << "12345"
                                    << "" << 0 << "";
        QTest::newRow("mask without #") << "12345"
                                        << "XXXX" << 0 << "";
        QTest::newRow("empty number") << ""
                                      << "###" << 0 << "";
    }

    void applyPolicyMask()
    {
        QFETCH(QString, raw);
        QFETCH(QString, mask);
        QFETCH(int, removeLast);
        QFETCH(QString, result);
        QCOMPARE(al3::applyPolicyMask(raw, mask, removeLast), result);
    }
};

QTEST_GUILESS_MAIN(TestPolicyNumbers)
#include "tst_policynumbers.moc"
