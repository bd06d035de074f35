#pragma once

#include "transfer/TransferRun.h"

#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTextBrowser;

namespace al3 {

class Prompt;
class Database;
class RepairCommands;
class ZipArchive;
class WidgetProgress;

// The main window: the list of waiting download files, "Step 1: Transfer"
// with its summary page, and the commands around them. The transfer itself
// is TransferRun's; the window shows its list, progress and page.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    MainWindow(Database &dbs, ZipArchive &zip, Prompt &prompt, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The first activation: the empty summary page, the file list and, for
    // the unattended start (user 0), the transfer and the closing of the
    // window. Runs once; later calls do nothing.
    void formActivate();

    void initializeFileListFromPaths();
    // Adds chosen files by hand (path_id -1); what Add Files does after its dialog.
    void addFiles(const QStringList &paths);
    // The folder Add Files opens in: the first download path of the list.
    QString addFilesFolder() const;

    void actTransferExecute();
    void actAssignExecute();
    void actAddFilesExecute();
    // File > Refresh: lists the download paths again; files added by hand stay.
    void actRefreshExecute();
    void actRemoveFileExecute();
    void actDeleteFileExecute();
    void actDeveloperExecute();
    void actReportsExecute();

    bool transferring() const { return transferring_; }

    bool developerMode() const { return developerMode_; }
    TransferRun &run() { return *run_; }
    const TransferOutcome &lastOutcome() const { return lastOutcome_; }
    // True when the last thing the window tried (listing or transferring) failed.
    bool failed() const { return failed_; }

protected:
    void showEvent(QShowEvent *event) override;
    // During Step 1 the window stays open until the file in hand is done;
    // then the run stops and the window closes.
    void closeEvent(QCloseEvent *event) override;

private:
    void buildWindow();
    // The menu bar; each menu is built by a function of its own, called here
    // in menu-bar order.
    void buildMenus();
    void buildFileMenu();
    // An action named for tests and style sheets that runs one of the window's commands.
    QAction *newAction(const QString &text, const char *objectName, void (MainWindow::*command)());
    // The repair and maintenance commands of the Settings and Tools menus.
    void addRepairCommands(ZipArchive &zip);
    // The Settings menu; its commands are Developer Mode ones (MainWindowSettingsMenu.cpp).
    void buildSettingsMenu();
    void showFileList();
    // Takes the files the run is done with off the grid.
    void dropFinishedFiles();
    // Shows the page during a run, at a pace that keeps its cost in bounds.
    void showSummaryWhenDue();
    // Shows the page; scrollTo: "" follows the newest row, "top" the page's
    // start, anything else that anchor.
    void showSummary(const QString &scrollTo = QString());
    void selectRow(int row);
    void setRunning(bool running);
    int selectedRow() const;

    Database &dbs_;
    Prompt &prompt_;
    QTableWidget *grdFiles_ = nullptr;
    QTextBrowser *htmTransactions_ = nullptr;
    QProgressBar *pbProgress_ = nullptr;
    QLabel *lblProgress_ = nullptr;
    QPushButton *btnTransfer_ = nullptr;
    QAction *actTransfer_ = nullptr;
    QAction *actAssign_ = nullptr;
    QPushButton *btnAssign_ = nullptr;
    QAction *actAddFiles_ = nullptr;
    QAction *actRefresh_ = nullptr;
    QAction *actExit_ = nullptr;
    QAction *actRemoveFile_ = nullptr;
    QAction *actDeleteFile_ = nullptr;
    QAction *actDeveloper_ = nullptr;
    QAction *actReports_ = nullptr;
    // Enabled exactly while Developer Mode is on; the tool windows add theirs.
    QList<QAction *> developerActions_;
    std::unique_ptr<WidgetProgress> progress_;
    std::unique_ptr<TransferRun> run_;
    RepairCommands *repair_ = nullptr;
    TransferOutcome lastOutcome_;
    bool activated_ = false;
    bool developerMode_ = false;
    bool failed_ = false;
    bool transferring_ = false;
    bool closeAfterRun_ = false;
    int runs_ = 0;            // runs that wrote a session, in this window
    QElapsedTimer pageClock_; // since the page was last shown during a run
    qint64 pageInterval_ = 0; // how long until it is shown again
};

} // namespace al3
