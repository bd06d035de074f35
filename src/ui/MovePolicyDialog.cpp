/*
 * Lets the user pick a From and a To client, lists the From client's policies and moves the
 * selected ones to the To client. Each Choose Client button runs the picker (a ClientPickerDialog
 * unless setClientPicker replaced it), stores the id for its side, renders that client's card from
 * a template and, for the From side, reloads the policy list. updateMoveButton runs after every
 * pick, selection change, reload and move, so Move is enabled only when both ids are set and a
 * listed row is selected. After a move the list is reloaded whether the move worked, left some
 * policies or threw.
 */
#include "ui/MovePolicyDialog.h"

#include "base/ErrorMessage.h"
#include "base/Prompt.h"
#include "html/TemplateProducer.h"
#include "store/Connection.h"
#include "store/Database.h"
#include "transfer/PolicyMove.h"
#include "ui/ClientPickerDialog.h"
#include "ui/PolicyListModel.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace al3 {

namespace {

// A card pane for one client: no scroll bars, links not followed, white, and held between 90 and
// 110 pixels high.
QTextBrowser *clientPane(const QString &name)
{
    auto *pane = new QTextBrowser;
    pane->setObjectName(name);
    pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane->setOpenLinks(false);
    pane->setFont(QFont(QStringLiteral("Calibri"), 10));
    pane->setStyleSheet(QStringLiteral("QTextBrowser { color: black; background: white; }"));
    pane->setMinimumHeight(90);
    pane->setMaximumHeight(110);
    return pane;
}

} // namespace

MovePolicyDialog::MovePolicyDialog(Database &dbs, Prompt &prompt, QWidget *parent)
    : QDialog(parent), dbs_(dbs), prompt_(prompt)
{
    setWindowTitle(QStringLiteral("Move Policy"));
    setObjectName(QStringLiteral("frmMovePolicy"));
    setStyleSheet(QStringLiteral("QDialog { background: white; }"));
    // The default picker opens the client picker modally at the side's current id; whatever id it
    // returns, -1 included, becomes that side's id.
    picker_ = [this](int currentId) {
        ClientPickerDialog picker(dbs_.cntAl3(), dbs_.settings().htmlPath, prompt_, this);
        picker.showModalAndJumpToClient(false, currentId, -1);
        return picker.resultClientId();
    };

    // Builds one side's box: side 0 is From and 1 is To, and both the button's object name and
    // what its click passes to btnClientClick follow that number.
    const auto sideBox = [this](const QString &title, int side, QTextBrowser *pane) {
        auto *box = new QGroupBox(title);
        auto *button = new QPushButton(QStringLiteral("Choose Client"));
        button->setObjectName(side == 0 ? QStringLiteral("btnFromClient") : QStringLiteral("btnToClient"));
        connect(button, &QPushButton::clicked, this, [this, side] { btnClientClick(side); });
        auto *layout = new QHBoxLayout(box);
        layout->addWidget(button, 0, Qt::AlignTop);
        layout->addWidget(pane, 1);
        return box;
    };
    htmFrom_ = clientPane(QStringLiteral("htmFrom"));
    htmTo_ = clientPane(QStringLiteral("htmTo"));

    model_ = new PolicyListModel(dbs_.cntAl3(), this);
    grdPolicies_ = new QTableView;
    grdPolicies_->setObjectName(QStringLiteral("grdPolicies"));
    grdPolicies_->setModel(model_);
    grdPolicies_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdPolicies_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grdPolicies_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPolicies_->verticalHeader()->hide();
    grdPolicies_->verticalHeader()->setDefaultSectionSize(22);
    grdPolicies_->horizontalHeader()->setStretchLastSection(true);
    grdPolicies_->setColumnWidth(0, 26);
    grdPolicies_->setColumnWidth(1, 70);
    grdPolicies_->setColumnWidth(2, 140);
    grdPolicies_->setColumnWidth(3, 170);
    // Any change of the grid's selection rechecks whether Move may be enabled.
    connect(grdPolicies_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MovePolicyDialog::updateMoveButton);
    auto *policies = new QGroupBox(QStringLiteral("Select Policies to Move (ctrl-click to select multiple polcies)"));
    (new QVBoxLayout(policies))->addWidget(grdPolicies_);

    auto *btnClose = new QPushButton(QStringLiteral("Close"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnMove_ = new QPushButton(QStringLiteral("Move"));
    btnMove_->setObjectName(QStringLiteral("btnMove"));
    btnMove_->setEnabled(false);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnMove_, &QPushButton::clicked, this, &MovePolicyDialog::btnMoveClick);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnClose);
    bottom->addWidget(btnMove_);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(sideBox(QStringLiteral("From Client "), 0, htmFrom_));
    layout->addWidget(sideBox(QStringLiteral("To Client"), 1, htmTo_));
    layout->addWidget(policies, 1);
    layout->addLayout(bottom);
    resize(580, 600);

    // Both panes look up relative resources, such as images in the card template, in the HTML
    // folder.
    for (QTextBrowser *pane : {htmFrom_, htmTo_})
        pane->setSearchPaths({dbs_.settings().htmlPath});
    // The list is loaded for id -1, the same id that stands for no From client.
    model_->reload(-1);
}

