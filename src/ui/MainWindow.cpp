/*
 * The main window: a grid of files waiting for transfer above an HTML summary page, then a
 * progress label and bar and Step 1 and Step 2 buttons that follow their actions, plus File,
 * Output and repair menus. The file list and the summary page belong to the TransferRun in run_.
 * showFileList rebuilds the grid from run_->files(). During a transfer the run's summary callback
 * trims finished rows and shows the page again at a limited rate. setRunning disables whatever
 * would touch the list or the run's connection while transferring_ is set, and closeEvent delays
 * closing until the run stops. On first show formActivate loads the list; with a current user id
 * of 0 it transfers once, unless loading failed, and closes.
 */
#include "ui/MainWindow.h"

#include "ui/AssignWindow.h"

#include "base/Error.h"
#include "base/ErrorMessage.h"

#include "base/Prompt.h"
#include "store/Database.h"
#include "transfer/DirectoryControl.h"
#include "ui/RepairCommands.h"
#include "ui/ReportsWindow.h"
#include "ui/WidgetProgress.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace al3 {

namespace {

// The suffix is added to and removed from the title by its exact text, so it must not also occur
// elsewhere in the caption.
const QString DeveloperCaption = QStringLiteral(" (Developer Mode)");

// One line on what the last press of Step 1 did, for the status bar.
QString outcomeText(const TransferOutcome &o)
{
    // The checks run in order: nothing waiting, no session, then the counts. Only the first
    // matching tail clause is added. Example: session 12, 3 of 4 files, 40 transactions, 1
    // vanished, 5 auto-assigned and 2 unassigned give "Session 12: 3 of 4 file(s) transferred, 40
    // transaction(s), 1 file(s) vanished; 5 assigned automatically, 2 unassigned."
    if (o.nothingWaiting)
        return QStringLiteral("No download files are waiting.");
    if (o.sessionId <= 0)
        return QStringLiteral("The transfer could not start.");
    QString text = QStringLiteral("Session %1: %2 of %3 file(s) transferred, %4 transaction(s)")
                       .arg(o.sessionId)
                       .arg(o.filesTransferred)
                       .arg(o.filesListed)
                       .arg(o.transactions);
    if (!o.vanished.isEmpty())
        text += QStringLiteral(", %1 file(s) vanished").arg(o.vanished.size());
    if (!o.failedFile.isEmpty())
        text += QStringLiteral("; stopped at %1, which was not imported").arg(QFileInfo(o.failedFile).fileName());
    else if (o.stopped)
        text += QStringLiteral("; stopped when the window was closed");
    else if (o.unassigned >= 0)
        text += QStringLiteral("; %1 assigned automatically, %2 unassigned").arg(o.autoAssigned).arg(o.unassigned);
    else if (o.failed())
        text += QStringLiteral("; the automatic assignment failed");
    return text + QLatin1Char('.');
}

// The grid style of the data module: white and grey rows, Calibri at 12 pixels.
const char *const GridStyle = "QTableWidget { font-family: Calibri; font-size: 12px; background: white;"
                              " alternate-background-color: rgb(247, 247, 247);"
                              " selection-background-color: rgb(219, 219, 219); selection-color: blue; }";

} // namespace

MainWindow::MainWindow(Database &dbs, ZipArchive &zip, Prompt &prompt, QWidget *parent)
    : QMainWindow(parent), dbs_(dbs), prompt_(prompt)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("AL3 Import Utility"));
    // buildWindow must come first: WidgetProgress wraps pbProgress_ and lblProgress_, and the run
    // and the repair commands both take progress_.
    buildWindow();
    progress_ = std::make_unique<WidgetProgress>(pbProgress_, lblProgress_);
    run_ = std::make_unique<TransferRun>(dbs_.cntAl3(), zip, prompt_, *progress_);
    run_->setBackupPath(dbs_.settings().backupPath);
    run_->setHtmlPath(dbs_.settings().htmlPath);
    // Called by the run whenever its summary changes: the grid sheds finished files, then the page
    // is shown again if due.
    run_->setSummaryChanged([this] {
        dropFinishedFiles();
        showSummaryWhenDue();
    });
    addRepairCommands(zip);
}

void MainWindow::addRepairCommands(ZipArchive &zip)
{
    repair_ = new RepairCommands(this, dbs_, zip, prompt_, *progress_);
    // The actions returned by addMenus become developer actions, which actDeveloperExecute and
    // setRunning enable only in developer mode.
    developerActions_ += repair_->addMenus(menuBar());
}

