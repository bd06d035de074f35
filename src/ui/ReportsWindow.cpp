/*
 * Builds the Reports dialog: a tool row for printing, exporting, zoom and paging, a criteria panel
 * with a sort list on the left, and a ReportPreview on the right. prepare must be called once
 * before use. It loads the layout, creates the ReportSource and fills the choice lists, and only
 * then connects the criteria controls, so filling them starts no report. From then on, each
 * criteria change restarts a 300 ms single-shot timer. updateReport reads all criteria, fetches
 * the first page at once and hands the preview a callback for the other pages. When the first page
 * is full, the real row count follows in a later event. Print and export first run any update
 * still waiting on the timer, then do their work through runLong's cancellable progress dialog.
 */
#include "ui/ReportsWindow.h"

#include "base/Error.h"
#include "base/Prompt.h"
#include "report/ReportExport.h"
#include "report/ReportLayoutError.h"
#include "store/Connection.h"
#include "ui/ReportPreview.h"
#include "ui/SortOrderList.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace al3 {

namespace {

// Delay after the last criteria change before the report is rebuilt, so typing a policy number
// runs one query instead of one per key.
constexpr int DebounceMs = 300;

QToolButton *toolButton(const QString &name, const QString &text, const QString &hint, QStyle::StandardPixmap icon,
                        QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    // SP_CustomBase here means no icon, and such buttons show only their text.
    if (icon != QStyle::SP_CustomBase) {
        b->setIcon(parent->style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    b->setAutoRaise(true);
    return b;
}

QLineEdit *numberBox(const QString &name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true); // shows the value; typing in it has no effect
    e->setMaxLength(5);
    e->setAlignment(Qt::AlignRight);
    // Wide enough for five digits and a percent sign, plus room for the frame.
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00000 %")) + 12);
    return e;
}

QDateEdit *dateBox(const QString &name, QWidget *parent)
{
    auto *d = new QDateEdit(parent);
    d->setObjectName(name);
    d->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    d->setCalendarPopup(true);
    return d;
}

} // namespace

ReportsWindow::ReportsWindow(Connection &connection, const QString &reportsFolder, Prompt &prompt, QWidget *parent)
    : QDialog(parent), connection_(connection), reportsFolder_(reportsFolder), prompt_(prompt),
      layout_(builtInReportLayout())
{
    setObjectName(QStringLiteral("frmReports"));
    setWindowTitle(QStringLiteral("Reports"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    debounce_ = new QTimer(this);
    debounce_->setSingleShot(true);
    debounce_->setInterval(DebounceMs);
    connect(debounce_, &QTimer::timeout, this, &ReportsWindow::updateReport);
    buildWindow();
    // The report controls start disabled and empty until a report with rows exists.
    reportControls(false);
}

ReportsWindow::~ReportsWindow() = default;

void ReportsWindow::buildWindow()
{
    auto *tools = new QHBoxLayout;
    tools->setSpacing(2);
    btnPrint_ = toolButton(QStringLiteral("btnPrint"), QStringLiteral("Print"), QStringLiteral("Print the report"),
                           QStyle::SP_DialogSaveButton, this);
    // Uses the theme's printer icon when there is one, and otherwise keeps the style icon set just
    // above.
    btnPrint_->setIcon(QIcon::fromTheme(QStringLiteral("document-print"), btnPrint_->icon()));
    btnExport_ = toolButton(QStringLiteral("btnExport"), QStringLiteral("Export"),
                            QStringLiteral("Save the report as a PDF file or its rows as a CSV file"),
                            QStyle::SP_DriveFDIcon, this);
    auto *exportMenu = new QMenu(btnExport_);
    // An empty path means the file dialog was cancelled.
    exportMenu->addAction(QStringLiteral("PDF File..."), this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export to PDF"), QString(),
                                                          QStringLiteral("PDF files (*.pdf)"));
        if (!path.isEmpty())
            exportPdf(path);
    });
    exportMenu->addAction(QStringLiteral("CSV File..."), this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export to CSV"), QString(),
                                                          QStringLiteral("CSV files (*.csv)"));
        if (!path.isEmpty())
            exportCsv(path);
    });
    btnExport_->setMenu(exportMenu);
    // InstantPopup opens the menu on any click, so the button has no action of its own.
    btnExport_->setPopupMode(QToolButton::InstantPopup);

    btnWhole_ = toolButton(QStringLiteral("btnWhole"), QStringLiteral("Whole Page"),
                           QStringLiteral("Whole view of report"), QStyle::SP_CustomBase, this);
    btnWidth_ = toolButton(QStringLiteral("btnWidth"), QStringLiteral("Page Width"),
                           QStringLiteral("Width view of report"), QStyle::SP_CustomBase, this);
    btnActual_ = toolButton(QStringLiteral("btnActual"), QStringLiteral("100%"),
                            QStringLiteral("100 Precent view of report"), QStyle::SP_CustomBase, this);
    // Checkable so that showZoom can mark the view in force; a Custom zoom leaves all three
    // unchecked.
    for (QToolButton *b : {btnWhole_, btnWidth_, btnActual_})
        b->setCheckable(true);
    btnZoomIn_ = toolButton(QStringLiteral("btnZoomIn"), QStringLiteral("Zoom In (+)"), QStringLiteral("Zoom in"),
                            QStyle::SP_CustomBase, this);
    edtZoom_ = numberBox(QStringLiteral("edtZoom"), this);
    btnZoomOut_ = toolButton(QStringLiteral("btnZoomOut"), QStringLiteral("Zoom Out (-)"), QStringLiteral("Zoom out"),
                             QStyle::SP_CustomBase, this);
    btnFirst_ = toolButton(QStringLiteral("btnFirst"), QString(), QStringLiteral("First page"),
                           QStyle::SP_MediaSkipBackward, this);
    btnPrior_ = toolButton(QStringLiteral("btnPrior"), QString(), QStringLiteral("Prior page"),
                           QStyle::SP_MediaSeekBackward, this);
    edtPage_ = numberBox(QStringLiteral("edtPage"), this);
    lblPages_ = new QLabel(this);
    btnNext_ = toolButton(QStringLiteral("btnNext"), QString(), QStringLiteral("Next page"),
                          QStyle::SP_MediaSeekForward, this);
    btnLast_ = toolButton(QStringLiteral("btnLast"), QString(), QStringLiteral("Last page"),
                          QStyle::SP_MediaSkipForward, this);
    for (QToolButton *b : {btnFirst_, btnPrior_, btnNext_, btnLast_})
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    lblRows_ = new QLabel(this);
    lblRows_->setObjectName(QStringLiteral("lblRows"));

    tools->addWidget(btnPrint_);
    tools->addWidget(btnExport_);
    tools->addSpacing(12);
    tools->addWidget(btnWhole_);
    tools->addWidget(btnWidth_);
    tools->addWidget(btnActual_);
    tools->addSpacing(12);
    tools->addWidget(btnZoomIn_);
    tools->addWidget(edtZoom_);
    tools->addWidget(btnZoomOut_);
    tools->addSpacing(12);
    tools->addWidget(btnFirst_);
    tools->addWidget(btnPrior_);
    tools->addWidget(new QLabel(QStringLiteral("Page"), this));
    tools->addWidget(edtPage_);
    tools->addWidget(lblPages_);
    tools->addWidget(btnNext_);
    tools->addWidget(btnLast_);
    tools->addStretch(1);

    // The criteria, each check box beside its value controls.
    auto *criteria = new QGroupBox(QStringLiteral("Report Criteria"), this);
    auto *grid = new QGridLayout(criteria);
    int row = 0;
    // These helpers share row. addCheck puts its box in column 0 of the current row, and the
    // following addCombo or addRange fills columns 1 to 4 and moves to the next row, so each check
    // must be followed by exactly one of them.
    auto addCheck = [&](ReportCriterion c, const char *name) {
        auto *box = new QCheckBox(criterionCaption(c), criteria);
        box->setObjectName(QLatin1String(name));
        checks_[c] = box;
        grid->addWidget(box, row, 0);
    };
    auto addCombo = [&](QComboBox *&combo, const char *name) {
        combo = new QComboBox(criteria);
        combo->setObjectName(QLatin1String(name));
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(18);
        grid->addWidget(combo, row, 1, 1, 4);
        ++row;
    };
    auto addRange = [&](QDateEdit *&from, QDateEdit *&to, const char *fromName, const char *toName) {
        from = dateBox(QLatin1String(fromName), criteria);
        to = dateBox(QLatin1String(toName), criteria);
        grid->addWidget(new QLabel(QStringLiteral("S:"), criteria), row, 1);
        grid->addWidget(from, row, 2);
        grid->addWidget(new QLabel(QStringLiteral("E:"), criteria), row, 3);
        grid->addWidget(to, row, 4);
        ++row;
    };
    addCheck(ReportCriterion::Transaction, "chkTransaction");
    addCombo(cmbTransaction_, "cmbTransaction");
    addCheck(ReportCriterion::Carrier, "chkCarrier");
    addCombo(cmbCarrier_, "cmbCarrier");
    addCheck(ReportCriterion::Line, "chkLine");
    addCombo(cmbLine_, "cmbLine");
    addCheck(ReportCriterion::DateImported, "chkDateImported");
    addRange(dteImportedFrom_, dteImportedTo_, "dteImportedFrom", "dteImportedTo");
    addCheck(ReportCriterion::TransactionDate, "chkTransactionDate");
    addRange(dteTransactionFrom_, dteTransactionTo_, "dteTransactionFrom", "dteTransactionTo");
    addCheck(ReportCriterion::EffectiveDate, "chkEffectiveDate");
    addRange(dteEffectiveFrom_, dteEffectiveTo_, "dteEffectiveFrom", "dteEffectiveTo");
    addCheck(ReportCriterion::Assigned, "chkAssigned");
    addCombo(cmbAssigned_, "cmbAssigned");
    cmbAssigned_->addItems({QStringLiteral("All"), QStringLiteral("Assigned"), QStringLiteral("Unassigned")});
    // Nothing is shown as chosen at first; criteria maps index -1 to AssignedChoice::None.
    cmbAssigned_->setCurrentIndex(-1);
    addCheck(ReportCriterion::PolicyNumber, "chkPolicyNumber");
    edtPolicy_ = new QLineEdit(criteria);
    edtPolicy_->setObjectName(QStringLiteral("edtPolicyNumber"));
    edtPolicy_->setMaxLength(25);
    // The policy box and the hint below it each take a whole row, which is why row is advanced
    // inline here.
    grid->addWidget(edtPolicy_, row++, 1, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("(accepts partial number)"), criteria), row++, 1, 1, 4);
    grid->setColumnStretch(4, 1);

    lstOrder_ = new SortOrderList(this);
    lstOrder_->setObjectName(QStringLiteral("lstOrder"));

    auto *side = new QVBoxLayout;
    side->addWidget(criteria);
    side->addWidget(new QLabel(QStringLiteral("Sort by:"), this));
    side->addWidget(lstOrder_, 1);
    // Under the criteria rather than at the end of the tool row, which a
    // narrow window cuts off.
    side->addWidget(lblRows_);
    auto *sideWidget = new QWidget(this);
    sideWidget->setLayout(side);
    side->setContentsMargins(0, 0, 0, 0);
    // Keeps the left panel close to its natural width, so the preview takes any extra width when
    // the window grows.
    sideWidget->setMaximumWidth(sideWidget->sizeHint().width() + 40);

    preview_ = new ReportPreview(this);
    preview_->setObjectName(QStringLiteral("preview"));

    auto *body = new QHBoxLayout;
    body->addWidget(sideWidget);
    body->addWidget(preview_, 1);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(tools);
    outer->addLayout(body, 1);

    // Tool bar: views, zoom and pages.
    connect(btnWhole_, &QToolButton::clicked, this, [this] { preview_->setView(ReportPreview::View::WholePage); });
    connect(btnWidth_, &QToolButton::clicked, this, [this] { preview_->setView(ReportPreview::View::PageWidth); });
    connect(btnActual_, &QToolButton::clicked, this, [this] { preview_->setView(ReportPreview::View::Actual); });
    // Steps of 10 percentage points from whatever is shown, which switches the preview to Custom.
    connect(btnZoomIn_, &QToolButton::clicked, this, [this] { preview_->zoomBy(10); });
    connect(btnZoomOut_, &QToolButton::clicked, this, [this] { preview_->zoomBy(-10); });
    connect(btnFirst_, &QToolButton::clicked, this, [this] { preview_->setCurrentPage(0); });
    // The preview clamps out-of-range pages, so these buttons need no bounds checks of their own.
    connect(btnPrior_, &QToolButton::clicked, this, [this] { preview_->setCurrentPage(preview_->currentPage() - 1); });
    connect(btnNext_, &QToolButton::clicked, this, [this] { preview_->setCurrentPage(preview_->currentPage() + 1); });
    connect(btnLast_, &QToolButton::clicked, this, [this] { preview_->setCurrentPage(preview_->pageCount() - 1); });
    connect(btnPrint_, &QToolButton::clicked, this, &ReportsWindow::print);
    // Every preview change refreshes the zoom box, the view buttons and the page controls.
    connect(preview_, &ReportPreview::changed, this, [this] {
        showZoom();
        showPage();
    });
    // Row fetch failures from painting arrive here queued, after the paint has finished.
    connect(preview_, &ReportPreview::failed, this, [this](const QString &message) { prompt_.error(message); });
}

