#include "ui/MainWindow.h"

#include "base/ErrorMessage.h"

#include "base/Prompt.h"
#include "store/Database.h"
#include "transfer/DirectoryControl.h"
#include "ui/RepairCommands.h"
#include "ui/WidgetProgress.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace al3 {

namespace {

const QString DeveloperCaption = QStringLiteral(" (Developer Mode)");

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
    buildWindow();
    progress_ = std::make_unique<WidgetProgress>(pbProgress_, lblProgress_);
    run_ = std::make_unique<TransferRun>(dbs_.cntAl3(), zip, prompt_, *progress_);
    run_->setBackupPath(dbs_.settings().backupPath);
    run_->setHtmlPath(dbs_.settings().htmlPath);
    run_->setSummaryChanged([this] {
        showFileList();
        showSummary();
    });
    addRepairCommands(zip);
}

void MainWindow::addRepairCommands(ZipArchive &zip)
{
    repair_ = new RepairCommands(this, dbs_, zip, prompt_, *progress_);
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
    htmTransactions_->setOpenLinks(false);
    htmTransactions_->setOpenExternalLinks(false);

    auto *splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(files);
    splitter->addWidget(htmTransactions_);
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

    actTransfer_ = new QAction(QStringLiteral("Step 1: Transfer"), this);
    actTransfer_->setObjectName(QStringLiteral("actTransfer"));
    connect(actTransfer_, &QAction::triggered, this, &MainWindow::actTransferExecute);
    btnTransfer_ = new QPushButton(actTransfer_->text());
    btnTransfer_->setObjectName(QStringLiteral("btnTransfer"));
    btnTransfer_->setMinimumWidth(140);
    connect(btnTransfer_, &QPushButton::clicked, actTransfer_, &QAction::trigger);
    connect(actTransfer_, &QAction::changed, this, [this] { btnTransfer_->setEnabled(actTransfer_->isEnabled()); });

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lblProgress_);
    bottom->addWidget(pbProgress_, 1);
    bottom->addWidget(btnTransfer_);

    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(splitter, 1);
    layout->addLayout(bottom);
    setCentralWidget(central);

    actAddFiles_ = new QAction(QStringLiteral("Add Files"), this);
    actAddFiles_->setObjectName(QStringLiteral("actAddFiles"));
    connect(actAddFiles_, &QAction::triggered, this, &MainWindow::actAddFilesExecute);
    menuBar()->addMenu(QStringLiteral("&File"))->addAction(actAddFiles_);

    actRemoveFile_ = new QAction(QStringLiteral("Remove File from List"), this);
    actRemoveFile_->setObjectName(QStringLiteral("actRemoveFile"));
    connect(actRemoveFile_, &QAction::triggered, this, &MainWindow::actRemoveFileExecute);
    actDeleteFile_ = new QAction(QStringLiteral("Delete File"), this);
    actDeleteFile_->setObjectName(QStringLiteral("actDeleteFile"));
    connect(actDeleteFile_, &QAction::triggered, this, &MainWindow::actDeleteFileExecute);
    auto *separator = new QAction(this);
    separator->setSeparator(true);
    grdFiles_->setContextMenuPolicy(Qt::ActionsContextMenu);
    grdFiles_->addActions({actRemoveFile_, separator, actDeleteFile_});

    actDeveloper_ = new QAction(QStringLiteral("Developer Mode"), this);
    actDeveloper_->setObjectName(QStringLiteral("actDeveloper"));
    actDeveloper_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    actDeveloper_->setShortcutContext(Qt::WindowShortcut);
    connect(actDeveloper_, &QAction::triggered, this, &MainWindow::actDeveloperExecute);
    addAction(actDeveloper_); // a shortcut only, on no menu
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
    htmTransactions_->setSearchPaths({dbs_.settings().htmlPath});
    showSummary();
    initializeFileListFromPaths();
    if (dbs_.currentUserId == 0) {
        if (!failed_)
            actTransferExecute();
        close();
    }
}

void MainWindow::initializeFileListFromPaths()
{
    run_->setUserId(dbs_.currentUserId);
    try {
        failed_ = false;
        run_->initializeFileListFromPaths();
    } catch (const std::exception &e) {
        failed_ = true;
        prompt_.error(errorMessage(e));
    }
    showFileList();
}

void MainWindow::addFiles(const QStringList &paths)
{
    if (!paths.isEmpty()) {
        progress_->setLabel(QStringLiteral("building file list..."));
        progress_->setRange(0, static_cast<int>(paths.size()) - 1);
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

void MainWindow::actAddFilesExecute()
{
    addFiles(QFileDialog::getOpenFileNames(this, QStringLiteral("Add Files")));
}

void MainWindow::actRemoveFileExecute()
{
    if (run_->files().isEmpty())
        return;
    run_->removeFile(selectedRow());
    showFileList();
}

void MainWindow::actDeleteFileExecute()
{
    if (!prompt_.confirm(QStringLiteral("Are you sure you want to delete this file?")))
        return;
    if (run_->files().isEmpty())
        return;
    const int row = selectedRow();
    const QString path = run_->files().at(row).path;
    if (!run_->deleteFile(row))
        prompt_.warn(QStringLiteral("The file \"%1\" could not be deleted.").arg(QDir::toNativeSeparators(path)));
    showFileList();
}

void MainWindow::actDeveloperExecute()
{
    developerMode_ = !developerMode_;
    for (QAction *action : std::as_const(developerActions_))
        action->setEnabled(developerMode_);
    QString caption = windowTitle();
    caption.remove(DeveloperCaption);
    if (developerMode_)
        caption += DeveloperCaption;
    setWindowTitle(caption);
}

void MainWindow::actTransferExecute()
{
    setRunning(true);
    run_->setUserId(dbs_.currentUserId);
    lastOutcome_ = run_->transfer();
    failed_ = lastOutcome_.failed();
    progress_->setRange(0, 1); // an empty bar, whatever range the run left
    progress_->setLabel(QString());
    setRunning(false);
    showFileList();
    showSummary();
}

void MainWindow::setRunning(bool running)
{
    actTransfer_->setEnabled(!running);
    actAddFiles_->setEnabled(!running); // the list must not change under the run
    grdFiles_->setEnabled(!running);
}

void MainWindow::showFileList()
{
    const QList<TransferFile> &files = run_->files();
    grdFiles_->setRowCount(static_cast<int>(files.size()));
    for (int i = 0; i < files.size(); ++i)
        grdFiles_->setItem(i, 0, new QTableWidgetItem(QDir::toNativeSeparators(files.at(i).path)));
    if (!files.isEmpty())
        grdFiles_->setCurrentCell(0, 0);
}

void MainWindow::showSummary()
{
    try {
        htmTransactions_->setHtml(run_->summaryPage());
    } catch (const std::exception &e) {
        htmTransactions_->setPlainText(errorMessage(e));
    }
    htmTransactions_->verticalScrollBar()->setValue(htmTransactions_->verticalScrollBar()->maximum());
}

int MainWindow::selectedRow() const
{
    const int row = grdFiles_->currentRow();
    return row >= 0 ? row : 0;
}

} // namespace al3