void MovePolicyDialog::showClient(QTextBrowser *pane, int clientId)
{
    // -1 means no client: the card is emptied rather than queried.
    if (clientId == -1) {
        pane->clear();
        return;
    }
    Connection &c = dbs_.cntAl3();
    QSqlQuery query(c.database());
    query.prepare(c.translate(QStringLiteral("select * from cinfo where id=?")));
    query.addBindValue(clientId);
    // Tags naming a cinfo column show its value; any other tag shows nothing.
    TemplateProducer producer(
        [](const QString &, const TemplateProducer::TagParams &) -> std::optional<QString> { return std::nullopt; });
    // When the query fails or finds no row, no row is set and the template is produced without any
    // cinfo values.
    if (query.exec() && query.next())
        producer.setRow(query.record());
    producer.setTemplateFile(dbs_.settings().htmlPath + QStringLiteral("/al3moveinfo.html"));
    // An exception from the query or the template is not caught here; it reaches btnClientClick,
    // which shows it.
    pane->setHtml(producer.produce());
}

void MovePolicyDialog::btnClientClick(int side)
{
    try {
        // id is a reference to the side's member, so the pick writes straight into fromId_ or
        // toId_; with no picker set the side is cleared to -1.
        int &id = side == 0 ? fromId_ : toId_;
        id = picker_ ? picker_(id) : -1;
        showClient(side == 0 ? htmFrom_ : htmTo_, id);
        // Only the From side decides which policies are listed; a To pick leaves the list as it
        // is.
        if (side == 0)
            refreshPolicies();
    } catch (const std::exception &e) {
        prompt_.error(errorMessage(e));
    }
    // Outside the try, so the button is rechecked even after an error was shown.
    updateMoveButton();
}

void MovePolicyDialog::refreshPolicies()
{
    model_->reload(fromId_);
    updateMoveButton();
}

void MovePolicyDialog::updateMoveButton()
{
    // For example, From 12 and To 40 chosen with three listed policies but none selected keeps
    // Move disabled.
    btnMove_->setEnabled(fromId_ != -1 && toId_ != -1 && model_->rowCount() > 0 &&
                         grdPolicies_->selectionModel()->hasSelection());
}

void MovePolicyDialog::btnMoveClick()
{
    QList<int> ids;
    // selectedRows yields one index per fully selected row, and each row is mapped to its policy
    // id through the model.
    for (const QModelIndex &index : grdPolicies_->selectionModel()->selectedRows())
        ids << model_->policyId(index.row());
    // Nothing is moved without a selected policy and both clients.
    if (ids.isEmpty() || fromId_ == -1 || toId_ == -1)
        return;
    try {
        const MoveOutcome out = movePolicies(dbs_.cntAl3(), fromId_, toId_, ids);
        // movePolicies reports the ids it left alone in notMoved; with ids 5 and 9 left, the
        // warning reads "2 policy(ies) ... (policy id 5, 9). The others were moved."
        if (!out.notMoved.isEmpty()) {
            QStringList names;
            for (const int id : out.notMoved)
                names << QString::number(id);
            prompt_.warn(QStringLiteral("%1 policy(ies) had already been moved or removed on another workstation and "
                                        "were left as they are (policy id %2). The others were moved.")
                             .arg(out.notMoved.size())
                             .arg(names.join(QStringLiteral(", "))));
        }
    } catch (const std::exception &e) {
        prompt_.error(errorMessage(e));
    }
    // Runs in every case, after success, warning or error, reloading fromId_'s policies and
    // rechecking Move.
    refreshPolicies();
}

} // namespace al3