void ReportsWindow::prepare()
{
    try {
        // A ReportLayoutError is shown as a warning, and the built-in layout is used in its place.
        layout_ = readReportLayout(
            QDir(QDir::fromNativeSeparators(reportsFolder_)).filePath(QStringLiteral("al3transactions.rtm")));
    } catch (const ReportLayoutError &e) {
        prompt_.warn(e.message() + QStringLiteral("\nThe report uses its built-in layout."));
        layout_ = builtInReportLayout();
    }
    // Made only after the layout is settled, since the source is built from it.
    source_ = std::make_unique<ReportSource>(connection_, layout_);
    // The controls are filled before they are watched, so filling them runs nothing.
    try {
        cmbTransaction_->addItems(source_->transactionTypes());
        cmbCarrier_->addItems(source_->carrierNames());
        cmbLine_->addItems(source_->lines());
        // Nothing chosen: a ticked list sorts without narrowing until a value is picked.
        for (QComboBox *combo : {cmbTransaction_, cmbCarrier_, cmbLine_})
            combo->setCurrentIndex(-1);
        // All six dates start at the server's current day.
        const QDate today = connection_.serverNow().date();
        for (QDateEdit *d : {dteImportedFrom_, dteImportedTo_, dteTransactionFrom_, dteTransactionTo_,
                             dteEffectiveFrom_, dteEffectiveTo_})
            d->setDate(today);
    } catch (const Error &e) {
        prompt_.error(e.message());
    }
    connectControls();
    updateReport();
}

