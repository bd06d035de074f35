#include "format/FieldText.h"
#include "store/SqlLiterals.h"

#include <QtTest>

using namespace al3;

class TestSqlLiterals : public QObject {
    Q_OBJECT
private slots:
    void sqlText_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("quote");
        QTest::addColumn<QString>("expected");
        QTest::newRow("quote doubled, ? removed") << "xxO'NEIL?  " << 3 << 9 << true << "'O''NEIL'";
        QTest::newRow("trim before removing ?") << "AB ?" << 1 << 4 << false << "AB ";
        QTest::newRow("past the end") << "ABC" << 2 << 10 << false << "BC";
        QTest::newRow("start beyond record") << "ABC" << 9 << 3 << true << "''";
    }
    void sqlText()
    {
        QFETCH(QString, record);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(bool, quote);
        QFETCH(QString, expected);
        const QString text = al3::sqlText(record, start, length);
        QCOMPARE(quote ? quoteSql(text) : text, expected);
    }
    void sqlNumber()
    {
        QCOMPARE(al3::sqlNumber("     ", 1, 5), QStringLiteral("0"));
        QCOMPARE(al3::sqlNumber("  42 ", 1, 5), QStringLiteral("42"));
    }
    void sqlDate_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("quote");
        QTest::addColumn<int>("altStart");
        QTest::addColumn<QString>("expected");
        // main field at 1..8, alternative six digits at 9..14
        QTest::newRow("main date") << "20070802070101" << false << 9 << "08/02/2007";
        QTest::newRow("zeros fall back to six digits") << "00000000070802" << false << 9 << "08/02/2007";
        QTest::newRow("blank falls back") << "        070802" << true << 9 << "{d '08/02/2007'}";
        QTest::newRow("no alternative gives no date") << "00000000070802" << false << -1 << "";
        QTest::newRow("quoted empty") << "00000000070802" << true << -1 << "{d ''}";
    }
    void sqlDate()
    {
        QFETCH(QString, record);
        QFETCH(bool, quote);
        QFETCH(int, altStart);
        QFETCH(QString, expected);
        const QString date = al3::sqlDate(record, 1, 8, 6, altStart);
        QCOMPARE(quote ? QStringLiteral("{d ") + quoteSql(date) + QLatin1Char('}') : date, expected);
    }
    void smallHelpers()
    {
        QCOMPARE(likePattern("  ", true, true), QString());
        QCOMPARE(likePattern(" AB", true, false), QStringLiteral("% AB"));
        QCOMPARE(repeatedFormat(3, ", "), QStringLiteral("%s, %s, %s"));
        QCOMPARE(repeatedFormat(0, ", "), QStringLiteral("%s"));
        QVERIFY(!isInList("xlc", {"XLC"}));
        QVERIFY(isInList("XLC", {"ABC", "XLC"}));
        QCOMPARE(removeSpacesAndDashes(" 12-34 5-"), QStringLiteral("12345"));
    }
};

QTEST_GUILESS_MAIN(TestSqlLiterals)
#include "tst_sqlliterals.moc"
