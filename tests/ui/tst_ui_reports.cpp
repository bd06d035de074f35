/*
 * Runs the reports window over 100 generated transactions, checking filter ticks, the sort list,
 * paging and zoom, and the CSV and PDF exports against results worked out in the test itself.
 * fillTransactions derives every column from the id, so the expected rows can be recomputed with
 * the same arithmetic. readCsv splits the exported file by its quoting, pdfPages counts page
 * objects in the PDF, and waitForReport gives the window time to rerun after an edit. The second
 * test loads the layout folder from the source tree, saves screenshots and checks that the
 * row-count label fits a narrow window.
 */
#include "RecordingPrompt.h"
#include "TestDatabase.h"
#include "report/ReportLayout.h"
#include "ui/ReportPreview.h"
#include "ui/ReportsWindow.h"
#include "ui/SortOrderList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace al3;

namespace {

// 100 transactions: even ids with Alpha, odd with Beta; imported on one of
// four days; policy numbers P0001... with one holding a comma and a quote.
void fillTransactions(Connection &c)
{
    // Two carriers and a client whose key field holds a comma and double quotes, so the export
    // must quote it.
    c.execute("insert into naiccodes (naic_code, al3_company_name) values ('11111', 'Alpha Insurance')");
    c.execute("insert into naiccodes (naic_code, al3_company_name) values ('22222', 'Beta Mutual')");
    c.execute("insert into cinfo (id, keyfield) values (7, 'Smith, \"Ann\"')");
    // All 100 inserts run inside one begin/commit pair.
    c.begin();
    for (int id = 1; id <= 100; ++id) {
        // Only id 3 gets a policy number with a comma and a quote; every other id is zero-padded,
        // e.g. P0042.
        const QString policy =
            id == 3 ? QStringLiteral("P,\"3\"") : QStringLiteral("P%1").arg(id, 4, 10, QLatin1Char('0'));
        // Worked for id 3: type PCH (3 % 3 == 0), assigned and active true, assigned to client 7,
        // naic 22222 (odd, Beta), date 01/04/2026 (3 % 28 + 1), imported 03/04/2026 (3 % 4 + 1);
        // the import day is always 1 to 4.
        c.execute(QStringLiteral("insert into al3data\\al3transactions (transaction_id, transaction_type, line, "
                                 "assigned, active, assigned_to, naic, policy_number, transaction_date, "
                                 "transaction_effective_date, import_date) values (%1, '%2', 'AUTO', %3, %3, %4, "
                                 "'%5', '%6', {d '01/%7/2026'}, {d '02/01/2026'}, {d '03/0%8/2026'})")
                      .arg(id)
                      .arg(id % 3 ? "NBS" : "PCH")
                      .arg(id == 3 ? "true" : "false")
                      .arg(id == 3 ? "7" : "null")
                      .arg(id % 2 ? "22222" : "11111")
                      .arg(QString(policy).replace('\'', "''"))
                      .arg(id % 28 + 1, 2, 10, QLatin1Char('0'))
                      .arg(id % 4 + 1));
    }
    c.commit();
}

// Returns an empty list when the file cannot be opened.
QList<QStringList> readCsv(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray data = f.readAll();
    // A leading UTF-8 byte-order mark is dropped so the first header cell compares equal.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    const QString text = QString::fromUtf8(data);
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    // Inside quotes a doubled quote becomes one quote and commas are kept; a lone quote ends the
    // quoted run.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (quoted) {
            if (ch == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (ch == '"') {
                quoted = false;
            } else {
                field += ch;
            }
        } else if (ch == '"') {
            quoted = true;
        } else if (ch == ',') {
            row << field;
            field.clear();
        } else if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            row << field;
            rows << row;
            row.clear();
            field.clear();
            ++i;
        } else {
            field += ch;
        }
    }
    return rows;
}

int pdfPages(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // Latin-1 maps each byte to one character, so binary streams cannot break the scan; the
    // lookahead counts "/Type /Page" but not "/Pages". Returns -1 when the file cannot be opened.
    return int(QString::fromLatin1(f.readAll()).count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![s\\w])"))));
}

void waitForReport()
{
    QTest::qWait(400); // the edits' pause, then the count
    QCoreApplication::processEvents();
}

} // namespace

class TestReports : public QObject {
    Q_OBJECT
private slots:
    void init() { AL3_REQUIRE_ENGINE(); }