void ReportsWindow::connectControls()
{
    for (auto it = checks_.cbegin(); it != checks_.cend(); ++it) {
        const ReportCriterion c = it.key();
        // Ticking a box only calls checkField, which changes the sort list and does not schedule
        // an update itself.
        connect(it.value(), &QCheckBox::toggled, this, [this, c](bool on) { checkField(c, on); });
    }
    for (QComboBox *combo : {cmbTransaction_, cmbCarrier_, cmbLine_, cmbAssigned_})
        connect(combo, &QComboBox::currentIndexChanged, this, &ReportsWindow::scheduleUpdate);
    for (QDateEdit *d :
         {dteImportedFrom_, dteImportedTo_, dteTransactionFrom_, dteTransactionTo_, dteEffectiveFrom_, dteEffectiveTo_})
        connect(d, &QDateEdit::dateChanged, this, &ReportsWindow::scheduleUpdate);
    connect(edtPolicy_, &QLineEdit::textEdited, this, [this](const QString &text) {
        // Policy numbers are typed upper-case, and the cursor stays where it was; setText does not
        // raise textEdited, so the handler does not call itself.
        const QString upper = text.toUpper();
        if (upper != text) {
            const int at = edtPolicy_->cursorPosition();
            edtPolicy_->setText(upper);
            edtPolicy_->setCursorPosition(at);
        }
        scheduleUpdate();
    });
    connect(lstOrder_, &SortOrderList::orderChanged, this, &ReportsWindow::scheduleUpdate);
}

