/*
 * Edits which carriers and directories each user is granted, along with the two installation
 * switches that turn these rights on. Picking a user in the grid refreshes both pairs of lists,
 * granted beside not granted, each filled from UserRights. Every grant or revoke is written at
 * once, then that kind's lists and buttons are refreshed from the database. The switches are read
 * when the dialog opens and written in done, only if they changed.
 */
#include "ui/UserRightsDialog.h"

#include "base/ErrorMessage.h"
#include "base/Prompt.h"
#include "ui/GridSearch.h"
#include "ui/IndexStrip.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace al3 {

namespace {

QPushButton *flatButton(const QString &text, const QString &tip, const QString &name)
{
    auto *button = new QPushButton(text);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setFlat(true);
    button->setMinimumWidth(44);
    return button;
}

QListWidget *rightsList(const QString &name)
{
    auto *list = new QListWidget;
    list->setObjectName(name);
    list->setMinimumWidth(190);
    return list;
}

// Each row keeps the item's id in UserRole, which add and remove read back. The first row is made
// current, so a single add or remove has an item to act on without a click.
void fill(QListWidget *list, const std::vector<UserRights::Item> &items)
{
    list->clear();
    for (const auto &item : items) {
        auto *row = new QListWidgetItem(item.name, list);
        row->setData(Qt::UserRole, item.id);
    }
    if (list->count() > 0)
        list->setCurrentRow(0);
}

} // namespace

