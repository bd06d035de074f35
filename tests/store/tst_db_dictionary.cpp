/*
 * Checks DictionaryLoader, which reads the elements and codes dictionary files as delimited text
 * with a header and writes them to the elements and ddt tables. Reading and loading are separate
 * steps: readText or readFolder parses the text and collects errors without a database, and load
 * writes what was read through a Connection. The parsing test works on text alone. The other tests
 * load into a TestDatabase and check that a reload replaces code rows yet keeps host codes, that a
 * read with errors loads nothing, that a failed write undoes both tables, and that an empty folder
 * is refused.
 */
#include "TestDatabase.h"

#include "store/DatabaseError.h"
#include "store/DictionaryLoader.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace al3;

namespace {

// The starter dictionary files kept under resources/dictionary in the source tree.
const QString StarterFolder = QStringLiteral(AL3_SOURCE_DIR "/resources/dictionary");

// Opening WriteOnly replaces any earlier content, which the reload test relies on when it writes
// the codes file a second time.
void writeFile(const QString &folder, const QString &name, const QByteArray &content)
{
    QFile file(QDir(folder).filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

int count(Connection &c, const QString &sql)
{
    return c.scalar(sql).toInt();
}

} // namespace

class TestDictionary : public QObject {
    Q_OBJECT

private slots:
    void parsing_data();
    void parsing();
    void starterDictionary();
    void reloadReplacesRowsAndKeepsHostCodes();
    void badLineLoadsNothing();
    void failedLoadRollsBackBothTables();
    void emptyFolderIsAnError();
};

void TestDictionary::parsing_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("rows");      // rows read when the text is good
    QTest::addColumn<QString>("error"); // expected start of the first error, empty when good

    // Shared by most element rows. Appending to its trimmed form adds a date column to the header.
    const QByteArray elementsHeader = "AL3Group|Element|Start|AL3Length|Description|Class|DataType\n";
    QTest::newRow("pipe separated") << "elements"
                                    << elementsHeader +
                                           "5BPI|0|1|30|Policy Group||AN\n5BPI|01|31|25|Policy Number||AN\n"
                                    << 2 << "";
    // The header picks the columns by name, in any case and order. Tabs work as well as pipes, and
    // a UTF-8 BOM, CR LF endings and blank lines are accepted. In this tab-separated text the "|"
    // inside the description stays part of it.
    QTest::newRow("tabs, any case and order, CR LF, BOM, blank lines")
        << "elements"
        << QByteArray("\xEF\xBB\xBF"
                      "description\tSTART\tal3length\telement\tal3group\r\n"
                      "Policy Number\t31\t25\t1\t5BPI\r\n\r\nPolicy | Group\t1\t30\t0\t5BPI\r\n")
        << 2 << "";
    // Code values that differ only in case count as different, and an empty code value is allowed.
    QTest::newRow("codes, blank value and case-different values")
        << "ddt"
        << QByteArray("AL3ReferenceID|AL3CodeValue|AL3CodeDescription|KAV_Code\n"
                      "RTGCD|b|Not Applicable|\nRTGCD|B|Other|\nRTGCD||Empty|\n")
        << 3 << "";
    // Dates are read as yyyy-mm-dd and as mm/dd/yyyy. The bad-date row below shows that a
    // day-first date such as 31/12/2003 is refused.
    QTest::newRow("dates in both forms") << "elements"
                                         << elementsHeader.trimmed() +
                                                "|EffectiveDate\n5BPI|1|31|25|Policy Number||AN|2003-04-01\n"
                                                "5BPI|2|56|10|Billing||AN|04/01/2003\n"
                                         << 2 << "";

    // Every error starts with the file name and line number, and a text with any error reads
    // nothing, so each of these rows expects 0.
    QTest::newRow("empty file") << "elements" << QByteArray() << 0 << "t.txt, line 1: the first line must name";
    QTest::newRow("unknown column") << "elements" << QByteArray("AL3Group|Element|Start|AL3Length|Description|Colour\n")
                                    << 0 << "t.txt, line 1: elements has no column \"Colour\"";
    QTest::newRow("column named twice") << "ddt"
                                        << QByteArray("AL3ReferenceID|AL3CodeValue|AL3CodeDescription|al3codevalue\n")
                                        << 0 << "t.txt, line 1: column \"al3codevalue\" is named twice";
    QTest::newRow("required column missing") << "elements" << QByteArray("AL3Group|Element|Start|Description\n") << 0
                                             << "t.txt, line 1: the header lacks the column al3length";
    QTest::newRow("too few fields") << "elements" << elementsHeader + "5BPI|0|1|30|Policy Group||AN\n5BPI|1|31|25\n"
                                    << 0 << "t.txt, line 3: 4 fields where the header names 7";
    QTest::newRow("element not a number") << "elements" << elementsHeader + "5BPI|x1|31|25|Policy Number||AN\n"
                                          << 0 << "t.txt, line 2: element \"x1\" is not a whole number";
    QTest::newRow("text too long") << "elements" << elementsHeader + "5BPI|1|31|25|Policy Number|VERYLONGCLASS|AN\n"
                                   << 0 << "t.txt, line 2: class \"VERYLONGCLASS\" is longer than 10 characters";
    // An empty start is refused just as a length below 1 would be.
    QTest::newRow("element without start")
        << "elements" << elementsHeader + "5BPI|1||25|Policy Number||AN\n"
        << 0 << "t.txt, line 2: an element needs a start and an al3length of at least 1";
    QTest::newRow("no group") << "elements" << elementsHeader + "|1|31|25|Policy Number||AN\n"
                              << 0 << "t.txt, line 2: al3group is empty";
    QTest::newRow("negative element") << "elements" << elementsHeader + "5BPI|-1|31|25|Policy Number||AN\n"
                                      << 0 << "t.txt, line 2: element is negative";
    QTest::newRow("bad date") << "elements"
                              << elementsHeader.trimmed() +
                                     "|ExpirationDate\n5BPI|1|31|25|Policy Number||AN|31/12/2003\n"
                              << 0 << "t.txt, line 2: expirationdate \"31/12/2003\" is not a date";
    QTest::newRow("repeated element")
        << "elements"
        << elementsHeader + "5BPI|1|31|25|Policy Number||AN\n5BIS|1|31|60|Name|NM|T\n5BPI|01|31|25|Again||AN\n"
        << 0 << "t.txt, line 4: repeats the al3group and element of line 2";
    QTest::newRow("repeated code") << "ddt"
                                   << QByteArray("AL3ReferenceID|AL3CodeValue|AL3CodeDescription\n"
                                                 "LOBCD|HOME|Homeowners\nLOBCD|HOME|Home again\n")
                                   << 0 << "t.txt, line 3: repeats the al3referenceid and al3codevalue of line 2";
}

void TestDictionary::parsing()
{
    QFETCH(QString, table);
    QFETCH(QByteArray, text);
    QFETCH(int, rows);
    QFETCH(QString, error);

    DictionaryLoader loader;
    const bool ok = loader.readText(table, QStringLiteral("t.txt"), QString::fromUtf8(text));
    // readText succeeds exactly when no error is expected.
    QCOMPARE(ok, error.isEmpty());
    if (ok) {
        QCOMPARE(table == QLatin1String("elements") ? loader.elementCount() : loader.codeCount(), rows);
        return;
    }
    QVERIFY(!loader.errors().isEmpty());
    QVERIFY2(loader.errors().first().startsWith(error), qPrintable(loader.errors().join(QLatin1Char('\n'))));
    // A text with any error keeps no row, not even the good lines before it.
    QCOMPARE(loader.elementCount() + loader.codeCount(), 0);
}

void TestDictionary::starterDictionary()
{
    AL3_REQUIRE_ENGINE();
    DictionaryLoader loader;
    // The errors are joined into the failure message, so a broken starter file shows what went
    // wrong.
    QVERIFY2(loader.readFolder(StarterFolder), qPrintable(loader.errors().join(QLatin1Char('\n'))));
    test::TestDatabase db;
    Connection &c = db.connection();
    loader.load(c);
    // The table counts must equal what was read, so load neither drops nor adds rows.
    QCOMPARE(count(c, QStringLiteral("select count(*) from al3data\\elements")), loader.elementCount());
    QCOMPARE(count(c, QStringLiteral("select count(*) from al3data\\ddt")), loader.codeCount());

    // Every group has its heading row, and the fields the program reads are where the records have them.
    const QStringList groups{"1MHG", "2TRG", "3MTG", "5BIS", "9BIS", "5BPI", "5ISI", "5NID", "5CNR"};
    // Each group has exactly one heading row: element 0, referenceid GROUP and a description
    // ending in Group.
    for (const QString &group : groups)
        QVERIFY2(count(c, QStringLiteral("select count(*) from al3data\\elements where al3group = '%1' and "
                                         "element = 0 and referenceid = 'GROUP' and description like '%Group'")
                              .arg(group)) == 1,
                 qPrintable(group));
    // Exactly these nine groups are present and no others.
    QCOMPARE(count(c, QStringLiteral("select count(distinct al3group) from al3data\\elements")), groups.size());
    // Packs two columns into one number. 31025 means start 31 and al3length 25, the same values
    // the parsing rows use for the policy number.
    const QVariant policyNumber = c.scalar(QStringLiteral(
        "select start * 1000 + al3length from al3data\\elements where al3group = '5BPI' and element = 1"));
    QCOMPARE(policyNumber.toInt(), 31025);
    QCOMPARE(c.scalar(QStringLiteral("select class from al3data\\elements where al3group = '5BPI' and element = 11"))
                 .toString(),
             QStringLiteral("DC"));
    QCOMPARE(c.scalar(QStringLiteral("select datatype from al3data\\elements where al3group = '5BPI' and element = 11"))
                 .toString(),
             QStringLiteral("S2"));

    for (const char *list : {"CBPUR", "REACD", "LOBCD"})
        QVERIFY(count(c, QStringLiteral("select count(*) from al3data\\ddt where al3referenceid = '%1'")
                             .arg(QLatin1String(list))) > 20);
    QCOMPARE(c.scalar(QStringLiteral("select al3codedescription from al3data\\ddt where al3referenceid = 'REACD' "
                                     "and al3codevalue = 'NP'"))
                 .toString(),
             QStringLiteral("Non-Payment"));
    // The starter codes carry no host code: every kav_code is an empty string, and none is null or
    // filled.
    QCOMPARE(count(c, QStringLiteral("select count(*) from al3data\\ddt where kav_code <> '' or kav_code is null")), 0);
}

void TestDictionary::reloadReplacesRowsAndKeepsHostCodes()
{
    AL3_REQUIRE_ENGINE();
    test::TestDatabase db;
    Connection &c = db.connection();
    QTemporaryDir folder;
    // The first load has a codes file only.
    writeFile(folder.path(), DictionaryLoader::CodesFile,
              "AL3ReferenceID\tAL3CodeValue\tAL3CodeDescription\n"
              "LOBCD\tAUTOP\tPrivate passenger auto\nLOBCD\tHOME\tHomeowners\nLOBCD\tBOAT\tWatercraft\n");
    {
        DictionaryLoader loader;
        QVERIFY(loader.readFolder(folder.path()));
        // Without an elements file in the folder, no elements are held.
        QVERIFY(!loader.hasElements());
        loader.load(c);
    }
    // Host codes set by hand, plus an elements row, that the next load must treat correctly.
    c.execute(QStringLiteral("update al3data\\ddt set kav_code = 'Auto' where al3codevalue = 'AUTOP'"));
    c.execute(QStringLiteral("update al3data\\ddt set kav_code = 'Home' where al3codevalue = 'HOME'"));
    c.execute(
        QStringLiteral("insert into al3data\\elements (al3group, element, start, al3length) values ('OLD', 1, 1, 1)"));

    // A newer list: AUTOP's description changes, BOAT is gone, HOME gets a translation of its own.
    writeFile(folder.path(), DictionaryLoader::CodesFile,
              "AL3ReferenceID|AL3CodeValue|AL3CodeDescription|KAV_Code\n"
              "LOBCD|AUTOP|Private passenger automobile|\nLOBCD|HOME|Homeowners|HO-3\nLOBCD|FLOOD|Flood|\n");
    // The reload deletes BOAT and adds FLOOD. AUTOP's blank KAV_Code keeps the hand-set Auto,
    // while HOME's HO-3 from the file replaces Home.
    DictionaryLoader loader;
    QVERIFY(loader.readFolder(folder.path()));
    loader.load(c);

    QCOMPARE(count(c, QStringLiteral("select count(*) from al3data\\ddt")), 3);
    QCOMPARE(count(c, QStringLiteral("select count(*) from al3data\\ddt where al3codevalue = 'BOAT'")), 0);
    auto kav = [&](const char *value) {
        return c
            .scalar(
                QStringLiteral("select kav_code from al3data\\ddt where al3codevalue = '%1'").arg(QLatin1String(value)))
            .toString();
    };
    QCOMPARE(kav("AUTOP"), QStringLiteral("Auto"));
    QCOMPARE(kav("HOME"), QStringLiteral("HO-3"));
    QCOMPARE(kav("FLOOD"), QString());
    QCOMPARE(
        c.scalar(QStringLiteral("select al3codedescription from al3data\\ddt where al3codevalue = 'AUTOP'")).toString(),
        QStringLiteral("Private passenger automobile"));
    // Without an elements file the elements table stays as it was.
    QCOMPARE(count(c, QStringLiteral("select count(*) from al3data\\elements where al3group = 'OLD'")), 1);
}

void TestDictionary::badLineLoadsNothing()
{
    AL3_REQUIRE_ENGINE();
    test::TestDatabase db;
    Connection &c = db.connection();
    c.execute(QStringLiteral("insert into al3data\\ddt (al3referenceid, al3codevalue, al3codedescription, kav_code) "
                             "values ('LOBCD', 'HOME', 'Homeowners', 'Home')"));
    QTemporaryDir folder;
    writeFile(folder.path(), DictionaryLoader::ElementsFile,
              "AL3Group|Element|Start|AL3Length|Description\n5BPI|0|1|30|Policy Group\n5BPI|1|31|25|Policy Number\n");
    writeFile(folder.path(), DictionaryLoader::CodesFile,
              "AL3ReferenceID|AL3CodeValue|AL3CodeDescription\nLOBCD|AUTOP|Auto\nLOBCD|HOME\nLOBCD|BOAT|Boat|extra\n");
    DictionaryLoader loader;
    QVERIFY(!loader.readFolder(folder.path()));
    // Reading goes on past the first bad line, so both lines are reported, in line order.
    QCOMPARE(loader.errors(), QStringList({QStringLiteral("ddt.txt, line 3: 2 fields where the header names 3"),
                                           QStringLiteral("ddt.txt, line 4: 4 fields where the header names 3")}));
    // load throws after a failed read. Even the elements, read without fault, are not written, and
    // the earlier ddt row keeps its kav_code.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, loader.load(c));
    QCOMPARE(count(c, QStringLiteral("select count(*) from al3data\\elements")), 0);
    QCOMPARE(c.scalar(QStringLiteral("select kav_code from al3data\\ddt")).toString(), QStringLiteral("Home"));
}

void TestDictionary::failedLoadRollsBackBothTables()
{
    AL3_REQUIRE_ENGINE();
    test::TestDatabase db;
    Connection &c = db.connection();
    // A row from before the load, which must survive the failed load.
    c.execute(
        QStringLiteral("insert into al3data\\elements (al3group, element, start, al3length) values ('OLD', 1, 1, 1)"));
    DictionaryLoader loader;
    // readText takes the table name and a file name used only to label errors.
    QVERIFY(
        loader.readText(QStringLiteral("elements"), DictionaryLoader::ElementsFile,
                        QStringLiteral("AL3Group|Element|Start|AL3Length|Description\n5BPI|1|31|25|Policy Number\n")));
    QVERIFY(loader.readText(QStringLiteral("ddt"), DictionaryLoader::CodesFile,
                            QStringLiteral("AL3ReferenceID|AL3CodeValue|AL3CodeDescription\nLOBCD|HOME|Homeowners\n")));
    // The codes table is written after the elements: its failure must undo them.
    c.execute(QStringLiteral("drop table al3data\\ddt"));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, loader.load(c));
    // The throw leaves no transaction open on the connection.
    QVERIFY(!c.inTransaction());
    // Only the row from before the load remains, so the elements written earlier in the load were
    // rolled back.
    QCOMPARE(c.scalar(QStringLiteral("select al3group from al3data\\elements")).toString(), QStringLiteral("OLD"));
    QCOMPARE(count(c, QStringLiteral("select count(*) from al3data\\elements")), 1);
}

void TestDictionary::emptyFolderIsAnError()
{
    QTemporaryDir folder;
    DictionaryLoader loader;
    // A folder with neither dictionary file gives a single error naming both files.
    QVERIFY(!loader.readFolder(folder.path()));
    QCOMPARE(loader.errors().size(), 1);
    QVERIFY(loader.errors().first().endsWith(QStringLiteral("holds neither elements.txt nor ddt.txt.")));
}

QTEST_GUILESS_MAIN(TestDictionary)
#include "tst_db_dictionary.moc"
