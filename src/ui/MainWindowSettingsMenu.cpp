// The main window's Settings menu: the settings windows, each opened modally
// and destroyed when it closes, enabled only in Developer Mode.

#include "base/ErrorMessage.h"
#include "base/Prompt.h"
#include "store/Database.h"
#include "ui/CompanyCodesDialog.h"
#include "ui/DownloadPathsDialog.h"
#include "ui/LineCodesDialog.h"
#include "ui/MainWindow.h"
#include "ui/UserRightsDialog.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace al3 {

namespace {

// Builds one settings window on the stack and runs it modally, so it is destroyed when exec
// returns; any exception from building or running it is shown as an error instead of reaching the
// menu action.
template <typename Window> void openModal(QWidget *parent, Database &dbs, Prompt &prompt)
{
    try {
        Window window(dbs.cntAl3(), prompt, parent);
        window.exec();
    } catch (const std::exception &e) {
        prompt.error(errorMessage(e));
    }
}

} // namespace

void MainWindow::buildSettingsMenu()
{
    QMenu *menu = menuBar()->addMenu(QStringLiteral("&Settings"));
    // Each action starts enabled only if Developer Mode is on now and goes into developerActions_,
    // so a later change of the mode can enable or disable it together with the rest.
    const auto add = [&](const QString &caption, const QString &name, auto open) {
        auto *action = new QAction(caption, this);
        action->setObjectName(name);
        action->setEnabled(developerMode_);
        connect(action, &QAction::triggered, this, open);
        menu->addAction(action);
        developerActions_ << action;
    };
    add(QStringLiteral("Company Codes"), QStringLiteral("actCompanyCodes"),
        [this] { openModal<CompanyCodesDialog>(this, dbs_, prompt_); });
    add(QStringLiteral("Line Codes"), QStringLiteral("actLineCodes"),
        [this] { openModal<LineCodesDialog>(this, dbs_, prompt_); });
    // The file list is built again from the download paths once the window closes, even when it
    // was cancelled or its error was shown, because openModal does not rethrow.
    add(QStringLiteral("Download Paths"), QStringLiteral("actDownloadPaths"), [this] {
        openModal<DownloadPathsDialog>(this, dbs_, prompt_);
        initializeFileListFromPaths();
    });
    add(QStringLiteral("Users Rights"), QStringLiteral("actUsersRights"), [this] {
        openModal<UserRightsDialog>(this, dbs_, prompt_);
        initializeFileListFromPaths();
    });
}

} // namespace al3