UserRightsDialog::UserRightsDialog(Connection &connection, Prompt &prompt, QWidget *parent)
    : QDialog(parent), connection_(connection), prompt_(prompt), rights_(connection)
{
    setObjectName(QStringLiteral("frmUserRights"));
    setWindowTitle(QStringLiteral("User Rights"));
    setStyleSheet(QStringLiteral("QDialog { background: white; }"));

    // The grid is one read-only column with whole-row single selection; its row index doubles as
    // the index into users_.
    grdUsers_ = new QTableWidget(0, 1);
    grdUsers_->setObjectName(QStringLiteral("grdUsers"));
    grdUsers_->setHorizontalHeaderLabels({QStringLiteral("User Name")});
    grdUsers_->horizontalHeader()->setStretchLastSection(true);
    grdUsers_->verticalHeader()->hide();
    grdUsers_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdUsers_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdUsers_->setSelectionMode(QAbstractItemView::SingleSelection);
    grdUsers_->setMinimumWidth(200);
    auto *usersBox = new QGroupBox(QStringLiteral("Users"));
    auto *usersLayout = new QVBoxLayout(usersBox);
    // GridSearch gets the grid and column 0. Its strip goes beside the grid and its search panel
    // below it.
    search_ = new GridSearch(grdUsers_, 0);
    auto *gridRow = new QHBoxLayout;
    gridRow->addWidget(grdUsers_, 1);
    gridRow->addWidget(search_->strip());
    usersLayout->addLayout(gridRow, 1);
    usersLayout->addWidget(search_->searchPanel());

    QWidget *carrierRights = nullptr;
    QWidget *carriersFree = nullptr;
    QWidget *directoryRights = nullptr;
    QWidget *directoriesFree = nullptr;
    // buildPair fills the Lists for its kind and hands back the granted and not-granted boxes
    // through the out-parameters.
    buildPair(UserRights::Kind::Carrier, QStringLiteral("Carrier Rights"), QStringLiteral("Carriers"), &carrierRights,
              &carriersFree);
    buildPair(UserRights::Kind::Directory, QStringLiteral("Directory Rights"), QStringLiteral("Directories"),
              &directoryRights, &directoriesFree);

    auto *columns = new QGridLayout;
    // Users span both rows of column 0. Carriers take row 0 and directories row 1, with granted
    // lists in column 1 and not-granted lists in column 2.
    columns->addWidget(usersBox, 0, 0, 2, 1);
    columns->addWidget(carrierRights, 0, 1);
    columns->addWidget(directoryRights, 1, 1);
    columns->addWidget(carriersFree, 0, 2);
    columns->addWidget(directoriesFree, 1, 2);

    chkCarrierRights_ = new QCheckBox(QStringLiteral("Use Carrier Rights"));
    chkCarrierRights_->setObjectName(QStringLiteral("chkCarrierRights"));
    chkDirectoryRights_ = new QCheckBox(QStringLiteral("Use Directory Rights"));
    chkDirectoryRights_->setObjectName(QStringLiteral("chkDirectoryRights"));
    auto *btnClose = new QPushButton(QStringLiteral("Close"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(chkCarrierRights_);
    bottom->addWidget(chkDirectoryRights_);
    bottom->addStretch(1);
    bottom->addWidget(btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addLayout(bottom);
    resize(760, 520);

    // If reading fails, the error is shown, and read_ and users_ keep whatever they held, so the
    // dialog may open with no users.
    try {
        read_ = InstallationSettings::read(connection_);
        users_ = rights_.users();
    } catch (const std::exception &e) {
        prompt_.error(errorMessage(e));
    }
    chkCarrierRights_->setChecked(read_.useCarrierRights);
    chkDirectoryRights_->setChecked(read_.useDirectoryRights);
    grdUsers_->setRowCount(int(users_.size()));
    for (int row = 0; row < int(users_.size()); ++row)
        grdUsers_->setItem(row, 0, new QTableWidgetItem(users_.at(row).name));
    // currentCellChanged passes the new row first. The lambda takes only that row and ignores it,
    // because refresh reads the current row itself.
    connect(grdUsers_, &QTableWidget::currentCellChanged, this, [this](int row) {
        refresh(UserRights::Kind::Carrier);
        refresh(UserRights::Kind::Directory);
        Q_UNUSED(row);
    });
    // Selecting row 0 fires the signal above. The explicit refresh calls that follow also cover an
    // empty grid, where both lists are cleared and all buttons disabled.
    if (!users_.empty())
        grdUsers_->selectRow(0);
    refresh(UserRights::Kind::Carrier);
    refresh(UserRights::Kind::Directory);
}

QWidget *UserRightsDialog::buildPair(UserRights::Kind kind, const QString &grantedTitle, const QString &notGrantedTitle,
                                     QWidget **grantedBox, QWidget **notGrantedBox)
{
    Lists &l = lists(kind);
    const bool carrier = kind == UserRights::Kind::Carrier;
    // Object names are built from the kind; Carrier gives lstCarrierRights, lstCarriers,
    // btnRemoveCarrier and btnAddAllCarriers.
    const QString noun = carrier ? QStringLiteral("Carrier") : QStringLiteral("Directory");
    const QString plural = carrier ? QStringLiteral("Carriers") : QStringLiteral("Directories");
    l.granted = rightsList(QStringLiteral("lst%1Rights").arg(noun));
    l.notGranted = rightsList(QStringLiteral("lst%1").arg(plural));
    l.remove = flatButton(QStringLiteral(">"), QStringLiteral("Remove the chosen right"),
                          QStringLiteral("btnRemove%1").arg(noun));
    l.removeAll = flatButton(QStringLiteral(">>"), QStringLiteral("Remove every right of this kind"),
                             QStringLiteral("btnRemoveAll%1").arg(plural));
    l.add =
        flatButton(QStringLiteral("<"), QStringLiteral("Grant the chosen one"), QStringLiteral("btnAdd%1").arg(noun));
    l.addAll = flatButton(QStringLiteral("<<"), QStringLiteral("Grant all of them"),
                          QStringLiteral("btnAddAll%1").arg(plural));
    // Each lambda captures kind by value, so the same four slots serve both kinds.
    connect(l.add, &QPushButton::clicked, this, [this, kind] { add(kind, false); });
    connect(l.addAll, &QPushButton::clicked, this, [this, kind] { add(kind, true); });
    connect(l.remove, &QPushButton::clicked, this, [this, kind] { remove(kind, false); });
    connect(l.removeAll, &QPushButton::clicked, this, [this, kind] { remove(kind, true); });

    // Each box has the list on top, then the single and all buttons. The granted box gets the
    // remove buttons, the other box the add buttons.
    const auto box = [](const QString &title, QListWidget *list, QPushButton *one, QPushButton *all) {
        auto *group = new QGroupBox(title);
        auto *layout = new QVBoxLayout(group);
        layout->addWidget(list, 1);
        auto *buttons = new QHBoxLayout;
        buttons->addWidget(one);
        buttons->addWidget(all);
        buttons->addStretch(1);
        layout->addLayout(buttons);
        return group;
    };
    *grantedBox = box(grantedTitle, l.granted, l.remove, l.removeAll);
    *notGrantedBox = box(notGrantedTitle, l.notGranted, l.add, l.addAll);
    return *grantedBox;
}

int UserRightsDialog::currentUserId() const
{
    const int row = grdUsers_->currentRow();
    // Returns -1 when no row is current or the row lies past users_. Callers treat a negative id
    // as no user.
    return row >= 0 && row < int(users_.size()) ? users_.at(row).id : -1;
}

void UserRightsDialog::selectUser(int row)
{
    grdUsers_->selectRow(row);
}

void UserRightsDialog::refresh(UserRights::Kind kind)
{
    Lists &l = lists(kind);
    const int user = currentUserId();
    try {
        // A negative user clears both lists. If a query throws, the list it would fill keeps its
        // old rows, and the buttons are still set from what the lists hold.
        fill(l.granted, user < 0 ? std::vector<UserRights::Item>{} : rights_.granted(user, kind));
        fill(l.notGranted, user < 0 ? std::vector<UserRights::Item>{} : rights_.notGranted(user, kind));
    } catch (const std::exception &e) {
        prompt_.error(errorMessage(e));
    }
    setButtonState(kind);
}

void UserRightsDialog::setButtonState(UserRights::Kind kind)
{
    Lists &l = lists(kind);
    // Adding needs something not granted, and removing needs something granted.
    l.add->setEnabled(l.notGranted->count() > 0);
    l.addAll->setEnabled(l.notGranted->count() > 0);
    l.remove->setEnabled(l.granted->count() > 0);
    l.removeAll->setEnabled(l.granted->count() > 0);
}

void UserRightsDialog::add(UserRights::Kind kind, bool all)
{
    Lists &l = lists(kind);
    const int user = currentUserId();
    QListWidgetItem *item = l.notGranted->currentItem();
    // A single add needs a current row in the not-granted list, while add all needs only a user.
    // Even after an error, the lists are refreshed from the database.
    if (user < 0 || (!all && item == nullptr))
        return;
    try {
        if (all)
            rights_.grantAll(user, kind);
        else
            rights_.grant(user, kind, item->data(Qt::UserRole).toInt());
    } catch (const std::exception &e) {
        prompt_.error(errorMessage(e));
    }
    refresh(kind);
}

void UserRightsDialog::remove(UserRights::Kind kind, bool all)
{
    Lists &l = lists(kind);
    const int user = currentUserId();
    QListWidgetItem *item = l.granted->currentItem();
    if (user < 0 || (!all && item == nullptr))
        return;
    try {
        if (all)
            rights_.revokeAll(user, kind);
        else
            rights_.revoke(item->data(Qt::UserRole).toInt());
    } catch (const std::exception &e) {
        prompt_.error(errorMessage(e));
    }
    refresh(kind);
}

void UserRightsDialog::done(int result)
{
    // done is reached through accept and reject alike, so the switches are saved however the
    // dialog is closed.
    const bool carriers = chkCarrierRights_->isChecked();
    const bool directories = chkDirectoryRights_->isChecked();
    // Only a switch this window changed is written.
    try {
        // read_ is updated after each successful save. If carriers saved but directories failed
        // and the user stays, the next close writes only directories.
        if (carriers != read_.useCarrierRights) {
            InstallationSettings::saveUseCarrierRights(connection_, carriers);
            read_.useCarrierRights = carriers;
        }
        if (directories != read_.useDirectoryRights) {
            InstallationSettings::saveUseDirectoryRights(connection_, directories);
            read_.useDirectoryRights = directories;
        }
    } catch (const std::exception &e) {
        // Declining returns without closing, so the dialog stays open with the unsaved switches.
        if (!prompt_.confirm(errorMessage(e) + QStringLiteral("\r\nClose without saving the settings?")))
            return;
    }
    QDialog::done(result);
}

} // namespace al3
