/*
 * Shows the import sessions in a grid beside the file list of the current one, and offers two
 * SessionRollback operations: rolling back the selected session and a full restore from the
 * archives. refresh reloads the model and keeps the previously selected session current when it
 * still exists. showFiles fills the file list from the model's Qt::UserRole value and enables
 * Rollback only with a current row and no work running. Both operations hold busy_ through a
 * BusyScope, and busy_ also blocks a close and a second start.
 */
#include "ui/SessionRollbackDialog.h"

#include "base/ErrorMessage.h"
#include "base/Prompt.h"
#include "store/Database.h"
#include "transfer/SessionRollback.h"
#include "ui/BusyScope.h"
#include "ui/SessionListModel.h"
#include "ui/WidgetProgress.h"

#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace al3 {

SessionRollbackDialog::SessionRollbackDialog(Database &dbs, ZipArchive &zip, Prompt &prompt, QWidget *parent)
    : QDialog(parent), dbs_(dbs), zip_(zip), prompt_(prompt)
{
    setWindowTitle(QStringLiteral("Session Rollback"));
    setObjectName(QStringLiteral("frmSessionRollback"));

    model_ = new SessionListModel(dbs_.cntAl3(), this);
    grdSessions_ = new QTableView;
    grdSessions_->setObjectName(QStringLiteral("grdSessions"));
    grdSessions_->setModel(model_);
    grdSessions_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdSessions_->setSelectionMode(QAbstractItemView::SingleSelection);
    grdSessions_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSessions_->verticalHeader()->hide();
    grdSessions_->verticalHeader()->setDefaultSectionSize(20);
    grdSessions_->horizontalHeader()->setStretchLastSection(true);
    auto *sessions = new QGroupBox(QStringLiteral("Session List "));
    (new QVBoxLayout(sessions))->addWidget(grdSessions_);

    lstFiles_ = new QListWidget;
    lstFiles_->setObjectName(QStringLiteral("lstFiles"));
    auto *files = new QGroupBox(QStringLiteral("Files of the Session"));
    (new QVBoxLayout(files))->addWidget(lstFiles_);

    auto *lists = new QHBoxLayout;
    lists->addWidget(sessions, 2);
    lists->addWidget(files, 3);

    pbProgress_ = new QProgressBar;
    pbProgress_->setObjectName(QStringLiteral("pbProgress"));
    pbProgress_->setTextVisible(false);
    pbProgress_->setValue(0);
    auto *btnFull = new QPushButton(QStringLiteral("Full Restore"));
    btnFull->setObjectName(QStringLiteral("btnFullRestore"));
    btnRollback_ = new QPushButton(QStringLiteral("Rollback"));
    btnRollback_->setObjectName(QStringLiteral("btnRollback"));
    auto *btnClose = new QPushButton(QStringLiteral("Close"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnFull, &QPushButton::clicked, this, &SessionRollbackDialog::fullRestore);
    connect(btnRollback_, &QPushButton::clicked, this, &SessionRollbackDialog::rollbackSelected);
    connect(btnClose, &QPushButton::clicked, this, &SessionRollbackDialog::reject);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(pbProgress_, 1);
    bottom->addWidget(btnFull);
    bottom->addWidget(btnRollback_);
    bottom->addWidget(btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(bottom);
    resize(620, 380);

    // The grid is filled during construction, so the dialog opens with the newest session already
    // selected.
    refresh();
}

void SessionRollbackDialog::refresh()
{
    // The current session id is read before reload, because setQuery resets the model and the
    // grid's current index is lost with it.
    const int before = selectedSession();
    model_->reload();
    grdSessions_->setColumnHidden(2, true); // the file list, shown beside the grid
    // Qt::UniqueConnection lets refresh run any number of times without stacking duplicate
    // connections to showFiles.
    connect(grdSessions_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &SessionRollbackDialog::showFiles, Qt::UniqueConnection);
    // Falls back to row 0, the newest session, when nothing was selected or the old id is gone.
    // With before = 17 and ids 20, 19, 17, the loop settles on row 2.
    int row = 0;
    for (int r = 0; r < model_->rowCount() && before != -1; ++r) {
        if (model_->sessionId(r) == before)
            row = r;
    }
    if (model_->rowCount() > 0)
        grdSessions_->selectRow(row);
    // Also called directly, so an empty grid still clears the file list and disables Rollback even
    // though no row change is signalled.
    showFiles();
}

int SessionRollbackDialog::selectedSession() const
{
    const QModelIndex current = grdSessions_->currentIndex();
    return current.isValid() ? model_->sessionId(current.row()) : -1;
}

void SessionRollbackDialog::showFiles()
{
    lstFiles_->clear();
    const QModelIndex current = grdSessions_->currentIndex();
    // The row's column-2 value is turned into list entries by SessionRollback::fileList.
    if (current.isValid())
        lstFiles_->addItems(SessionRollback::fileList(model_->data(current, Qt::UserRole).toString()));
    btnRollback_->setEnabled(current.isValid() && !busy_);
}

void SessionRollbackDialog::rollbackSelected()
{
    const int session = selectedSession();
    // Nothing happens without a current session or while another operation runs.
    if (session == -1 || busy_)
        return;
    try {
        const BusyScope scope(busy_, this);
        // Each rollback builds a fresh SessionRollback from the backup and restore paths read from
        // settings at that moment.
        SessionRollback rollback(dbs_.cntAl3(), zip_, dbs_.settings().backupPath, dbs_.settings().restorePath);
        const RollbackOutcome out = rollback.rollback(session);
        // The grid is reloaded before any message, here and in the catch below, so the list
        // already shows the session's new state when the prompt appears.
        refresh();
        if (out.complete()) {
            prompt_.warn(QStringLiteral("Done!"));
        } else {
            // For an incomplete rollback, the message gives the count of restored files and the
            // target folder in native separators, then lists out.missing one file per line.
            prompt_.warn(QStringLiteral("%1 file(s) were restored into \"%2\". These were not in the day's backup "
                                        "archive and stay listed in session %3:\n%4")
                             .arg(out.restored.size())
                             .arg(QDir::toNativeSeparators(out.targetFolder))
                             .arg(session)
                             .arg(out.missing.join(QLatin1Char('\n'))));
        }
    } catch (const std::exception &e) {
        refresh();
        prompt_.error(errorMessage(e));
    }
}

void SessionRollbackDialog::fullRestore()
{
    if (busy_)
        return;
    try {
        const BusyScope scope(busy_, this);
        WidgetProgress progress(pbProgress_, nullptr);
        SessionRollback rollback(dbs_.cntAl3(), zip_, dbs_.settings().backupPath, dbs_.settings().restorePath);
        // Progress goes to pbProgress_; unlike rollbackSelected, no refresh of the session grid
        // follows.
        const FullRestoreOutcome out = rollback.fullRestore(progress);
        prompt_.inform(QStringLiteral("Full Restore: %1 file(s) from %2 archive(s) restored into \"%3\".")
                           .arg(out.files)
                           .arg(out.archives)
                           .arg(QDir::toNativeSeparators(out.targetFolder)));
    } catch (const std::exception &e) {
        prompt_.error(errorMessage(e));
    }
    // Runs after the try block whether the restore succeeded or failed, once the BusyScope has
    // gone out of scope, and sets the Rollback button from the current row and busy_.
    showFiles();
}

void SessionRollbackDialog::closeEvent(QCloseEvent *event)
{
    // A window close request is refused while an operation runs; Escape and the Close button go
    // through reject below, which keeps the same rule.
    if (busy_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void SessionRollbackDialog::reject()
{
    if (!busy_)
        QDialog::reject();
}

} // namespace al3
