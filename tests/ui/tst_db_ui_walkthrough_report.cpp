/*
 * Walks the Reports window after a demo transfer. It narrows the report to one carrier and a date
 * range, sets a two-key sort and pages the preview. It then prints to a PDF file and exports CSV,
 * and checks both files. Three handlers are queued in the order their dialogs appear: the Reports
 * window, the print dialog its Print button opens, and the save dialog of the CSV export. The
 * expected row count comes from the same filter written as SQL, and the expected page count from
 * the report layout.
 */
#include "DemoWalkthrough.h"

#include "report/ReportLayout.h"
#include "store/Query.h"
#include "ui/ReportPreview.h"
#include "ui/ReportsWindow.h"
#include "ui/SortOrderList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QPrintDialog>
#include <QRegularExpression>
#include <QToolButton>

using namespace al3;
using namespace al3::test;

namespace {

// The carrier the report is narrowed to: some of its transactions are
// assigned to clients whose names hold a comma.
const QString Carrier = QStringLiteral("LAKESHORE MUTUAL INSURANCE CO");
// The carrier's code as stored in the naic column; the SQL uses it, while the combo box and the
// CSV show the name above.
const QString Naic = QStringLiteral("14320");

// Reads a CSV file as a spreadsheet does (RFC 4180): fields separated by
// commas, records by CRLF, quoted fields with doubled quotes inside. A quote
// inside an unquoted field, or a record left open, makes it unreadable.
std::optional<QList<QStringList>> readCsv(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray data = f.readAll();
    // A UTF-8 byte order mark at the start is dropped so it does not become part of the first
    // header name.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    const QString text = QString::fromUtf8(data);
    QList<QStringList> rows;
    QStringList row;
    QString field;
    // quoted is true inside a quoted section; wasQuoted stays true after it closes until the field
    // ends, so a second opening quote in the same field is refused.
    bool quoted = false, wasQuoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (quoted) {
            // A doubled quote inside quotes stands for one: "a""b" reads as a"b.
            if (ch == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (ch == u'"') {
                quoted = false;
            } else {
                field += ch;
            }
        } else if (ch == u'"') {
            // A quote may only open a field: ab"c is refused, and so is a quote after a quoted
            // section has closed.
            if (!field.isEmpty() || wasQuoted)
                return std::nullopt;
            quoted = wasQuoted = true;
        } else if (ch == u',') {
            row << field;
            field.clear();
            wasQuoted = false;
        } else if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            row << field;
            rows << row;
            row.clear();
            field.clear();
            wasQuoted = false;
            ++i;
        } else {
            field += ch;
        }
    }
    // The text must end with CRLF: a,b with no final line break, or an unclosed quote, gives
    // nullopt, while an empty file gives no rows.
    if (quoted || !field.isEmpty() || !row.isEmpty())
        return std::nullopt;
    return rows;
}

int pdfPages(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // Counts page objects by their /Type /Page entry; the lookahead keeps /Pages and longer names
    // out of the count. Latin-1 maps each byte to one character, so binary streams cannot upset
    // the decoding. Returns -1 when the file cannot be opened and 0 while no page is written.
    return int(QString::fromLatin1(f.readAll()).count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![s\\w])"))));
}

// Finds the export command by its caption in the menu of the btnExport tool button. Returns null
// when the button is missing, disabled or has no menu, or when no action matches.
QAction *exportCommand(QWidget &window, const QString &caption)
{
    auto *button = window.findChild<QToolButton *>(QStringLiteral("btnExport"));
    if (!button || !button->isEnabled() || !button->menu())
        return nullptr;
    for (QAction *action : button->menu()->actions())
        if (action->text() == caption)
            return action;
    return nullptr;
}

// Answers a save dialog with a file name typed into it.
std::function<void(QFileDialog &)> saveAs(const QString &path)
{
    return [path](QFileDialog &dialog) {
        // The dialog must be in save mode, not an open dialog, before the path is typed in.
        QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptSave);
        QVERIFY(answerFileDialog(dialog, path));
    };
}

} // namespace

class TestReportWalkthrough : public QObject {
    Q_OBJECT
private slots:
    void init() { AL3_REQUIRE_ENGINE(); }