    void criteriaSortPagesZoomAndExport()
    {
        test::TestDatabase db;
        fillTransactions(db.connection());
        test::RecordingPrompt prompt;
        QTemporaryDir folder;
        // The Reports folder is never created inside the temporary directory, so no layout file
        // can be found.
        ReportsWindow window(db.connection(), folder.filePath("Reports"), prompt);
        window.resize(1280, 800);
        window.prepare();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // No layout file: said once, the built-in layout serves.
        QCOMPARE(prompt.warnings.size(), 1);
        QVERIFY(prompt.warnings[0].contains("al3transactions.rtm"));
        waitForReport();
        QCOMPARE(window.rowCount(), qint64(100));
        ReportPreview *preview = window.preview();
        const ReportLayout &layout = window.layout();
        // The preview must agree with the layout's page count for 100 rows, and at least three
        // pages leave room for Next, Last and Prior.
        QCOMPARE(preview->pageCount(), layout.pageCount(100));
        QVERIFY(preview->pageCount() >= 3);

        // Opening fills the lists and dates without running the report again.
        auto *carrier = window.findChild<QComboBox *>("cmbCarrier");
        QCOMPARE(carrier->count(), 2);
        // The imported-from date starts at the server's current date.
        QCOMPARE(db.connection().serverNow().date(), window.findChild<QDateEdit *>("dteImportedFrom")->date());

        // Pages and zoom.
        auto *page = window.findChild<QLineEdit *>("edtPage");
        auto *zoom = window.findChild<QLineEdit *>("edtZoom");
        QCOMPARE(page->text(), QStringLiteral("1"));
        QVERIFY(window.findChild<QToolButton *>("btnWhole")->isChecked());
        // The whole-page zoom depends on window size, so later zoom checks are relative to it: one
        // Zoom In adds 10.
        const int whole = preview->zoomPercent();
        QCOMPARE(zoom->text(), QStringLiteral("%1 %").arg(whole));
        QTest::mouseClick(window.findChild<QToolButton *>("btnNext"), Qt::LeftButton);
        QCOMPARE(page->text(), QStringLiteral("2"));
        QTest::mouseClick(window.findChild<QToolButton *>("btnLast"), Qt::LeftButton);
        QCOMPARE(page->text(), QString::number(preview->pageCount()));
        QVERIFY(!window.findChild<QToolButton *>("btnNext")->isEnabled());
        QTest::mouseClick(window.findChild<QToolButton *>("btnZoomIn"), Qt::LeftButton);
        QCOMPARE(zoom->text(), QStringLiteral("%1 %").arg(whole + 10));
        QTest::mouseClick(window.findChild<QToolButton *>("btnActual"), Qt::LeftButton);
        QCOMPARE(zoom->text(), QStringLiteral("100 %"));
        QTest::mouseClick(window.findChild<QToolButton *>("btnPrior"), Qt::LeftButton);
        // Prior from the last page lands on the page before it.
        QCOMPARE(page->text(), QString::number(preview->pageCount() - 1));
        QTest::qWait(50);

        // Tick the carrier (Beta: the odd ids) and the import date; the sort
        // list follows the ticks, and the report narrows in one run.
        carrier->setCurrentText("Beta Mutual");
        window.findChild<QCheckBox *>("chkCarrier")->click();
        window.findChild<QDateEdit *>("dteImportedFrom")->setDate(QDate(2026, 3, 1));
        window.findChild<QDateEdit *>("dteImportedTo")->setDate(QDate(2026, 3, 3));
        window.findChild<QCheckBox *>("chkDateImported")->click();
        window.findChild<QCheckBox *>("chkTransaction")->click();
        SortOrderList *sort = window.sortList();
        QCOMPARE(sort->topLevelItemCount(), 3);
        QCOMPARE(sort->topLevelItem(1)->text(0), QStringLiteral("Date Imported"));
        QCOMPARE(sort->topLevelItem(1)->text(1), QStringLiteral("Decending"));
        // Transaction goes before Carrier; Date Imported turns ascending by a double click.
        sort->moveEntry(2, 0);
        QCOMPARE(sort->topLevelItem(0)->text(0), QStringLiteral("Transaction"));
        const QRect dateRow = sort->visualItemRect(sort->topLevelItem(2));
        QCOMPARE(sort->topLevelItem(2)->text(0), QStringLiteral("Date Imported"));
        QVERIFY(dateRow.isValid());
        // The single click selects the row first; the double click then flips its direction.
        QTest::mouseClick(sort->viewport(), Qt::LeftButton, {}, dateRow.center());
        QTest::mouseDClick(sort->viewport(), Qt::LeftButton, {}, dateRow.center());
        QCOMPARE(sort->topLevelItem(2)->text(1), QStringLiteral("Ascending"));
        waitForReport();

        // Odd ids imported on 03/01..03/03: id % 4 + 1 in 1..3, so id % 4 == 1.
        QList<int> expected;
        for (int id = 1; id <= 100; ++id)
            if (id % 2 == 1 && id % 4 == 1)
                expected << id;
        QCOMPARE(window.rowCount(), qint64(expected.size()));
        // Ordered by type descending (PCH first), then import date ascending, then id.
        std::stable_sort(expected.begin(), expected.end(), [](int a, int b) {
            const bool pchA = a % 3 == 0, pchB = b % 3 == 0;
            return pchA != pchB ? pchA : (a % 4) < (b % 4);
        });

        QTemporaryDir out;
        QVERIFY(window.exportCsv(out.filePath("report.csv")));
        const QList<QStringList> csv = readCsv(out.filePath("report.csv"));
        // One header row plus one row per expected id.
        QCOMPARE(csv.size(), expected.size() + 1);
        QCOMPARE(csv[0], (QStringList{"Assigned", "Assigned To", "Imported", "Transaction", "Policy Number", "Client",
                                      "Carrier", "Line", "Date", "Effective"}));
        for (int i = 0; i < expected.size(); ++i) {
            const int id = expected[i];
            const QString policy =
                id == 3 ? QStringLiteral("P,\"3\"") : QStringLiteral("P%1").arg(id, 4, 10, QLatin1Char('0'));
            // Column 4 is Policy Number and column 6 is Carrier in the header order above.
            QCOMPARE(csv[i + 1].value(4), policy);
            QCOMPARE(csv[i + 1].value(6), QStringLiteral("Beta Mutual"));
        }

        QVERIFY(window.exportPdf(out.filePath("report.pdf")));
        // The PDF must have the layout's page count for 25 rows.
        QCOMPARE(pdfPages(out.filePath("report.pdf")), layout.pageCount(expected.size()));
        QVERIFY(prompt.errors.isEmpty());

        // The whole report: every row, the quoted client and policy number intact.
        for (const char *box : {"chkCarrier", "chkDateImported", "chkTransaction"})
            window.findChild<QCheckBox *>(box)->click();
        QCOMPARE(sort->topLevelItemCount(), 0);
        // Runs the report at once, without waiting for the delayed rerun.
        window.updateReport();
        QVERIFY(window.exportCsv(out.filePath("all.csv")));
        const QList<QStringList> all = readCsv(out.filePath("all.csv"));
        // Header plus all 100 transactions.
        QCOMPARE(all.size(), 101);
        // The third data row is id 3, traced in fillTransactions: the quoted client and policy
        // come back intact after CSV quoting.
        QCOMPARE(all[3], (QStringList{"Yes", "Smith, \"Ann\"", "03/04/2026", "PCH", "P,\"3\"", "", "Beta Mutual",
                                      "AUTO", "01/04/2026", "02/01/2026"}));
        QVERIFY(window.exportPdf(out.filePath("all.pdf")));
        QCOMPARE(pdfPages(out.filePath("all.pdf")), layout.pageCount(100));

        // Nothing matches: the tool bar is off.
        window.findChild<QCheckBox *>("chkPolicyNumber")->click();
        auto *policy = window.findChild<QLineEdit *>("edtPolicyNumber");
        QTest::keyClicks(policy, "p_0");
        QCOMPARE(policy->text(), QStringLiteral("P_0"));
        waitForReport();
        QCOMPARE(window.rowCount(), qint64(0));
        QVERIFY(!window.findChild<QToolButton *>("btnPrint")->isEnabled());
        QVERIFY(zoom->text().isEmpty());
    }