MainWindow::~MainWindow() = default;

void MainWindow::buildWindow()
{
    resize(760, 560);

    grdFiles_ = new QTableWidget(0, 1);
    grdFiles_->setObjectName(QStringLiteral("grdFiles"));
    grdFiles_->horizontalHeader()->hide();
    grdFiles_->horizontalHeader()->setStretchLastSection(true);
    grdFiles_->verticalHeader()->hide();
    grdFiles_->verticalHeader()->setDefaultSectionSize(20);
    grdFiles_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdFiles_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdFiles_->setSelectionMode(QAbstractItemView::SingleSelection);
    grdFiles_->setAlternatingRowColors(true);
    grdFiles_->setShowGrid(false);
    grdFiles_->setStyleSheet(QString::fromLatin1(GridStyle));

    auto *files = new QGroupBox(QStringLiteral("Unassigned Files"));
    auto *filesLayout = new QVBoxLayout(files);
    filesLayout->addWidget(grdFiles_);

    htmTransactions_ = new QTextBrowser;
    htmTransactions_->setObjectName(QStringLiteral("htmTransactions"));
    // With links not followed, clicking one inside the summary page does not replace the page.
    htmTransactions_->setOpenLinks(false);
    htmTransactions_->setOpenExternalLinks(false);

    auto *splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(files);
    splitter->addWidget(htmTransactions_);
    // The summary page gets twice the stretch of the file list when the splitter grows.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 2);

    lblProgress_ = new QLabel;
    lblProgress_->setObjectName(QStringLiteral("lblProgress"));
    lblProgress_->setMinimumWidth(140);
    pbProgress_ = new QProgressBar;
    pbProgress_->setObjectName(QStringLiteral("pbProgress"));
    pbProgress_->setRange(0, 100);
    pbProgress_->setValue(0);
    pbProgress_->setTextVisible(false);

    actTransfer_ = newAction(QStringLiteral("Step &1: Transfer"), "actTransfer", &MainWindow::actTransferExecute);
    btnTransfer_ = new QPushButton(actTransfer_->text());
    btnTransfer_->setObjectName(QStringLiteral("btnTransfer"));
    btnTransfer_->setMinimumWidth(140);
    // The button triggers the action, and the action's changed signal copies its enabled state to
    // the button, so code enables only the action.
    connect(btnTransfer_, &QPushButton::clicked, actTransfer_, &QAction::trigger);
    connect(actTransfer_, &QAction::changed, this, [this] { btnTransfer_->setEnabled(actTransfer_->isEnabled()); });

    actAssign_ = new QAction(QStringLiteral("Step 2: Assign"), this);
    actAssign_->setObjectName(QStringLiteral("actAssign"));
    connect(actAssign_, &QAction::triggered, this, &MainWindow::actAssignExecute);
    btnAssign_ = new QPushButton(actAssign_->text());
    btnAssign_->setObjectName(QStringLiteral("btnAssign"));
    btnAssign_->setMinimumWidth(140);
    connect(btnAssign_, &QPushButton::clicked, actAssign_, &QAction::trigger);
    connect(actAssign_, &QAction::changed, this, [this] { btnAssign_->setEnabled(actAssign_->isEnabled()); });

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lblProgress_);
    bottom->addWidget(pbProgress_, 1);
    bottom->addWidget(btnTransfer_);
    bottom->addWidget(btnAssign_);

    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(splitter, 1);
    layout->addLayout(bottom);
    setCentralWidget(central);

    buildMenus();

    actRemoveFile_ =
        newAction(QStringLiteral("Remove File from List"), "actRemoveFile", &MainWindow::actRemoveFileExecute);
    actDeleteFile_ = newAction(QStringLiteral("Delete File"), "actDeleteFile", &MainWindow::actDeleteFileExecute);
    auto *separator = new QAction(this);
    separator->setSeparator(true);
    // The grid's right-click menu is built from the actions added to it below, in order.
    grdFiles_->setContextMenuPolicy(Qt::ActionsContextMenu);
    grdFiles_->addActions({actRemoveFile_, separator, actDeleteFile_});

    actDeveloper_ = newAction(QStringLiteral("Developer Mode"), "actDeveloper", &MainWindow::actDeveloperExecute);
    actDeveloper_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    actDeveloper_->setShortcutContext(Qt::WindowShortcut);
    // Added to the window so that Ctrl+Shift+D works in the whole window without any menu entry.
    addAction(actDeveloper_); // a shortcut only, on no menu
}

