/*
 * Checks translateSql, which rewrites the host SQL dialect for SQLite or Postgres, using
 * table-driven cases: each row gives one input and the text expected for each engine, and
 * translate checks both. The cases cover backslash table paths, {d 'mm/dd/yyyy'} date escapes, top
 * n moved to a trailing limit, quoted names lower-cased, and like on Postgres. They also cover
 * text that must pass through untouched: string literals, words that only contain a keyword, and
 * top outside the select list.
 */
#include "store/DatabaseError.h"
#include "store/SqlDialect.h"

#include <QtTest>

using al3::Engine;

class TestSqlDialect : public QObject {
    Q_OBJECT
private slots:
    void translate_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("sqlite");
        QTest::addColumn<QString>("postgres");
        QTest::newRow("own table") << R"(select * from al3data\al3transactions t)"
                                   << "select * from al3data.al3transactions t"
                                   << "select * from al3data.al3transactions t";
        // The escape is month/day/year, so 08/02/2007 is 2007-08-02; SQLite gets a plain string
        // and Postgres a typed date literal.
        QTest::newRow("date escape") << "update x set d = {d '08/02/2007'}"
                                     << "update x set d = '2007-08-02'"
                                     << "update x set d = date '2007-08-02'";
        QTest::newRow("empty date escape is null") << "update x set d = {d ''}"
                                                   << "update x set d = null"
                                                   << "update x set d = null";
        // The trailing semicolon is dropped so that limit can end the statement.
        QTest::newRow("top becomes limit") << "select top 1 id from cpolicy order by periodend desc;"
                                           << "select id from cpolicy order by periodend desc limit 1"
                                           << "select id from cpolicy order by periodend desc limit 1";
        QTest::newRow("distinct top") << "select distinct top 5 naic from t"
                                      << "select distinct naic from t limit 5"
                                      << "select distinct naic from t limit 5";
        QTest::newRow("quoted names lower") << R"(select "TYPE", t."Current" from t)"
                                            << R"(select "type", t."current" from t)"
                                            << R"(select "type", t."current" from t)";
        // Postgres like is case-sensitive, so ilike keeps the case-blind matching the host dialect
        // expects; SQLite's like already ignores ASCII case.
        QTest::newRow("like ignores case on both") << "select id from cpolicy where Trim(policyno) like '%AB%'"
                                                   << "select id from cpolicy where Trim(policyno) like '%AB%'"
                                                   << "select id from cpolicy where Trim(policyno) ilike '%AB%'";
        // Everything inside single quotes, doubled quotes included, must come through unchanged.
        QTest::newRow("literals untouched")
            << R"(select 'al3data\x {d ''01/01/2000''} top 1 like "TYPE"' from t where a = 'O''NEIL')"
            << R"(select 'al3data\x {d ''01/01/2000''} top 1 like "TYPE"' from t where a = 'O''NEIL')"
            << R"(select 'al3data\x {d ''01/01/2000''} top 1 like "TYPE"' from t where a = 'O''NEIL')";
        QTest::newRow("words containing keywords") << "select topic, unlike, xal3data from t"
                                                   << "select topic, unlike, xal3data from t"
                                                   << "select topic, unlike, xal3data from t";
        QTest::newRow("top only after select") << "select a from t where top = 1"
                                               << "select a from t where top = 1"
                                               << "select a from t where top = 1";
    }
    void translate()
    {
        QFETCH(QString, input);
        QFETCH(QString, sqlite);
        QFETCH(QString, postgres);
        QCOMPARE(al3::translateSql(input, Engine::Sqlite), sqlite);
        QCOMPARE(al3::translateSql(input, Engine::Postgres), postgres);
    }
    void invalidDateIsAnError()
    {
        // Month 13 and day 45 do not form a date, so translation throws instead of passing the
        // value on.
        QVERIFY_THROWS_EXCEPTION(al3::DatabaseError, al3::translateSql("select {d '13/45/2007'}", Engine::Sqlite));
    }
};

QTEST_GUILESS_MAIN(TestSqlDialect)
#include "tst_sqldialect.moc"
