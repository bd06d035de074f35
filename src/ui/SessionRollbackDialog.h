#pragma once

#include <QDialog>

class QListWidget;
class QProgressBar;
class QPushButton;
class QTableView;

namespace al3 {

class Database;
class Prompt;
class SessionListModel;
class ZipArchive;

// "Session Rollback": the import sessions, the selected session's files,
// Rollback of one session into the restore folder, and Full Restore of every
// backup archive.
class SessionRollbackDialog : public QDialog {
    Q_OBJECT

public:
    SessionRollbackDialog(Database &dbs, ZipArchive &zip, Prompt &prompt, QWidget *parent = nullptr);

    void rollbackSelected();
    void fullRestore();
    void refresh();
    int selectedSession() const;
    bool busy() const { return busy_; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void showFiles();

    Database &dbs_;
    ZipArchive &zip_;
    Prompt &prompt_;
    SessionListModel *model_ = nullptr;
    QTableView *grdSessions_ = nullptr;
    QListWidget *lstFiles_ = nullptr;
    QProgressBar *pbProgress_ = nullptr;
    QPushButton *btnRollback_ = nullptr;
    bool busy_ = false;
};

} // namespace al3