void ReportsWindow::checkField(ReportCriterion criterion, bool ticked)
{
    if (ticked)
        lstOrder_->addEntry(criterion);
    else
        lstOrder_->removeEntry(criterion);
}

void ReportsWindow::scheduleUpdate()
{
    // Restarting a running timer pushes the update back, so only the last of a burst of changes
    // triggers it.
    debounce_->start();
}

void ReportsWindow::flushPendingUpdate()
{
    // Runs only when an update is waiting, so output matches the criteria on screen without
    // querying again for a report that is already current.
    if (debounce_->isActive())
        updateReport();
}

ReportCriteria ReportsWindow::criteria() const
{
    ReportCriteria c;
    for (auto it = checks_.cbegin(); it != checks_.cend(); ++it)
        if (it.value()->isChecked())
            c.ticked << it.key();
    c.transactionType = cmbTransaction_->currentText();
    c.carrier = cmbCarrier_->currentText();
    c.line = cmbLine_->currentText();
    // The combo's order is All, Assigned, Unassigned; -1, meaning nothing picked, gives None.
    static const AssignedChoice choices[] = {AssignedChoice::All, AssignedChoice::Assigned, AssignedChoice::Unassigned};
    const int assigned = cmbAssigned_->currentIndex();
    c.assigned = assigned >= 0 && assigned < 3 ? choices[assigned] : AssignedChoice::None;
    c.policyNumber = edtPolicy_->text();
    c.importedFrom = dteImportedFrom_->date();
    c.importedTo = dteImportedTo_->date();
    c.transactionFrom = dteTransactionFrom_->date();
    c.transactionTo = dteTransactionTo_->date();
    c.effectiveFrom = dteEffectiveFrom_->date();
    c.effectiveTo = dteEffectiveTo_->date();
    c.sortOrder = lstOrder_->entries();
    return c;
}