    void screenshots()
    {
        test::TestDatabase db;
        fillTransactions(db.connection());
        test::RecordingPrompt prompt;
        // The source tree's reports folder holds the layout, so no warning is expected.
        ReportsWindow window(db.connection(), QStringLiteral(AL3_SOURCE_DIR "/resources/reports"), prompt);
        window.resize(1366, 768);
        window.prepare();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(prompt.warnings.isEmpty()); // the shipped layout reads
        window.findChild<QComboBox *>("cmbCarrier")->setCurrentText("Beta Mutual");
        window.findChild<QCheckBox *>("chkCarrier")->click();
        window.findChild<QDateEdit *>("dteImportedFrom")->setDate(QDate(2026, 3, 1));
        window.findChild<QDateEdit *>("dteImportedTo")->setDate(QDate(2026, 3, 4));
        window.findChild<QCheckBox *>("chkDateImported")->click();
        waitForReport();
        // The scale factor goes into each file name so shots from different scales do not
        // overwrite each other.
        const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", "1");
        QDir().mkpath(AL3_BINARY_DIR "/screenshots");
        QVERIFY(window.grab().save(QStringLiteral(AL3_BINARY_DIR "/screenshots/reports-%1.png").arg(scale)));
        window.findChild<QToolButton *>("btnActual")->click();
        QTest::qWait(50);
        QVERIFY(window.grab().save(QStringLiteral(AL3_BINARY_DIR "/screenshots/reports-actual-%1.png").arg(scale)));
        // On a small screen the row count still shows whole.
        window.resize(1024, 700);
        QTest::qWait(50);
        const auto *rows = window.findChild<QLabel *>("lblRows");
        QVERIFY(rows->text().contains(QStringLiteral("transaction")));
        QCOMPARE(rows->visibleRegion().boundingRect().width(), rows->width());
        QVERIFY(rows->width() >= rows->sizeHint().width());
        QVERIFY(window.grab().save(QStringLiteral(AL3_BINARY_DIR "/screenshots/reports-narrow-%1.png").arg(scale)));
    }
};

QTEST_MAIN(TestReports)
#include "tst_ui_reports.moc"
