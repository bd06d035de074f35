#pragma once

#include "report/ReportCriteria.h"
#include "report/ReportExport.h"
#include "report/ReportLayout.h"
#include "report/ReportSource.h"

#include <QDialog>
#include <QMap>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;

namespace al3 {

class Connection;
class Prompt;
class ReportPreview;
class SortOrderList;

// "Reports": the stored transactions as a report, narrowed and sorted by the
// ticked criteria, with a preview, printing and export to PDF and CSV.
class ReportsWindow : public QDialog {
    Q_OBJECT

public:
    // `reportsFolder` holds the layout file al3transactions.rtm.
    ReportsWindow(Connection &connection, const QString &reportsFolder, Prompt &prompt, QWidget *parent = nullptr);
    ~ReportsWindow() override;

    // Reads the layout, fills the criteria and shows the first report. Call
    // once before showing the window; the report runs once, after the
    // controls are filled.
    void prepare();

    // The criteria as the controls hold them.
    ReportCriteria criteria() const;
    // Runs the report now (edits otherwise wait a moment for the next key).
    void updateReport();
    bool exportPdf(const QString &path);
    bool exportCsv(const QString &path);
    void print();

    ReportPreview *preview() const { return preview_; }
    SortOrderList *sortList() const { return lstOrder_; }
    const ReportLayout &layout() const { return layout_; }
    qint64 rowCount() const { return rowCount_; }

private:
    void buildWindow();
    void connectControls();
    void checkField(ReportCriterion criterion, bool ticked);
    void scheduleUpdate();
    void flushPendingUpdate();
    void countPages();
    void reportControls(bool enable);
    void showZoom();
    void showPage();
    bool runLong(const QString &caption, const std::function<bool(const ReportProgress &)> &work);

    Connection &connection_;
    QString reportsFolder_;
    Prompt &prompt_;
    ReportLayout layout_;
    std::unique_ptr<ReportSource> source_;
    QTimer *debounce_ = nullptr;
    int generation_ = 0;
    qint64 rowCount_ = 0;
    bool controlsEnabled_ = false;

    QMap<ReportCriterion, QCheckBox *> checks_;
    QComboBox *cmbTransaction_ = nullptr;
    QComboBox *cmbCarrier_ = nullptr;
    QComboBox *cmbLine_ = nullptr;
    QComboBox *cmbAssigned_ = nullptr;
    QLineEdit *edtPolicy_ = nullptr;
    QDateEdit *dteImportedFrom_ = nullptr, *dteImportedTo_ = nullptr;
    QDateEdit *dteTransactionFrom_ = nullptr, *dteTransactionTo_ = nullptr;
    QDateEdit *dteEffectiveFrom_ = nullptr, *dteEffectiveTo_ = nullptr;
    SortOrderList *lstOrder_ = nullptr;
    ReportPreview *preview_ = nullptr;
    QToolButton *btnPrint_ = nullptr, *btnExport_ = nullptr;
    QToolButton *btnWhole_ = nullptr, *btnWidth_ = nullptr, *btnActual_ = nullptr;
    QToolButton *btnZoomIn_ = nullptr, *btnZoomOut_ = nullptr;
    QToolButton *btnFirst_ = nullptr, *btnPrior_ = nullptr, *btnNext_ = nullptr, *btnLast_ = nullptr;
    QLineEdit *edtZoom_ = nullptr, *edtPage_ = nullptr;
    QLabel *lblPages_ = nullptr;
    QLabel *lblRows_ = nullptr;
};

} // namespace al3