void ReportsWindow::updateReport()
{
    // Stopped first, so a direct call leaves no timer behind to run the same query again.
    debounce_->stop();
    // Does nothing until prepare has made the source.
    if (!source_)
        return;
    // Each update takes a new generation number; a page count queued by an earlier update sees a
    // different number and does nothing.
    const int generation = ++generation_;
    try {
        source_->setCriteria(criteria());
        const QList<ReportRow> first = source_->fetchRows(0, layout_.rowsOnPage(0));
        // Until the rows are counted: one page, or two when the first is full.
        const int provisional = first.size() < layout_.rowsOnPage(0) ? 1 : 2;
        rowCount_ = first.size();
        // The callback keeps a raw pointer to the source and a copy of the layout, and it serves
        // page 0 from the rows already fetched.
        ReportSource *source = source_.get();
        const ReportLayout layout = layout_;
        preview_->setReport(
            layout_, provisional,
            [source, layout, first](int page) {
                if (page == 0)
                    return first;
                return source->fetchRows(layout.firstRowOfPage(page), layout.rowsOnPage(page));
            },
            QDateTime::currentDateTime());
        // Disabled when the first page is empty.
        reportControls(!first.isEmpty());
        lblRows_->setText(first.isEmpty() ? QStringLiteral("No transactions") : QString());
        if (provisional == 2) {
            lblRows_->setText(QStringLiteral("Counting..."));
            // Counting is put off to the event loop, so the first page is shown before the count
            // query runs.
            QTimer::singleShot(0, this, [this, generation] {
                if (generation == generation_)
                    countPages();
            });
        } else if (!first.isEmpty()) {
            lblRows_->setText(QStringLiteral("%1 transaction(s)").arg(QLocale().toString(rowCount_)));
        }
    } catch (const Error &e) {
        prompt_.error(e.message());
    }
}

void ReportsWindow::countPages()
{
    try {
        rowCount_ = source_->countRows();
        // setPageCount keeps the current page within the new count, even if that count is smaller.
        preview_->setPageCount(layout_.pageCount(rowCount_));
        lblRows_->setText(QStringLiteral("%1 transaction(s)").arg(QLocale().toString(rowCount_)));
    } catch (const Error &e) {
        prompt_.error(e.message());
    }
}

