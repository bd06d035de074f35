/*
 * Checks three lookups that run through one shared Query. lookupCodeDescription and lookupKavCode
 * read the codes table, and translateCarrierCode reads the carrier code definitions. initTestCase
 * fills a single TestDatabase once for every data row and creates the Query, and cleanupTestCase
 * frees the Query before the database goes. Each data table covers a hit, trimming of padded
 * values, quotes inside a value, and the misses that fall back to an empty text or to the value as
 * passed.
 */
#include "store/CodeLookups.h"
#include "store/Query.h"

#include "TestDatabase.h"

#include <QTest>

#include <memory>

using namespace al3;

class TestCodeLookups : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void lookupCodeDescription_data();
    void lookupCodeDescription();
    void lookupKavCode_data();
    void lookupKavCode();
    void translateCarrierCode_data();
    void translateCarrierCode();

private:
    // Lives from initTestCase to cleanupTestCase and is shared by every test function.
    std::unique_ptr<test::TestDatabase> db_;
    // Made by createQuery and handed back through freeQuery, which cleanupTestCase does before
    // resetting db_.
    std::unique_ptr<Query> query_;
};

void TestCodeLookups::initTestCase()
{
    AL3_REQUIRE_ENGINE();
    db_ = std::make_unique<test::TestDatabase>();
    Connection &c = db_->connection();
    // Values carry padding so the tests can show trimming, and quotes are doubled as SQL requires.
    // HOME's kav_code is only spaces, which the lookup treats as blank.
    const char *rows[] = {
        "('CBPUR', 'NBS', 'New Business   ', '')",
        "('REACD', 'O''X', 'Owner''s request', '')",
        "('LOBCD', 'AUTOP', 'Personal Auto', 'AU   ')",
        "('LOBCD', 'HOME', 'Homeowners', '   ')",
    };
    for (const char *row : rows) {
        c.execute(QStringLiteral("insert into al3data\\ddt (al3referenceid, al3codevalue, al3codedescription, "
                                 "kav_code) values ") +
                  QString::fromLatin1(row));
    }
    // The carrier codes table has no class column, so whether a value is translated depends on the
    // class argument and on these two rows for NAIC 12345.
    c.execute(QStringLiteral("insert into al3data\\al3codedefs (naic_code, al3_code, carrier_code) "
                             "values ('12345', 'Y', ' 1 ')"));
    c.execute(QStringLiteral("insert into al3data\\al3codedefs (naic_code, al3_code, carrier_code) "
                             "values ('12345', 'O''K', 'Okay')"));
    query_ = createQuery(c);
}

void TestCodeLookups::cleanupTestCase()
{
    // query_ stays empty when initTestCase ends before creating it.
    if (query_)
        freeQuery(query_);
    db_.reset();
}

void TestCodeLookups::lookupCodeDescription_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");

    // Descriptions come back trimmed, so "New Business   " gives "New Business". The list and code
    // arguments are trimmed before the search, and a miss on either gives an empty text.
    QTest::newRow("found and trimmed") << "CBPUR"
                                       << "NBS"
                                       << "New Business";
    QTest::newRow("list and code trimmed") << " CBPUR "
                                           << "NBS  "
                                           << "New Business";
    QTest::newRow("quote in code") << "REACD"
                                   << "O'X"
                                   << "Owner's request";
    QTest::newRow("other list") << "REACD"
                                << "NBS"
                                << "";
    QTest::newRow("unknown code") << "CBPUR"
                                  << "XXX"
                                  << "";
}

void TestCodeLookups::lookupCodeDescription()
{
    QFETCH(QString, list);
    QFETCH(QString, code);
    QFETCH(QString, expected);
    QCOMPARE(al3::lookupCodeDescription(*query_, list, code), expected);
}

void TestCodeLookups::lookupKavCode_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");

    // A non-blank kav_code comes back trimmed, so "AU   " gives "AU". A blank one, or no row at
    // all, returns the code exactly as passed, spaces included.
    QTest::newRow("translated and trimmed") << "LOBCD"
                                            << "AUTOP "
                                            << "AU";
    QTest::newRow("blank host code keeps code as passed") << "LOBCD"
                                                          << " HOME "
                                                          << " HOME ";
    QTest::newRow("no row keeps code as passed") << "LOBCD"
                                                 << "BOAT  "
                                                 << "BOAT  ";
}

void TestCodeLookups::lookupKavCode()
{
    QFETCH(QString, list);
    QFETCH(QString, code);
    QFETCH(QString, expected);
    QCOMPARE(al3::lookupKavCode(*query_, list, code), expected);
}

void TestCodeLookups::translateCarrierCode_data()
{
    QTest::addColumn<QString>("naic");
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    // Y/N and CD values are translated through the carrier's rows, and " 1 " comes back as "1".
    // Misses return the value unchanged: no row for IC, another NAIC, a class with a trailing
    // space, or DT8, whose Y is left alone even though a Y row exists for this NAIC.
    QTest::newRow("Y/N translated") << "12345"
                                    << "Y/N"
                                    << "Y"
                                    << "1";
    QTest::newRow("CD with quote") << "12345"
                                   << "CD"
                                   << "O'K"
                                   << "Okay";
    QTest::newRow("IC without row") << "12345"
                                    << "IC"
                                    << "N"
                                    << "N";
    QTest::newRow("other carrier") << "99999"
                                   << "Y/N"
                                   << "Y"
                                   << "Y";
    QTest::newRow("class compared exactly") << "12345"
                                            << "Y/N "
                                            << "Y"
                                            << "Y";
    QTest::newRow("class not translated") << "12345"
                                          << "DT8"
                                          << "Y"
                                          << "Y";
}

void TestCodeLookups::translateCarrierCode()
{
    QFETCH(QString, naic);
    QFETCH(QString, cls);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(al3::translateCarrierCode(*query_, naic, cls, value), expected);
}

QTEST_GUILESS_MAIN(TestCodeLookups)
#include "tst_db_codelookups.moc"
