#pragma once

#include "report/ReportLayout.h"
#include "report/ReportSource.h"

#include <QDateTime>

class QPainter;

namespace al3 {

// Where a page stands in the report it belongs to.
struct ReportPageInfo {
    int page = 0; // from 0
    int pageCount = 1;
    QDateTime printedAt;
};

// Draws one page of the report: the title band on the first page, the page
// header, the detail lines and the page footer. The one routine behind the
// preview, printing and the PDF: lengths are millimetres of the layout, turned
// into the painter's device pixels, so any resolution draws the same page.
// The painter's origin is the corner of the paper.
void paintReportPage(QPainter &painter, const ReportLayout &layout, const ReportPageInfo &info,
                     const QList<ReportRow> &rows);

} // namespace al3
