/*
 * Creates the repair and maintenance actions, places them in the menu bar's Settings and Tools
 * menus, and runs each one as a modal dialog or as a confirmed bulk operation. The bulk commands
 * share busy_. Each does nothing while busy_ is set and runs its work inside a BusyScope given
 * busy_ and the window. The event filter on the main window refuses close events while busy_ is
 * set. A std::exception thrown by a dialog or bulk operation is shown through prompt_ instead of
 * leaving the slot.
 */
#include "ui/RepairCommands.h"

#include "base/ErrorMessage.h"
#include "base/ProgressSink.h"
#include "base/Prompt.h"
#include "store/Database.h"
#include "transfer/MaintenanceCommands.h"
#include "ui/BusyScope.h"
#include "ui/ClientSyncDialog.h"
#include "ui/MovePolicyDialog.h"
#include "ui/RestoreFromFileDialog.h"
#include "ui/SessionRollbackDialog.h"

#include <QAction>
#include <QCloseEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace al3 {

namespace {

// Matches a top-level menu by title with the '&' mnemonic markers ignored, so "&Tools" matches
// "Tools" or "T&ools". When no menu matches, a new menu with the given title is added at the end
// of the bar.
QMenu *menuNamed(QMenuBar *bar, const QString &title)
{
    for (QAction *a : bar->actions()) {
        if (a->menu() && QString(a->text()).remove(QLatin1Char('&')) == QString(title).remove(QLatin1Char('&')))
            return a->menu();
    }
    return bar->addMenu(title);
}

} // namespace

RepairCommands::RepairCommands(QMainWindow *window, Database &dbs, ZipArchive &zip, Prompt &prompt,
                               ProgressSink &progress)
    : QObject(window), window_(window), dbs_(dbs), zip_(zip), prompt_(prompt), progress_(progress)
{
    // The filter has to sit on the window itself, because eventFilter refuses a close only when
    // the watched object is window_.
    window_->installEventFilter(this);
}

QAction *RepairCommands::action(const QString &caption, const QString &name, void (RepairCommands::*slot)())
{
    // The window owns the action, so the action lives as long as the menus that show it.
    auto *a = new QAction(caption, window_);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, slot);
    actions_ << a;
    return a;
}

QList<QAction *> RepairCommands::addMenus(QMenuBar *bar)
{
    QAction *rollback = action(QStringLiteral("Session Rollback"), QStringLiteral("actSessionRollback"),
                               &RepairCommands::sessionRollback);
    QAction *sync = action(QStringLiteral("Sync Client Info"), QStringLiteral("actSyncClientInfo"),
                           &RepairCommands::syncClientInfo);
    QAction *move = action(QStringLiteral("Move Policy"), QStringLiteral("actMovePolicy"), &RepairCommands::movePolicy);
    QAction *unassign =
        action(QStringLiteral("Unassign All"), QStringLiteral("actUnassign"), &RepairCommands::unassignAll);
    QAction *import =
        action(QStringLiteral("Initial Import"), QStringLiteral("actImport"), &RepairCommands::initialImport);
    QAction *restore =
        action(QStringLiteral("Restore from Old File"), QStringLiteral("actRestore"), &RepairCommands::restoreFromFile);
    QAction *dupes = action(QStringLiteral("Remove History Dupes"), QStringLiteral("actRemoveDupes"),
                            &RepairCommands::removeHistoryDupes);

    menuNamed(bar, QStringLiteral("&Settings"))->addAction(rollback);
    QMenu *tools = menuNamed(bar, QStringLiteral("&Tools"));
    tools->addAction(sync);
    tools->addAction(move);
    tools->addAction(unassign);
    tools->addSeparator();
    tools->addAction(import);
    tools->addAction(restore);
    tools->addAction(dupes);

    // Five of the seven commands start disabled, and the caller must enable the returned list
    // itself; Sync Client Info and Move Policy stay enabled.
    const QList<QAction *> developer = {rollback, unassign, import, restore, dupes};
    for (QAction *a : developer)
        a->setEnabled(false);
    return developer;
}