void MainWindow::actReportsExecute()
{
    try {
        // The reports window runs modally and is destroyed on return. Only Error is caught here.
        ReportsWindow window(dbs_.cntAl3(), dbs_.settings().reportsPath, prompt_, this);
        window.setWindowState(Qt::WindowMaximized);
        window.prepare();
        window.exec();
    } catch (const Error &e) {
        prompt_.error(e.message());
    }
}

QAction *MainWindow::newAction(const QString &text, const char *objectName, void (MainWindow::*command)())
{
    auto *action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(objectName));
    // The member function pointer is connected to triggered, so each action calls its command with
    // no arguments.
    connect(action, &QAction::triggered, this, command);
    return action;
}

void MainWindow::buildMenus()
{
    buildFileMenu();
    buildSettingsMenu();

    // Menus appear in the order they are added: File, then the settings menus, then Output.
    QMenu *output = menuBar()->addMenu(QStringLiteral("&Output"));
    output->setObjectName(QStringLiteral("mnuOutput"));
    actReports_ = newAction(QStringLiteral("Reports"), "actReports", &MainWindow::actReportsExecute);
    output->addAction(actReports_);
}

void MainWindow::buildFileMenu()
{
    QMenu *menu = menuBar()->addMenu(QStringLiteral("&File"));
    menu->setObjectName(QStringLiteral("mnuFile"));
    actAddFiles_ = newAction(QStringLiteral("&Add Files"), "actAddFiles", &MainWindow::actAddFilesExecute);
    actRefresh_ = newAction(QStringLiteral("&Refresh"), "actRefresh", &MainWindow::actRefreshExecute);
    actRefresh_->setShortcut(QKeySequence(Qt::Key_F5));
    actExit_ = new QAction(QStringLiteral("E&xit"), this);
    actExit_->setObjectName(QStringLiteral("actExit"));
    connect(actExit_, &QAction::triggered, this, &QWidget::close);
    menu->addAction(actAddFiles_);
    menu->addAction(actRefresh_);
    menu->addSeparator();
    menu->addAction(actExit_);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!activated_)
        QTimer::singleShot(0, this, &MainWindow::formActivate);
}

void MainWindow::formActivate()
{
    if (activated_)
        return;
    activated_ = true;
    // Lets relative image and link references in the summary page resolve against the HTML folder.
    htmTransactions_->setSearchPaths({dbs_.settings().htmlPath});
    showSummary();
    initializeFileListFromPaths();
    // With user id 0 the window transfers once, only if loading the list did not fail, and then
    // closes in either case.
    if (dbs_.currentUserId == 0) {
        actAssign_->setEnabled(false); // the unattended run assigns nothing
        if (!failed_)
            actTransferExecute();
        close();
    }
}

void MainWindow::initializeFileListFromPaths()
{
    run_->setUserId(dbs_.currentUserId);
    try {
        // failed_ is reset before each load and set on an exception; the grid is shown again
        // either way.
        failed_ = false;
        run_->initializeFileListFromPaths();
    } catch (const std::exception &e) {
        failed_ = true;
        prompt_.error(errorMessage(e));
    }
    showFileList();
}

void MainWindow::actRefreshExecute()
{
    if (transferring_)
        return;
    // Files added by hand carry pathId -1. They are remembered here and added back after the
    // reload only if they still exist on disk.
    QList<TransferFile> byHand;
    for (const TransferFile &file : run_->files())
        if (file.pathId == -1)
            byHand << file;
    initializeFileListFromPaths();
    for (const TransferFile &file : std::as_const(byHand))
        if (QFileInfo::exists(file.path))
            run_->addFile(file.path, -1);
    showFileList();
    statusBar()->showMessage(run_->files().isEmpty()
                                 ? QStringLiteral("No download files are waiting.")
                                 : QStringLiteral("%1 download file(s) waiting.").arg(run_->files().size()));
}

