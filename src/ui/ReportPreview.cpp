/*
 * Shows one report page at a time inside a scroll area. paintReportPage paints the page into a
 * cached image at the current zoom and device pixel ratio, and that image is redrawn only when the
 * page or its pixel size changes. A page's rows come from the PageRows callback through a small
 * cache keyed by page number. Each state change clears what it affects, refreshes the scroll
 * ranges, repaints and emits changed so the owner can update its controls.
 */
#include "ui/ReportPreview.h"

#include "base/Error.h"
#include "report/ReportPainter.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <cmath>

namespace al3 {

namespace {

// Pixels per inch at 100 %: a paper size in millimetres is divided by 25.4 and multiplied by this
// value.
constexpr double ScreenDpi = 96;
constexpr int Gap = 12; // grey space around the page, in pixels
constexpr int MinPercent = 10;
constexpr int MaxPercent = 400;
// Largest number of pages whose rows are kept; rowsOf evicts the farthest pages beyond this.
constexpr std::size_t CachedPages = 6;

} // namespace

ReportPreview::ReportPreview(QWidget *parent) : QAbstractScrollArea(parent)
{
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
}

void ReportPreview::setReport(const ReportLayout &layout, int pageCount, const PageRows &rows,
                              const QDateTime &printedAt)
{
    layout_ = layout;
    rows_ = rows;
    printedAt_ = printedAt;
    // At least one page, even when the count given is 0 or negative.
    pageCount_ = std::max(1, pageCount);
    page_ = 0;
    cache_.clear();
    imagePage_ = -1;
    updateScrollBars();
    viewport()->update();
    emit changed();
}

void ReportPreview::setPageCount(int pageCount)
{
    pageCount_ = std::max(1, pageCount);
    page_ = std::min(page_, pageCount_ - 1);
    imagePage_ = -1; // the footer shows the number of pages
    viewport()->update();
    emit changed();
}

void ReportPreview::clear()
{
    rows_ = nullptr;
    // Zero pages is the empty state that paintEvent and setCurrentPage check for; setReport and
    // setPageCount never produce it.
    pageCount_ = 0;
    page_ = 0;
    cache_.clear();
    imagePage_ = -1;
    updateScrollBars();
    viewport()->update();
    emit changed();
}

void ReportPreview::setCurrentPage(int page)
{
    if (pageCount_ == 0)
        return;
    page = std::clamp(page, 0, pageCount_ - 1);
    if (page == page_)
        return;
    page_ = page;
    // A newly shown page starts at its top.
    verticalScrollBar()->setValue(0);
    viewport()->update();
    emit changed();
}

void ReportPreview::setView(View view)
{
    view_ = view;
    imagePage_ = -1;
    updateScrollBars();
    viewport()->update();
    emit changed();
}

int ReportPreview::zoomPercent() const
{
    const QSizeF paper = layout_.paperSize() / 25.4 * ScreenDpi; // pixels at 100 %
    const QSize room = viewport()->size() - QSize(2 * Gap, 2 * Gap);
    switch (view_) {
    case View::WholePage:
        // Fits the page inside the viewport less the gap on each side, never below 10 %. For
        // example, an A4 page is about 794x1123 px at 100 %; a 600x800 viewport leaves 576x776,
        // giving min(0.725, 0.691), so 69 %.
        return std::max(MinPercent,
                        int(std::floor(100 * std::min(room.width() / paper.width(), room.height() / paper.height()))));
    case View::PageWidth:
        return std::max(MinPercent, int(std::floor(100 * room.width() / paper.width())));
    case View::Actual:
        return 100;
    case View::Custom:
        return customPercent_;
    }
    return 100;
}

void ReportPreview::zoomBy(int percent)
{
    // Starts from the percentage now shown, whatever the view, so zooming in from Whole Page at 69
    // % gives 79 %, clamped to 10..400.
    customPercent_ = std::clamp(zoomPercent() + percent, MinPercent, MaxPercent);
    setView(View::Custom);
}

QSizeF ReportPreview::pageSizeAtZoom() const
{
    return layout_.paperSize() / 25.4 * ScreenDpi * zoomPercent() / 100.0;
}

const QList<ReportRow> &ReportPreview::rowsOf(int page)
{
    auto found = cache_.find(page);
    if (found != cache_.end())
        return found->second;
    // Keep only the pages near this one.
    while (cache_.size() >= CachedPages) {
        auto far = std::max_element(cache_.begin(), cache_.end(), [page](const auto &a, const auto &b) {
            return std::abs(a.first - page) < std::abs(b.first - page);
        });
        cache_.erase(far);
    }
    QList<ReportRow> rows;
    try {
        // With no source, as after clear, the page gets no rows.
        if (rows_)
            rows = rows_(page);
    } catch (const Error &e) {
        // Told after the paint that asked for the rows, never in the middle of it.
        const QString message = e.message();
        QMetaObject::invokeMethod(
            this, [this, message] { emit failed(message); }, Qt::QueuedConnection);
    }
    // A failed fetch is still cached as empty, so the page is not asked for again on each repaint
    // while it stays in the cache.
    return cache_.emplace(page, std::move(rows)).first->second;
}

void ReportPreview::updateScrollBars()
{
    const QSize page = pageSizeAtZoom().toSize() + QSize(2 * Gap, 2 * Gap);
    const QSize room = viewport()->size();
    // A range stays at zero while the page plus its gap fits in that direction, so there is
    // nothing to scroll.
    horizontalScrollBar()->setRange(0, std::max(0, page.width() - room.width()));
    horizontalScrollBar()->setPageStep(room.width());
    verticalScrollBar()->setRange(0, std::max(0, page.height() - room.height()));
    verticalScrollBar()->setPageStep(room.height());
}

void ReportPreview::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    // Only the fitted views change their percentage with the viewport size; under Actual and
    // Custom the shown zoom stays the same.
    if (view_ == View::WholePage || view_ == View::PageWidth)
        emit changed();
}

void ReportPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    if (pageCount_ == 0)
        return;
    // Recomputed here as well, because a fitted view's zoom depends on the current viewport size.
    updateScrollBars();
    const QSizeF size = pageSizeAtZoom();
    const double ratio = devicePixelRatioF();
    const QSize pixels = (size * ratio).toSize();
    // A change of zoom or of screen ratio changes the pixel size, which repaints the image even on
    // the same page.
    if (imagePage_ != page_ || imageSize_ != pixels) {
        // Paint the page at the shown resolution: the painter's device says
        // how many pixels a millimetre is.
        image_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        const double dpi = ScreenDpi * zoomPercent() / 100.0 * ratio;
        image_.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
        image_.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
        image_.fill(Qt::white);
        {
            QPainter pagePainter(&image_);
            paintReportPage(pagePainter, layout_, {page_, pageCount_, printedAt_}, rowsOf(page_));
        }
        // Set after painting, so the page is laid out in device pixels and then drawn back at
        // logical size.
        image_.setDevicePixelRatio(ratio);
        imagePage_ = page_;
        imageSize_ = pixels;
    }
    const QSize room = viewport()->size();
    // A page smaller than the viewport is centred; a larger one starts Gap pixels in and moves
    // with the scroll bar.
    const double x = size.width() + 2 * Gap <= room.width() ? (room.width() - size.width()) / 2
                                                            : Gap - horizontalScrollBar()->value();
    const double y = size.height() + 2 * Gap <= room.height() ? (room.height() - size.height()) / 2
                                                              : Gap - verticalScrollBar()->value();
    // A translucent shadow offset 3 pixels down and to the right; the page drawn over it leaves
    // only its edge showing.
    painter.fillRect(QRectF(x + 3, y + 3, size.width(), size.height()), QColor(0, 0, 0, 90));
    painter.drawImage(QPointF(x, y), image_);
}

} // namespace al3