    // Output > Reports after the demo transfer: narrowed to a carrier and a
    // range of transaction dates, sorted by date and then policy number,
    // paged in the preview, printed to a PDF file and exported as CSV.
    void reportOnTheDemoDownloads()
    {
        DemoInstallation demo;
        QVERIFY2(demo.problem.isEmpty(), qPrintable(demo.problem));
        demo.dbs.currentUserId = 1;
        MainWindow main(demo.dbs, demo.zip, demo.prompt);
        main.resize(900, 640);
        main.show();
        QTRY_COMPARE(main.run().files().size(), demo.waiting().size());
        QVERIFY(clickButton(main, QStringLiteral("Step 1: Transfer")));
        QVERIFY2(!main.failed() && demo.prompt.all().isEmpty(), qPrintable(demo.prompt.all().join(u'\n')));
        // Every transaction, the row count the Reports window shows before any filter.
        const int all = demo.count(QStringLiteral("select count(*) from al3data\\al3transactions"));

        // A range that holds some, not all, of the carrier's transactions.
        QList<QDate> dates;
        {
            Query q(demo.connection());
            q.open(QStringLiteral("select distinct transaction_date from al3data\\al3transactions where naic='%1' "
                                  "order by transaction_date")
                       .arg(Naic));
            for (; !q.eof(); q.next())
                dates << q.date(QStringLiteral("transaction_date"));
        }
        QVERIFY(dates.size() >= 3);
        // Dropping the first and last dates makes sure the range leaves some of the carrier's
        // transactions out: with dates d0 to d4 the range is d1 to d3.
        const QDate from = dates.at(1), to = dates.at(dates.size() - 2);
        // The window's filter written in SQL gives the rows the report must show; the dates go
        // into the {d '...'} escape as month/day/year.
        const int expected = demo.count(
            QStringLiteral("select count(*) from al3data\\al3transactions where naic='%1' "
                           "and transaction_date between {d '%2'} and {d '%3'}")
                .arg(Naic, from.toString(QStringLiteral("MM/dd/yyyy")), to.toString(QStringLiteral("MM/dd/yyyy"))));
        // More than one row, so the sort order below is checked between at least two rows.
        QVERIFY(expected > 1);

        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("report.pdf"));
        const QString csv = out.filePath(QStringLiteral("report.csv"));
        ModalScript script;
        script.then<ReportsWindow>([&](ReportsWindow &window) {
            QVERIFY(window.isMaximized());
            QTRY_COMPARE(window.rowCount(), qint64(all));
            QVERIFY(clickNamed(window, QStringLiteral("chkCarrier")));
            auto *carrier = window.findChild<QComboBox *>(QStringLiteral("cmbCarrier"));
            carrier->setFocus();
            QTest::keyClicks(carrier, QStringLiteral("LAKESHORE")); // a blank would open the list
            QCOMPARE(carrier->currentText(), Carrier);

            QVERIFY(clickNamed(window, QStringLiteral("chkTransactionDate")));
            window.findChild<QDateEdit *>(QStringLiteral("dteTransactionFrom"))->setDate(from);
            window.findChild<QDateEdit *>(QStringLiteral("dteTransactionTo"))->setDate(to);
            // Policy Number ticked with no number: it sorts without narrowing.
            QVERIFY(clickNamed(window, QStringLiteral("chkPolicyNumber")));

            // Sort: date first, ascending; then policy number, descending.
            SortOrderList *sort = window.sortList();
            QCOMPARE(sort->topLevelItemCount(), 3);
            sort->moveEntry(0, -1); // the carrier, one value now, to the end
            QCOMPARE(sort->topLevelItem(0)->text(0), QStringLiteral("Transaction Date"));
            const QRect dateRow = sort->visualItemRect(sort->topLevelItem(0));
            QTest::mouseClick(sort->viewport(), Qt::LeftButton, {}, dateRow.center());
            QTest::mouseDClick(sort->viewport(), Qt::LeftButton, {}, dateRow.center());
            QCOMPARE(sort->topLevelItem(0)->text(1), QStringLiteral("Ascending"));
            QCOMPARE(sort->topLevelItem(1)->text(0), QStringLiteral("Policy Number"));
            QCOMPARE(sort->topLevelItem(1)->text(1), QStringLiteral("Decending"));
            // QTRY polls until the filtered count reaches the SQL count.
            QTRY_COMPARE(window.rowCount(), qint64(expected));

            // The preview pages through the report.
            ReportPreview *preview = window.preview();
            // The preview's page count must match what the layout computes for that many rows.
            QCOMPARE(preview->pageCount(), window.layout().pageCount(expected));
            QVERIFY(clickNamed(window, QStringLiteral("btnActual")));
            QCOMPARE(preview->zoomPercent(), 100);
            if (preview->pageCount() > 1) {
                QVERIFY(clickNamed(window, QStringLiteral("btnLast")));
                QCOMPARE(preview->currentPage(), preview->pageCount() - 1);
                QVERIFY(clickNamed(window, QStringLiteral("btnFirst")));
            }
            QVERIFY(clickNamed(window, QStringLiteral("btnWhole")));
            saveShot(window, QStringLiteral("walkthrough-report"));

            // Print opens the print dialog, answered by the next handler, and the CSV command then
            // opens the save dialog; closing the window ends this handler.
            QVERIFY(clickNamed(window, QStringLiteral("btnPrint")));
            QAction *toCsv = exportCommand(window, QStringLiteral("CSV File..."));
            QVERIFY(toCsv);
            toCsv->trigger();
            window.close();
        });
        script.then<QPrintDialog>([&](QPrintDialog &dialog) {
            // No printer on this machine: the dialog offers printing to a file.
            auto *file = dialog.findChild<QLineEdit *>(QStringLiteral("filename"));
            QVERIFY(file);
            file->setText(pdf);
            dialog.accept();
        });
        script.then<QFileDialog>(saveAs(csv));

