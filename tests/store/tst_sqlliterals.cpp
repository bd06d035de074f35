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
        QCOMPARE(SqlText(record, start, length, quote), expected);
    }
    void sqlNumber()
    {
        QCOMPARE(SqlNumber("     ", 1, 5), QStringLiteral("0"));
        QCOMPARE(SqlNumber("  42 ", 1, 5), QStringLiteral("42"));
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
        QCOMPARE(SqlDate(record, 1, 8, quote, 6, altStart), expected);
    }
    void smallHelpers()
    {
        QCOMPARE(LikePattern("  ", true, true), QString());
        QCOMPARE(LikePattern(" AB", true, false), QStringLiteral("% AB"));
        QCOMPARE(RepeatedFormat(3, ", "), QStringLiteral("%s, %s, %s"));
        QCOMPARE(RepeatedFormat(0, ", "), QStringLiteral("%s"));
        QVERIFY(!IsInList("xlc", {"XLC"}));
        QVERIFY(IsInList("XLC", {"ABC", "XLC"}));
        QCOMPARE(RemoveSpacesAndDashes(" 12-34 5-"), QStringLiteral("12345"));
    }
};

QTEST_GUILESS_MAIN(TestSqlLiterals)
#include "tst_sqlliterals.moc"
