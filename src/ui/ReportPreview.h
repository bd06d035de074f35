#pragma once

#include "report/ReportLayout.h"
#include "report/ReportSource.h"

#include <QAbstractScrollArea>
#include <QDateTime>
#include <QImage>
#include <functional>
#include <map>

namespace al3 {

// The report's preview: one page at a time, laid out and painted only when it
// is shown, with its rows asked for by page. The same paint routine as
// printing and the PDF draws it.
class ReportPreview : public QAbstractScrollArea {
    Q_OBJECT

public:
    enum class View { WholePage, PageWidth, Actual, Custom };
    using PageRows = std::function<QList<ReportRow>(int page)>;

    explicit ReportPreview(QWidget *parent = nullptr);

    // A new report: its layout, number of pages and where a page's rows come
    // from. Goes to the first page.
    void setReport(const ReportLayout &layout, int pageCount, const PageRows &rows, const QDateTime &printedAt);
    // The same report with a newly counted number of pages.
    void setPageCount(int pageCount);
    void clear();

    int pageCount() const { return pageCount_; }
    int currentPage() const { return page_; } // from 0
    void setCurrentPage(int page);
    View view() const { return view_; }
    void setView(View view);
    int zoomPercent() const; // the percentage the page is shown at
    void zoomBy(int percent);

signals:
    void changed();
    // Fetching a page's rows failed; the message says why.
    void failed(const QString &message);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QSizeF pageSizeAtZoom() const;
    const QList<ReportRow> &rowsOf(int page);
    void updateScrollBars();

    ReportLayout layout_;
    PageRows rows_;
    QDateTime printedAt_;
    int pageCount_ = 0;
    int page_ = 0;
    View view_ = View::WholePage;
    int customPercent_ = 100;
    std::map<int, QList<ReportRow>> cache_; // a few pages around the one shown
    QImage image_;
    int imagePage_ = -1;
    QSize imageSize_;
};

} // namespace al3