        QVERIFY(chooseMenuCommand(main, QStringLiteral("Output"), QStringLiteral("Reports")));
        QVERIFY2(script.finished() && script.problems.isEmpty(), qPrintable(script.problems.join(u'\n')));
        QVERIFY2(demo.prompt.all().isEmpty(), qPrintable(demo.prompt.all().join(u'\n')));

        // QTRY_VERIFY waits until the PDF shows at least one page, since the file may still be
        // being written.
        QTRY_VERIFY(pdfPages(pdf) > 0);
        // The layout is read afresh from the report file, apart from the window, to compute the
        // expected page count.
        const ReportLayout layout =
            readReportLayout(demo.files.path(QStringLiteral("Program/Reports/al3transactions.rtm")));
        QCOMPARE(pdfPages(pdf), layout.pageCount(expected));

        const auto rows = readCsv(csv);
        QVERIFY2(rows, "the CSV file does not read as CSV");
        // The header record plus one record per row of the report.
        QCOMPARE(rows->size(), expected + 1);
        const QStringList header = rows->at(0);
        QCOMPARE(header, (QStringList{"Assigned", "Assigned To", "Imported", "Transaction", "Policy Number", "Client",
                                      "Carrier", "Line", "Date", "Effective"}));
        bool commaKept = false;
        for (int i = 1; i < rows->size(); ++i) {
            const QStringList &row = rows->at(i);
            QCOMPARE(row.size(), header.size());
            // Column 6 is Carrier, 8 is Date, 4 is Policy Number and 1 is Assigned To, as in the
            // header above.
            QCOMPARE(row[6], Carrier);
            const QDate date = QDate::fromString(row[8], QStringLiteral("MM/dd/yyyy"));
            QVERIFY2(date >= from && date <= to, qPrintable(row.join(u'|')));
            commaKept = commaKept || row[1].contains(u',');
            if (i > 1) {
                const QStringList &previous = rows->at(i - 1);
                const QDate before = QDate::fromString(previous[8], QStringLiteral("MM/dd/yyyy"));
                // Dates never go down, and on equal dates the policy number, compared as text,
                // never goes up: the date-ascending, number-descending order set in the window.
                QVERIFY2(before < date || (before == date && previous[4] >= row[4]),
                         qPrintable(previous.join(u'|') + QStringLiteral(" then ") + row.join(u'|')));
            }
        }
        QVERIFY2(commaKept, "a client name with a comma reads as one field");
    }
};

QTEST_MAIN(TestReportWalkthrough)
#include "tst_db_ui_walkthrough_report.moc"
