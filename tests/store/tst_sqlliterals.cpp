/*
 * Checks the small helpers that build SQL text: quoting literals, building like patterns and
 * repeated %s lists, exact list membership, and stripping spaces and dashes.
 */
#include "store/SqlLiterals.h"

#include <QtTest>

using namespace al3;

class TestSqlLiterals : public QObject {
    Q_OBJECT
private slots:
    void quoting()
    {
        QCOMPARE(quoteSql("O'NEIL"), QStringLiteral("'O''NEIL'"));
        QCOMPARE(quoteSql(""), QStringLiteral("''"));
    }
    void smallHelpers()
    {
        // A blank input gives no pattern at all rather than a bare wildcard.
        QCOMPARE(likePattern("  ", true, true), QString());
        QCOMPARE(likePattern(" AB", true, false), QStringLiteral("% AB"));
        QCOMPARE(repeatedFormat(3, ", "), QStringLiteral("%s, %s, %s"));
        // A count of zero still gives one placeholder.
        QCOMPARE(repeatedFormat(0, ", "), QStringLiteral("%s"));
        QVERIFY(!isInList("xlc", {"XLC"}));
        QVERIFY(isInList("XLC", {"ABC", "XLC"}));
        QCOMPARE(removeSpacesAndDashes(" 12-34 5-"), QStringLiteral("12345"));
    }
};

QTEST_GUILESS_MAIN(TestSqlLiterals)
#include "tst_sqlliterals.moc"