void MainWindow::addFiles(const QStringList &paths)
{
    if (!paths.isEmpty()) {
        progress_->setLabel(QStringLiteral("building file list..."));
        // One step per path: 3 paths give the range 0 to 2, and a single path gives 0 to 0.
        progress_->setRange(0, static_cast<int>(paths.size()) - 1);
        // Painting and input on the grid are held off while files are added, then the grid is
        // rebuilt once.
        grdFiles_->setUpdatesEnabled(false);
        grdFiles_->setEnabled(false);
        for (const QString &path : paths) {
            run_->addFile(QDir::fromNativeSeparators(path), -1);
            progress_->step();
        }
        progress_->setLabel(QString());
        progress_->setPosition(0);
        grdFiles_->setEnabled(true);
        grdFiles_->setUpdatesEnabled(true);
    }
    showFileList();
}

QString MainWindow::addFilesFolder() const
{
    for (const QString &listed : run_->listedPaths()) {
        QFileInfo path(QDir::fromNativeSeparators(listed));
        if (path.fileName().contains(QLatin1Char('*')) || path.fileName().contains(QLatin1Char('?')))
            path = QFileInfo(path.path());
        if (path.isDir())
            return path.filePath();
    }
    return dbs_.settings().downloadPath;
}

void MainWindow::actAddFilesExecute()
{
    // A cancelled file dialog gives an empty list, so addFiles only shows the list again.
    addFiles(QFileDialog::getOpenFileNames(this, QStringLiteral("Add Files"), addFilesFolder()));
}

void MainWindow::actRemoveFileExecute()
{
    if (run_->files().isEmpty())
        return;
    // selectedRow gives 0 when no row is current. selectRow then clamps the same index to the
    // shortened grid.
    const int row = selectedRow();
    run_->removeFile(row);
    showFileList();
    selectRow(row);
}

void MainWindow::actDeleteFileExecute()
{
    if (run_->files().isEmpty())
        return;
    const int row = selectedRow();
    // The path is copied before the delete, for the prompt and for a possible warning afterwards.
    const QString path = run_->files().at(row).path;
    if (!prompt_.confirm(QStringLiteral("Are you sure you want to delete this file?\n\n") +
                         QDir::toNativeSeparators(path)))
        return;
    if (!run_->deleteFile(row))
        prompt_.warn(QStringLiteral("The file \"%1\" could not be deleted.").arg(QDir::toNativeSeparators(path)));
    showFileList();
    selectRow(row);
}

void MainWindow::actDeveloperExecute()
{
    developerMode_ = !developerMode_;
    for (QAction *action : std::as_const(developerActions_))
        action->setEnabled(developerMode_ && !transferring_);
    QString caption = windowTitle();
    // Removing the suffix before adding it stops repeated toggles from stacking it.
    caption.remove(DeveloperCaption);
    if (developerMode_)
        caption += DeveloperCaption;
    setWindowTitle(caption);
}

void MainWindow::actTransferExecute()
{
    // Guards against a second start while a run is under way.
    if (transferring_)
        return;
    setRunning(true);
    statusBar()->clearMessage();
    run_->setUserId(dbs_.currentUserId);
    // The row count before the run shows whether this run added anything to the summary.
    const int rowsBefore = static_cast<int>(run_->summaryRows().size());
    // An invalid clock makes the first summary callback of this run show the page at once.
    pageClock_.invalidate();
    // While the run is going, the summary callback and closeEvent can still fire, with
    // transferring_ set.
    lastOutcome_ = run_->transfer();
    failed_ = lastOutcome_.failed();
    if (failed_)
        prompt_.error(lastOutcome_.error);
    progress_->setRange(0, 1); // an empty bar, whatever range the run left
    progress_->setLabel(QString());
    setRunning(false);
    showFileList();
    if (run_->summaryRows().size() > rowsBefore && lastOutcome_.sessionId > 0) {
        // The run as a whole: the first run with the page's own headings, a
        // later one from its heading row.
        showSummary(++runs_ == 1 ? QStringLiteral("top") : TransferRun::runAnchor(lastOutcome_.sessionId));
    }
    statusBar()->showMessage(outcomeText(lastOutcome_));
    // closeAfterRun_ comes from closeEvent. The close is queued so that this method returns first,
    // and by then transferring_ is false, so closeEvent lets the window close.
    if (closeAfterRun_)
        QTimer::singleShot(0, this, &QWidget::close);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!transferring_) {
        QMainWindow::closeEvent(event);
        return;
    }
    // The close is refused for now; the run is asked to stop, and actTransferExecute closes the
    // window once it returns.
    event->ignore();
    closeAfterRun_ = true;
    run_->requestStop();
    statusBar()->showMessage(QStringLiteral("Please wait: the transfer stops after the file in hand, then the "
                                            "window closes."));
}

