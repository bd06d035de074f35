#pragma once

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace al3 {

// One value on the detail line: a column of the report row, drawn as text or
// (for a logical column) as a check box.
struct ReportField {
    QString column;
    bool check = false;
    int index = -1; // position of the column in ReportLayout::rowColumns()
};

// A column of the report: its heading, width and the values it shows.
struct ReportColumn {
    QString heading;
    double width = 20; // millimetres
    QList<ReportField> fields;
};

// How the transaction report looks: paper, margins, the four bands and the
// columns. All lengths are millimetres, font sizes points.
struct ReportLayout {
    QPageSize::PageSizeId pageSize = QPageSize::Letter;
    QPageLayout::Orientation orientation = QPageLayout::Landscape;
    QMarginsF margins{6.35, 6.35, 6.35, 6.35};
    QString fontFamily = QStringLiteral("Arial");
    double fontPoints = 8;
    double titleHeight = 12;
    QColor titleColor{Qt::yellow};
    double titlePoints = 14;
    QString title = QStringLiteral("AL3 Transactions");
    double headerHeight = 7;
    double detailHeight = 5;
    double footerHeight = 7;
    QList<ReportColumn> columns;

    // The row columns the detail line needs, in the order rows hold them.
    QStringList rowColumns() const;
    QSizeF paperSize() const; // millimetres, oriented
    QPageLayout pageLayout() const;
    // Detail lines on a page: the first page also holds the title band.
    int rowsOnPage(int page) const;
    int pageCount(qint64 rows) const; // at least 1
    qint64 firstRowOfPage(int page) const;
};

// The layout the program carries, used when the layout file cannot be read.
ReportLayout builtInReportLayout();

// Reads a layout file (format in the reports folder's README). Throws
// ReportLayoutError naming the file and line.
ReportLayout readReportLayout(const QString &path);
ReportLayout parseReportLayout(const QString &text, const QString &fileName);

// The columns a layout may show: those of al3transactions, plus "keyfield"
// (the assigned client's name) and "carrier_name".
bool isReportRowColumn(const QString &column);

} // namespace al3
