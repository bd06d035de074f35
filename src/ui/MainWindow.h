#pragma once

#include "transfer/TransferRun.h"

#include <QList>
#include <QMainWindow>
#include <memory>

class QAction;
class QLabel;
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

    void actTransferExecute();
    void actAddFilesExecute();
    void actRemoveFileExecute();
    void actDeleteFileExecute();
    void actDeveloperExecute();

    bool developerMode() const { return developerMode_; }
    TransferRun &run() { return *run_; }
    const TransferOutcome &lastOutcome() const { return lastOutcome_; }
    // True when the last thing the window tried (listing or transferring) failed.
    bool failed() const { return failed_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildWindow();
    // The repair and maintenance commands of the Settings and Tools menus.
    void addRepairCommands(ZipArchive &zip);
    void showFileList();
    void showSummary();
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
    QAction *actAddFiles_ = nullptr;
    QAction *actRemoveFile_ = nullptr;
    QAction *actDeleteFile_ = nullptr;
    QAction *actDeveloper_ = nullptr;
    // Enabled exactly while Developer Mode is on; the tool windows add theirs.
    QList<QAction *> developerActions_;
    std::unique_ptr<WidgetProgress> progress_;
    std::unique_ptr<TransferRun> run_;
    RepairCommands *repair_ = nullptr;
    TransferOutcome lastOutcome_;
    bool activated_ = false;
    bool developerMode_ = false;
    bool failed_ = false;
};

} // namespace al3