void MainWindow::actAssignExecute()
{
    // Step 2 gets the run's connection, the HTML folder and the current user id.
    AssignWindow::execute(dbs_.cntAl3(), dbs_.settings().htmlPath, dbs_.currentUserId, prompt_, this);
}

void MainWindow::setRunning(bool running)
{
    transferring_ = running;
    actTransfer_->setEnabled(!running);
    actAssign_->setEnabled(!running && dbs_.currentUserId != 0); // Step 2 waits for Step 1 to end
    actAddFiles_->setEnabled(!running);                          // the list must not change under the run
    actRefresh_->setEnabled(!running);
    grdFiles_->setEnabled(!running);
    // The repair commands and the settings windows use the run's connection:
    // they wait for Step 1 to end as Step 2 does.
    for (QAction *action : repair_->actions())
        action->setEnabled(!running && (developerMode_ || !developerActions_.contains(action)));
    // This loop runs after the repair loop, so for developer actions its rule is the one that
    // stands.
    for (QAction *action : std::as_const(developerActions_))
        action->setEnabled(!running && developerMode_);
}

void MainWindow::showFileList()
{
    const QList<TransferFile> &files = run_->files();
    // The grid is rebuilt whole, and row 0 becomes current. Callers that need another row call
    // selectRow afterwards.
    grdFiles_->setRowCount(static_cast<int>(files.size()));
    for (int i = 0; i < files.size(); ++i)
        grdFiles_->setItem(i, 0, new QTableWidgetItem(QDir::toNativeSeparators(files.at(i).path)));
    if (!files.isEmpty())
        grdFiles_->setCurrentCell(0, 0);
}

void MainWindow::dropFinishedFiles()
{
    // During a run files only leave the list: the grid's rows are the list's
    // and those of the files done since, which go.
    const QList<TransferFile> &files = run_->files();
    int row = 0;
    // Grid rows that match the list in order are kept, and any others are removed. Example: grid
    // A, B, C, D and list B, D: A goes, B stays, C goes, D stays, and the loop stops at two rows.
    while (grdFiles_->rowCount() > files.size() && row < grdFiles_->rowCount()) {
        const QTableWidgetItem *item = grdFiles_->item(row, 0);
        if (row < files.size() && item && item->text() == QDir::toNativeSeparators(files.at(row).path))
            ++row;
        else
            grdFiles_->removeRow(row);
    }
    // If the walk still leaves a different row count, the grid is rebuilt from the list.
    if (grdFiles_->rowCount() != files.size())
        showFileList();
}

void MainWindow::showSummaryWhenDue()
{
    // Laying out the page costs more with every row it holds, so during a run
    // it is shown again only once four times as long as the last showing took
    // has passed: the page never takes more than a fifth of the run's time,
    // however many files there are. The run's end shows it in full.
    if (pageClock_.isValid() && pageClock_.elapsed() < pageInterval_)
        return;
    QElapsedTimer cost;
    cost.start();
    showSummary();
    // Example: a showing that took 50 ms means the next one comes no sooner than 200 ms later.
    pageInterval_ = 4 * cost.elapsed();
    pageClock_.start();
}

void MainWindow::selectRow(int row)
{
    if (grdFiles_->rowCount() > 0)
        grdFiles_->setCurrentCell(qBound(0, row, grdFiles_->rowCount() - 1), 0);
}

void MainWindow::showSummary(const QString &scrollTo)
{
    try {
        htmTransactions_->setHtml(run_->summaryPage());
    } catch (const std::exception &e) {
        // If building the page throws, its error text takes the page's place.
        htmTransactions_->setPlainText(errorMessage(e));
    }
    QScrollBar *bar = htmTransactions_->verticalScrollBar();
    // An empty anchor scrolls to the bottom, "top" scrolls to the start, and any other value is
    // treated as an anchor name in the page.
    if (scrollTo.isEmpty())
        bar->setValue(bar->maximum());
    else if (scrollTo == QLatin1String("top"))
        bar->setValue(0);
    else
        htmTransactions_->scrollToAnchor(scrollTo);
}

int MainWindow::selectedRow() const
{
    const int row = grdFiles_->currentRow();
    // No current row counts as row 0. Callers check that the list is not empty before using this.
    return row >= 0 ? row : 0;
}

} // namespace al3
