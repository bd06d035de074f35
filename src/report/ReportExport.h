#pragma once

#include "report/ReportLayout.h"
#include "report/ReportSource.h"

#include <QDateTime>
#include <QStringList>
#include <functional>

class QIODevice;
class QPagedPaintDevice;

namespace al3 {

// Told how far a long run is after every page or block of rows; returning
// false stops it.
using ReportProgress = std::function<bool(qint64 done, qint64 total)>;

// Draws every page of the report on a printer or PDF writer, streaming the
// rows from one forward-only cursor. False when stopped through `progress`.
// Throws DatabaseError.
bool paintReport(QPagedPaintDevice &device, ReportSource &source, const ReportLayout &layout,
                 const QDateTime &printedAt, const ReportProgress &progress);

// The whole report as a PDF file; the file is replaced only when complete.
// False when stopped. Throws ReportFileError or DatabaseError.
bool writeReportPdf(const QString &path, ReportSource &source, const ReportLayout &layout, const QDateTime &printedAt,
                    const ReportProgress &progress);

// The rows as CSV (RFC 4180: commas, CRLF, quotes doubled; UTF-8 with a byte
// order mark so spreadsheets read it as UTF-8), one column per value of the
// detail line under a heading row. The file is replaced only when complete.
bool writeReportCsv(const QString &path, ReportSource &source, const ReportLayout &layout,
                    const ReportProgress &progress);

// One CSV record with its line break.
QByteArray csvRecord(const QStringList &fields);
// The heading row of the CSV export.
QStringList csvHeadings(const ReportLayout &layout);

} // namespace al3