void ReportsWindow::reportControls(bool enable)
{
    for (QWidget *w :
         std::initializer_list<QWidget *>{btnPrint_, btnExport_, btnWhole_, btnWidth_, btnActual_, btnZoomIn_,
                                          btnZoomOut_, edtZoom_, btnFirst_, btnPrior_, edtPage_, btnNext_, btnLast_})
        w->setEnabled(enable);
    // A rebuild that keeps rows keeps the chosen view; the first report with rows after an empty
    // one starts at Whole Page on the first page.
    if (enable && !controlsEnabled_) {
        preview_->setView(ReportPreview::View::WholePage);
        preview_->setCurrentPage(0);
    }
    // Disabled view buttons show no view as chosen.
    if (!enable)
        for (QToolButton *b : {btnWhole_, btnWidth_, btnActual_})
            b->setChecked(false);
    controlsEnabled_ = enable;
    showZoom();
    showPage();
}

void ReportsWindow::showZoom()
{
    if (!controlsEnabled_) {
        edtZoom_->clear();
        return;
    }
    const ReportPreview::View view = preview_->view();
    btnWhole_->setChecked(view == ReportPreview::View::WholePage);
    btnWidth_->setChecked(view == ReportPreview::View::PageWidth);
    btnActual_->setChecked(view == ReportPreview::View::Actual);
    edtZoom_->setText(QStringLiteral("%1 %").arg(preview_->zoomPercent()));
}

void ReportsWindow::showPage()
{
    if (!controlsEnabled_) {
        edtPage_->clear();
        lblPages_->clear();
        return;
    }
    edtPage_->setText(QString::number(preview_->currentPage() + 1));
    lblPages_->setText(QStringLiteral("of %1").arg(QLocale().toString(preview_->pageCount())));
    btnFirst_->setEnabled(preview_->currentPage() > 0);
    btnPrior_->setEnabled(preview_->currentPage() > 0);
    // Next and Last are disabled on the last page; for example, page index 2 of 3 pages gives 3 <
    // 3, which is false.
    btnNext_->setEnabled(preview_->currentPage() + 1 < preview_->pageCount());
    btnLast_->setEnabled(preview_->currentPage() + 1 < preview_->pageCount());
}

bool ReportsWindow::runLong(const QString &caption, const std::function<bool(const ReportProgress &)> &work)
{
    // The range is 0..100 because progress is shown as a percentage of the work's own done and
    // total.
    QProgressDialog progress(caption, QStringLiteral("Cancel"), 0, 100, this);
    progress.setWindowModality(Qt::WindowModal);
    // Appears only when the work takes more than half a second.
    progress.setMinimumDuration(500);
    const ReportProgress report = [&progress](qint64 done, qint64 total) {
        // A zero or negative total shows 0, and done beyond total is capped at 100. processEvents
        // keeps the dialog painted and lets Cancel be clicked; returning false tells the work that
        // Cancel was pressed.
        progress.setValue(total > 0 ? int(std::min<qint64>(100, done * 100 / total)) : 0);
        QApplication::processEvents();
        return !progress.wasCanceled();
    };
    try {
        const bool complete = work(report);
        progress.reset();
        return complete;
    } catch (const Error &e) {
        progress.reset();
        prompt_.error(e.message());
        return false;
    }
}

bool ReportsWindow::exportPdf(const QString &path)
{
    // Any waiting criteria change is applied first, so the file matches the criteria on screen.
    flushPendingUpdate();
    return runLong(QStringLiteral("Writing %1...").arg(QDir::toNativeSeparators(path)), [&](const ReportProgress &p) {
        return writeReportPdf(path, *source_, layout_, QDateTime::currentDateTime(), p);
    });
}

bool ReportsWindow::exportCsv(const QString &path)
{
    flushPendingUpdate();
    return runLong(QStringLiteral("Writing %1...").arg(QDir::toNativeSeparators(path)),
                   [&](const ReportProgress &p) { return writeReportCsv(path, *source_, layout_, p); });
}

void ReportsWindow::print()
{
    flushPendingUpdate();
    QPrinter printer(QPrinter::HighResolution);
    // The printer starts from the report's page layout, which the user can still change in the
    // dialog.
    printer.setPageLayout(layout_.pageLayout());
    printer.setDocName(layout_.title);
    QPrintDialog dialog(&printer, this);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize |
                      QAbstractPrintDialog::PrintCollateCopies);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Prints with the printer as the dialog left it, using the same ReportSource and layout that
    // the preview uses.
    runLong(QStringLiteral("Printing..."), [&](const ReportProgress &p) {
        return paintReport(printer, *source_, layout_, QDateTime::currentDateTime(), p);
    });
}

} // namespace al3
