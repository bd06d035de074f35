/*
 * Writes a report out as printed pages, a PDF file or a CSV file, pulling rows one at a time from
 * a ReportSource. paintReport gathers rows into page-sized lists, hands each list to
 * paintReportPage and calls the progress callback after each page; writeReportPdf wraps it around
 * a PDF writer on a QSaveFile. writeReportCsv walks the same rows and turns each field of each
 * column into one CSV value. Both file writers open a QSaveFile first and commit only when the run
 * was not stopped; otherwise they cancel it and the existing file stays as it was.
 */
#include "report/ReportExport.h"

#include "report/ReportFileError.h"
#include "report/ReportPainter.h"

#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>

namespace al3 {

namespace {

// The first field of a column takes the column heading. A later "keyfield" field becomes the
// heading plus " To", so it reads "Assigned To". Any other later field shows its column name with
// underscores turned to spaces, so "import_date" reads "import date".
QString fieldHeading(const ReportColumn &column, int fieldIndex)
{
    if (fieldIndex == 0)
        return column.heading;
    const QString name = column.fields[fieldIndex].column;
    if (name == QLatin1String("keyfield"))
        return column.heading + QStringLiteral(" To");
    QString heading = name;
    heading.replace(QLatin1Char('_'), QLatin1Char(' '));
    return heading;
}

void openSaveFile(QSaveFile &file)
{
    if (!file.open(QIODevice::WriteOnly))
        throw ReportFileError(QStringLiteral("%1 cannot be written: %2")
                                  .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
}

void commitSaveFile(QSaveFile &file)
{
    if (!file.commit())
        throw ReportFileError(QStringLiteral("%1 cannot be written: %2")
                                  .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
}

} // namespace

bool paintReport(QPagedPaintDevice &device, ReportSource &source, const ReportLayout &layout,
                 const QDateTime &printedAt, const ReportProgress &progress)
{
    // Full page puts the painter's origin at the paper corner, because the layout draws its own
    // margins.
    if (auto *printer = dynamic_cast<QPrinter *>(&device))
        printer->setFullPage(true);
    device.setPageLayout(layout.pageLayout());
    const qint64 total = source.countRows();
    // The page count is worked out before any row is read, so every footer can print "Page n of
    // m".
    ReportPageInfo info{0, layout.pageCount(total), printedAt};
    QPainter painter;
    if (!painter.begin(&device))
        throw ReportFileError(QStringLiteral("The printer or file cannot be drawn on."));
    QList<ReportRow> rows;
    rows.reserve(layout.rowsOnPage(0));
    bool stopped = false;
    // Starts a new device page before every page but the first, paints the buffered rows and moves
    // to the next page. A progress callback returning false sets stopped, and the row callback
    // then returns false to end forEachRow.
    auto flush = [&] {
        if (info.page > 0)
            device.newPage();
        paintReportPage(painter, layout, info, rows);
        rows.clear();
        ++info.page;
        if (progress && !progress(info.page, info.pageCount))
            stopped = true;
    };
    source.forEachRow([&](const ReportRow &row) {
        rows << row;
        // The limit is read for the current page because the first page loses the title band. With
        // 35 rows on page 0 and 37 on later pages, the first flush comes after 35 rows and each
        // later one after 37.
        if (rows.size() >= layout.rowsOnPage(info.page))
            flush();
        return !stopped;
    });
    // The last, partly filled page; an empty report is one page of headings.
    if (!stopped && (!rows.isEmpty() || info.page == 0))
        flush();
    painter.end();
    return !stopped;
}

bool writeReportPdf(const QString &path, ReportSource &source, const ReportLayout &layout, const QDateTime &printedAt,
                    const ReportProgress &progress)
{
    QSaveFile file(path);
    openSaveFile(file);
    bool complete = false;
    {
        QPdfWriter writer(&file);
        // The PDF's logical DPI becomes 300, which PageGeometry uses to turn millimetres into
        // device units.
        writer.setResolution(300);
        writer.setTitle(layout.title);
        writer.setCreator(QStringLiteral("AL3 Import Utility"));
        complete = paintReport(writer, source, layout, printedAt, progress);
    }
    if (!complete) {
        file.cancelWriting();
        return false;
    }
    commitSaveFile(file);
    return true;
}

bool writeReportCsv(const QString &path, ReportSource &source, const ReportLayout &layout,
                    const ReportProgress &progress)
{
    QSaveFile file(path);
    openSaveFile(file);
    const qint64 total = source.countRows();
    file.write("\xEF\xBB\xBF");
    file.write(csvRecord(csvHeadings(layout)));
    qint64 done = 0;
    bool stopped = false;
    QStringList fields;
    source.forEachRow([&](const ReportRow &row) {
        fields.clear();
        for (const ReportColumn &c : layout.columns)
            for (const ReportField &f : c.fields)
                fields << reportValueText(f.index >= 0 && f.index < row.size() ? row[f.index] : QVariant());
        file.write(csvRecord(fields));
        // Progress is reported only every 1000 rows. With 2500 rows the callback runs at 1000 and
        // 2000, and then once more after the loop with 2500.
        if (++done % 1000 == 0 && progress && !progress(done, total))
            stopped = true;
        return !stopped;
    });
    if (stopped) {
        file.cancelWriting();
        return false;
    }
    // Reports the last partial block; the return value is ignored because every row is already
    // written.
    if (progress)
        progress(done, total);
    commitSaveFile(file);
    return true;
}

QByteArray csvRecord(const QStringList &fields)
{
    QByteArray out;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += ',';
        const QByteArray field = fields[i].toUtf8();
        // Only fields holding a comma, quote, CR or LF are quoted, and inner quotes are doubled,
        // so a"b becomes "a""b".
        if (field.contains(',') || field.contains('"') || field.contains('\r') || field.contains('\n')) {
            out += '"';
            for (const char ch : field) {
                if (ch == '"')
                    out += '"';
                out += ch;
            }
            out += '"';
        } else {
            out += field;
        }
    }
    out += "\r\n";
    return out;
}

QStringList csvHeadings(const ReportLayout &layout)
{
    QStringList headings;
    for (const ReportColumn &c : layout.columns)
        for (int i = 0; i < c.fields.size(); ++i)
            headings << fieldHeading(c, i);
    return headings;
}

} // namespace al3
