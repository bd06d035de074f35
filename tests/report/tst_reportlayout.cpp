/*
 * Checks report layout handling without a database. The shipped layout file must match the
 * built-in layout, page arithmetic must place rows correctly, and malformed layout text must fail
 * with a message naming the line and the file. Lists of fields must also turn into CSV records.
 */
#include "report/ReportExport.h"
#include "report/ReportLayout.h"
#include "report/ReportLayoutError.h"

#include <QtTest>

using namespace al3;

class TestReportLayout : public QObject {
    Q_OBJECT
private slots:
    void shippedFileIsTheBuiltInLayout()
    {
        const ReportLayout file =
            readReportLayout(QStringLiteral(AL3_SOURCE_DIR "/resources/reports/al3transactions.rtm"));
        const ReportLayout builtIn = builtInReportLayout();
        QCOMPARE(file.rowColumns(), builtIn.rowColumns());
        QCOMPARE(file.columns.size(), builtIn.columns.size());
        for (qsizetype i = 0; i < file.columns.size(); ++i) {
            QCOMPARE(file.columns[i].heading, builtIn.columns[i].heading);
            QCOMPARE(file.columns[i].width, builtIn.columns[i].width);
        }
        QCOMPARE(file.margins, QMarginsF(6.35, 6.35, 6.35, 6.35));
        QVERIFY(qAbs(file.paperSize().width() - 279.4) < 0.1); // Letter, landscape
        QVERIFY(qAbs(file.paperSize().height() - 215.9) < 0.1);
        // The columns fill the paper between the margins.
        double width = 0;
        for (const ReportColumn &c : builtIn.columns)
            width += c.width;
        // 12.7 is the left plus the right margin of 6.35 each, so the column widths add up to
        // exactly the printable width.
        QVERIFY(qAbs(width - (builtIn.paperSize().width() - 12.7)) < 0.01);
    }

    void pagesHoldTheRows()
    {
        const ReportLayout l = builtInReportLayout();
        // rowsOnPage takes a zero-based page index.
        const int first = l.rowsOnPage(0), other = l.rowsOnPage(1);
        QVERIFY(first < other); // the title band takes room on the first page only
        // An empty report still has one page.
        QCOMPARE(l.pageCount(0), 1);
        QCOMPARE(l.pageCount(first), 1);
        QCOMPARE(l.pageCount(first + 1), 2);
        QCOMPARE(l.pageCount(first + other), 2);
        // Rows beyond the first page fill later pages, rounded up. With first 30 and other 40, 71
        // rows give 1 + (41 + 39) / 40 = 3 pages.
        QCOMPARE(l.pageCount(1000000), 1 + (1000000 - first + other - 1) / other);
        // Page index 2 is the third page: it starts after the first page's rows and one full page.
        QCOMPARE(l.firstRowOfPage(2), qint64(first + other));
    }

    void badFiles_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << ""
                               << "the file is empty";
        QTest::newRow("not a layout") << "<html>"
                                      << "line 1: the file must start with \"report 1\"";
        QTest::newRow("unknown keyword") << "report 1\n# note\nbanner 3"
                                         << "line 3: unknown keyword \"banner\"";
        QTest::newRow("no columns") << "report 1\npage Letter portrait"
                                    << "the layout has no columns";
        // The column source must be a name of the report rows, and text such as a trailing
        // semicolon makes it unknown.
        QTest::newRow("unknown column") << "report 1\ncolumn X 20 premium; drop table x"
                                        << "line 2: \"premium;\" is not a column of the report rows";
        QTest::newRow("bad width") << "report 1\ncolumn X wide line"
                                   << "line 2: \"wide\" is not a length";
        QTest::newRow("open quote") << "report 1\ncolumn \"X 20 line"
                                    << "line 2: a quoted text is not closed";
        QTest::newRow("bad colour") << "report 1\ntitle 10 nocolour 12 T"
                                    << "line 2: \"nocolour\" is not a colour";
        // These margins leave no width for a detail line. The error names no line because it comes
        // from the layout as a whole.
        QTest::newRow("no room") << "report 1\nmargins 5 100 5 100\ncolumn X 20 line"
                                 << "no room for a detail line";
    }

    void badFiles()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        // The check is contains, so the error may wrap the expected text, but it must also name
        // the layout passed in.
        try {
            parseReportLayout(text, QStringLiteral("al3transactions.rtm"));
            QFAIL("the layout was accepted");
        } catch (const ReportLayoutError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
            QVERIFY(e.message().contains("al3transactions.rtm"));
        }
    }

    void missingFile()
    {
        // A path that does not exist throws the same ReportLayoutError type as bad content.
        QVERIFY_THROWS_EXCEPTION(ReportLayoutError, readReportLayout(QStringLiteral("/nonexistent/x.rtm")));
    }

    void csvRecords_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QByteArray>("record");
        // Records end with CRLF, and empty fields and fields with spaces stay unquoted.
        QTest::newRow("plain") << QStringList{"a", "", "b c"} << QByteArray("a,,b c\r\n");
        // A comma or quote makes the field quoted, and each inner quote is doubled.
        QTest::newRow("comma and quote") << QStringList{"Smith, \"Ann\"", "x"}
                                         << QByteArray("\"Smith, \"\"Ann\"\"\",x\r\n");
        // A field holding a line feed or carriage return is quoted, with the break kept inside.
        QTest::newRow("line break") << QStringList{"a\nb", "c\r"} << QByteArray("\"a\nb\",\"c\r\"\r\n");
        // Text is written as UTF-8, so ñ takes two bytes.
        QTest::newRow("utf-8") << QStringList{QStringLiteral("Mu\u00f1oz")} << QByteArray("Mu\xc3\xb1oz\r\n");
    }

    void csvRecords()
    {
        QFETCH(QStringList, fields);
        QFETCH(QByteArray, record);
        QCOMPARE(csvRecord(fields), record);
    }
};

QTEST_GUILESS_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"