bool RepairCommands::eventFilter(QObject *watched, QEvent *event)
{
    // Ignoring the event and returning true stops the close entirely while a bulk command runs;
    // every other event goes on to the default handling.
    if (watched == window_ && event->type() == QEvent::Close && busy_) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void RepairCommands::sessionRollback()
{
    SessionRollbackDialog dialog(dbs_, zip_, prompt_, window_);
    dialog.exec();
}

void RepairCommands::restoreFromFile()
{
    RestoreFromFileDialog dialog(dbs_, prompt_, window_);
    dialog.exec();
}

void RepairCommands::syncClientInfo()
{
    // The dialog is built inside the try, so a dialog that throws while it is being built is
    // reported in the same way as one that throws from exec.
    try {
        ClientSyncDialog dialog(dbs_, prompt_, window_);
        dialog.exec();
    } catch (const std::exception &e) {
        prompt_.error(errorMessage(e));
    }
}

void RepairCommands::movePolicy()
{
    try {
        MovePolicyDialog dialog(dbs_, prompt_, window_);
        dialog.exec();
    } catch (const std::exception &e) {
        prompt_.error(errorMessage(e));
    }
}

void RepairCommands::initialImport()
{
    // Checking busy_ first means that starting a second command while one is running does nothing,
    // without asking.
    if (busy_ || !prompt_.confirm(QStringLiteral("This will run an initial import. Data duplication may occur if "
                                                 "ran incorrectly.\r\nDo you wish to import?")))
        return;
    try {
        InitialImportOutcome out;
        {
            const BusyScope scope(busy_, window_);
            progress_.setLabel(QStringLiteral("importing..."));
            out = al3::initialImport(dbs_.cntAl3(), prompt_, progress_, dbs_.currentUserId);
            progress_.setLabel(QString());
            progress_.setPosition(0);
        }
        QString text = QStringLiteral("Initial Import Complete.\n%1 client(s) created, %2 existing client(s) used, "
                                      "%3 policies created.")
                           .arg(out.clientsCreated)
                           .arg(out.clientsReused)
                           .arg(out.policiesCreated);
        if (!out.skipped.isEmpty()) {
            text += QStringLiteral("\n%1 insured(s) were skipped and can be imported by running it again:")
                        .arg(out.skipped.size());
            // At most ten skipped insureds are listed, while the count above gives the full
            // number; for example, 25 skipped shows 25 and the first ten lines.
            for (int i = 0; i < out.skipped.size() && i < 10; ++i)
                text += QStringLiteral("\n%1 (%2): %3")
                            .arg(out.skipped.at(i).companyInsuredId.trimmed(),
                                 out.skipped.at(i).messageAddress.trimmed(), out.skipped.at(i).reason);
        }
        prompt_.warn(text);
    } catch (const std::exception &e) {
        // A throw skips the label reset inside the block, so the label is cleared here; the bar's
        // position is left as it was.
        progress_.setLabel(QString());
        prompt_.error(errorMessage(e));
    }
}

void RepairCommands::unassignAll()
{
    if (busy_ || !prompt_.confirm(QStringLiteral("This will unassigned all past transactions. \r\nDo you want to "
                                                 "continue?")))
        return;
    try {
        const BusyScope scope(busy_, window_);
        // This command reports no progress; it runs only under busy_ and the scope.
        al3::unassignAll(dbs_.cntAl3());
    } catch (const std::exception &e) {
        prompt_.error(errorMessage(e));
    }
}

void RepairCommands::removeHistoryDupes()
{
    if (busy_ ||
        !prompt_.confirm(QStringLiteral("This will remove duplicate downloaded entries.\r\nDo you wish to run?")))
        return;
    try {
        DupesOutcome out;
        {
            const BusyScope scope(busy_, window_);
            out = al3::removeHistoryDupes(dbs_.cntAl3(), progress_);
            // The bar is reset both here and in the catch, because a throw skips this line.
            progress_.setPosition(0);
        }
        prompt_.warn(QStringLiteral("Done!\n%1 duplicate transaction(s) removed from %2 set(s).")
                         .arg(out.deleted)
                         .arg(out.sets));
    } catch (const std::exception &e) {
        progress_.setPosition(0);
        prompt_.error(errorMessage(e));
    }
}

} // namespace al3
