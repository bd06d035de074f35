/*
 * Draws one page of the transaction report: a white background, a title band on the first page
 * only, bold headings over a rule, one detail line per row, and a footer with the print time and
 * the page number. PageGeometry turns the layout's millimetres into device units from the device's
 * logical DPI, so the same drawing works on a printer or a PDF writer. Fields within a column go
 * left to right, each starting where the previous one ended.
 */
#include "report/ReportPainter.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

namespace al3 {

namespace {

class PageGeometry {
public:
    // Separate horizontal and vertical scales, because a device's X and Y DPI may differ. At 300
    // dpi one millimetre is 300 / 25.4 ≈ 11.81 units.
    explicit PageGeometry(const QPainter &painter)
        : perMm_(painter.device()->logicalDpiX() / 25.4), perMmY_(painter.device()->logicalDpiY() / 25.4)
    {
    }
    double x(double mm) const { return mm * perMm_; }
    double y(double mm) const { return mm * perMmY_; }
    QRectF rect(double left, double top, double width, double height) const
    {
        return {x(left), y(top), x(width), y(height)};
    }

private:
    double perMm_;
    double perMmY_;
};

void drawCheckBox(QPainter &p, const PageGeometry &g, const QRectF &cell, bool checked)
{
    // The box side is 3 mm or 80% of the cell height, whichever is smaller. The box sits 0.5 mm in
    // from the cell's left edge and is centred vertically. Pen widths never fall below one device
    // unit.
    const double side = std::min(g.y(3), cell.height() * 0.8);
    const QRectF box(cell.left() + g.x(0.5), cell.center().y() - side / 2, side, side);
    // save/restore keeps the pen and brush changes out of the rest of the page.
    p.save();
    p.setPen(QPen(Qt::black, std::max(1.0, g.x(0.2))));
    p.setBrush(Qt::NoBrush);
    p.drawRect(box);
    if (checked) {
        p.setPen(QPen(Qt::black, std::max(1.0, g.x(0.35))));
        const QPointF a(box.left() + side * 0.2, box.top() + side * 0.55);
        const QPointF b(box.left() + side * 0.42, box.bottom() - side * 0.2);
        const QPointF c(box.right() - side * 0.15, box.top() + side * 0.2);
        p.drawLine(a, b);
        p.drawLine(b, c);
    }
    p.restore();
}

} // namespace

void paintReportPage(QPainter &p, const ReportLayout &layout, const ReportPageInfo &info, const QList<ReportRow> &rows)
{
    const PageGeometry g(p);
    const QSizeF paper = layout.paperSize();
    const double left = layout.margins.left();
    const double width = paper.width() - layout.margins.left() - layout.margins.right();
    const double padding = 0.8;
    double top = layout.margins.top();

    // Restored at the end, so the painter starts each page in the same state.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(g.rect(0, 0, paper.width(), paper.height()), Qt::white);
    QFont font(layout.fontFamily);
    font.setPointSizeF(layout.fontPoints);
    QFont bold = font;
    bold.setBold(true);

    // A title height of 0 drops the title band even on the first page.
    if (info.page == 0 && layout.titleHeight > 0) {
        const QRectF bar = g.rect(left, top, width, layout.titleHeight);
        p.fillRect(bar, layout.titleColor);
        QFont titleFont = bold;
        titleFont.setPointSizeF(layout.titlePoints);
        p.setFont(titleFont);
        p.setPen(Qt::black);
        p.drawText(bar.adjusted(g.x(2), 0, -g.x(2), 0), Qt::AlignLeft | Qt::AlignVCenter, layout.title);
        top += layout.titleHeight;
    }

    // Page header: the headings over a rule.
    p.setFont(bold);
    p.setPen(Qt::black);
    double x = left;
    for (const ReportColumn &c : layout.columns) {
        // Each heading gets the column width less 0.8 mm of padding on each side, and is cut with
        // an ellipsis if longer.
        const QRectF cell = g.rect(x + padding, top, c.width - 2 * padding, layout.headerHeight);
        p.drawText(cell, Qt::AlignLeft | Qt::AlignBottom,
                   QFontMetricsF(bold, p.device()).elidedText(c.heading, Qt::ElideRight, cell.width()));
        x += c.width;
    }
    top += layout.headerHeight;
    p.setPen(QPen(Qt::black, std::max(1.0, g.y(0.3))));
    p.drawLine(QPointF(g.x(left), g.y(top)), QPointF(g.x(left + width), g.y(top)));

    // Detail lines.
    p.setFont(font);
    const QFontMetricsF metrics(font, p.device());
    // No bottom check is made here; paintReport passes no more rows than rowsOnPage allows for
    // this page.
    for (const ReportRow &row : rows) {
        x = left;
        for (const ReportColumn &c : layout.columns) {
            QRectF cell = g.rect(x + padding, top, c.width - 2 * padding, layout.detailHeight);
            for (const ReportField &f : c.fields) {
                const QVariant value = f.index >= 0 && f.index < row.size() ? row[f.index] : QVariant();
                if (f.check) {
                    drawCheckBox(p, g, cell, value.toBool());
                    // A field after a check box starts 4.5 mm further right.
                    cell.setLeft(cell.left() + g.x(4.5));
                    continue;
                }
                const QString text = metrics.elidedText(reportValueText(value), Qt::ElideRight, cell.width());
                p.setPen(Qt::black);
                p.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, text);
                // The next field starts after this text plus 1.5 mm. The cell narrows as fields
                // are placed, so later fields get less room before eliding.
                cell.setLeft(cell.left() + metrics.horizontalAdvance(text) + g.x(1.5));
            }
            x += c.width;
        }
        top += layout.detailHeight;
    }

    // Page footer, at the bottom margin.
    const QRectF footer =
        g.rect(left, paper.height() - layout.margins.bottom() - layout.footerHeight, width, layout.footerHeight);
    p.setPen(QPen(Qt::black, std::max(1.0, g.y(0.2))));
    p.drawLine(footer.topLeft(), footer.topRight());
    p.setFont(font);
    p.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter, info.printedAt.toString(QStringLiteral("MM/dd/yyyy h:mm AP")));
    p.drawText(footer, Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Page %1 of %2").arg(info.page + 1).arg(info.pageCount));
    p.restore();
}

} // namespace al3
