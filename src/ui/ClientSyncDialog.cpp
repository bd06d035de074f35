/*
 * Lists the flagged clients from the AL3 connection in a grid that shows only the keyfield column.
 * Beside the grid, two panes render one template for the selected row: one with the address on
 * file and one with the address parsed from the transaction's al3_line. reload re-runs the query,
 * puts the cursor back on the old row number (clamped to the new row count) and calls showCurrent,
 * which fills the name label, both panes and the button states. Sync, Ignore and Ignore All each
 * end with reload, so the grid shows what is stored after the action. Keys typed in the grid build
 * a type-ahead prefix that locateClient searches for; a single-shot timer clears that prefix.
 */
#include "ui/ClientSyncDialog.h"

#include "assign/ClientFromTransaction.h"
#include "base/ErrorMessage.h"
#include "base/Prompt.h"
#include "format/NameRules.h"
#include "html/HtmlBuilder.h"
#include "html/TemplateProducer.h"
#include "store/Connection.h"
#include "store/Database.h"
#include "transfer/ClientSync.h"
#include "ui/IndexStrip.h"
#include "ui/TypeAhead.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace al3 {

namespace {

// Builds one address pane with no scroll bars and with link following turned off, so the rendered
// template stays a fixed display.
QTextBrowser *addressPane(const QString &name)
{
    auto *pane = new QTextBrowser;
    pane->setObjectName(name);
    pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane->setOpenLinks(false);
    pane->setFont(QFont(QStringLiteral("Tahoma"), 10));
    pane->setStyleSheet(QStringLiteral("QTextBrowser { color: blue; background: white; }"));
    return pane;
}

} // namespace

ClientSyncDialog::ClientSyncDialog(Database &dbs, Prompt &prompt, QWidget *parent)
    : QDialog(parent), dbs_(dbs), prompt_(prompt)
{
    setWindowTitle(QStringLiteral("Client Sync"));
    setObjectName(QStringLiteral("frmSync"));
    setStyleSheet(QStringLiteral("QDialog { background: white; }"));

    model_ = new QSqlQueryModel(this);
    grdClients_ = new QTableView;
    grdClients_->setObjectName(QStringLiteral("grdClients"));
    grdClients_->setModel(model_);
    grdClients_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdClients_->setSelectionMode(QAbstractItemView::SingleSelection);
    grdClients_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdClients_->verticalHeader()->hide();
    grdClients_->verticalHeader()->setDefaultSectionSize(20);
    grdClients_->horizontalHeader()->setStretchLastSection(true);
    // Key presses in the grid reach eventFilter before the table handles them, which lets
    // type-ahead keys be consumed there.
    grdClients_->installEventFilter(this);
    strip_ = new IndexStrip;
    strip_->setObjectName(QStringLiteral("tabIndex"));
    // A strip button jumps by one character taken from its caption. locateClient's result is
    // ignored here, so a strip jump never shows the not-found label.
    connect(strip_, &IndexStrip::buttonClicked, this, [this](int, const QString &caption) {
        locateClient(QString(IndexStrip::jumpCharacter(caption)));
        strip_->update();
    });
    searchStrip_ = new QLabel;
    searchStrip_->setObjectName(QStringLiteral("pnlSearch"));
    searchStrip_->setFrameShape(QFrame::StyledPanel);
    notFound_ = new QLabel(QStringLiteral("N O T   F O U N D"));
    notFound_->setObjectName(QStringLiteral("lblNotFound"));
    notFound_->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    notFound_->hide();
    // Each type-ahead key restarts this single-shot timer, so the search clears 5 seconds after
    // the last key.
    clearTimer_ = new QTimer(this);
    clearTimer_->setSingleShot(true);
    clearTimer_->setInterval(5000);
    connect(clearTimer_, &QTimer::timeout, this, &ClientSyncDialog::clearTypeAhead);
    auto *clients = new QGroupBox(QStringLiteral("Clients "));
    auto *clientsLayout = new QGridLayout(clients);
    clientsLayout->addWidget(grdClients_, 0, 0);
    clientsLayout->addWidget(strip_, 0, 1);
    auto *search = new QHBoxLayout;
    search->addWidget(searchStrip_, 1);
    search->addWidget(notFound_);
    clientsLayout->addLayout(search, 1, 0, 1, 2);

    lblName_ = new QLabel;
    lblName_->setObjectName(QStringLiteral("lblName"));
    QFont bold = lblName_->font();
    bold.setBold(true);
    lblName_->setFont(bold);
    htmInfo_ = addressPane(QStringLiteral("htmInfo"));
    htmAl3Info_ = addressPane(QStringLiteral("htmAl3Info"));
    auto *onFile = new QLabel(QStringLiteral("Address on file:"));
    auto *fromAl3 = new QLabel(QStringLiteral("Address from the download:"));
    auto *right = new QVBoxLayout;
    right->addWidget(lblName_);
    right->addWidget(onFile);
    right->addWidget(htmInfo_, 1);
    right->addWidget(fromAl3);
    right->addWidget(htmAl3Info_, 1);

    auto *panes = new QHBoxLayout;
    panes->addWidget(clients, 2);
    panes->addLayout(right, 3);

    auto *btnClose = new QPushButton(QStringLiteral("Close"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnSync_ = new QPushButton(QStringLiteral("Sync"));
    btnSync_->setObjectName(QStringLiteral("btnSync"));
    btnIgnore_ = new QPushButton(QStringLiteral("Ignore"));
    btnIgnore_->setObjectName(QStringLiteral("btnIgnore"));
    auto *btnIgnoreAll = new QPushButton(QStringLiteral("Ignore All"));
    btnIgnoreAll->setObjectName(QStringLiteral("btnIgnoreAll"));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnSync_, &QPushButton::clicked, this, &ClientSyncDialog::btnSyncClick);
    connect(btnIgnore_, &QPushButton::clicked, this, &ClientSyncDialog::btnIgnoreClick);
    connect(btnIgnoreAll, &QPushButton::clicked, this, &ClientSyncDialog::btnIgnoreAllClick);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnSync_);
    bottom->addWidget(btnIgnore_);
    bottom->addWidget(btnIgnoreAll);
    bottom->addWidget(btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(panes, 1);
    layout->addLayout(bottom);
    resize(720, 440);

    // Relative references in the produced HTML resolve against the configured html folder. reload
    // comes last because showCurrent needs every widget, label and button to exist.
    htmInfo_->setSearchPaths({dbs_.settings().htmlPath});
    htmAl3Info_->setSearchPaths({dbs_.settings().htmlPath});
    reload();
}

void ClientSyncDialog::reload()
{
    // The row is read before setQuery resets the model, because the reset drops the current index.
    // With no current row the value is -1, and qBound later turns that into row 0.
    const int before = grdClients_->currentIndex().row();
    Connection &c = dbs_.cntAl3();
    QSqlQuery query(c.database());
    query.exec(c.translate(ClientSync::flaggedListStatement()));
    model_->setQuery(std::move(query));
    // Hides every column except keyfield; the name match ignores letter case.
    for (int column = 0; column < model_->columnCount(); ++column)
        grdClients_->setColumnHidden(
            column, model_->record().fieldName(column).compare(QLatin1String("keyfield"), Qt::CaseInsensitive) != 0);
    model_->setHeaderData(model_->record().indexOf(QStringLiteral("keyfield")), Qt::Horizontal,
                          QStringLiteral("Client Name"));
    // reload runs after every action. Qt::UniqueConnection keeps showCurrent from being connected
    // twice to the same selection model.
    connect(grdClients_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &ClientSyncDialog::showCurrent, Qt::UniqueConnection);
    if (model_->rowCount() > 0) {
        // Keeps the old position where possible. For example, a cursor on row 7 before a sync
        // lands on row 4 when five rows remain.
        const int row = qBound(0, before, model_->rowCount() - 1);
        grdClients_->selectRow(row);
        grdClients_->setCurrentIndex(model_->index(row, model_->record().indexOf(QStringLiteral("keyfield"))));
    }
    // Called directly so the panes and buttons refresh even when the list is empty or the row
    // number did not change.
    showCurrent();
}

int ClientSyncDialog::rowCount() const
{
    // QSqlQueryModel fetches rows in batches, so this counts only the rows fetched so far.
    return model_->rowCount();
}

// Scans from the top for the first keyfield that starts with the prefix, ignoring case. When it
// passes the fetched rows it fetches another batch, and it returns false once nothing more can be
// fetched. For example, "sm" selects the first name starting with "Smi". An empty prefix matches
// row 0 whenever the list has rows.
bool ClientSyncDialog::locateClient(const QString &prefix)
{
    const int column = model_->record().indexOf(QStringLiteral("keyfield"));
    for (int row = 0;; ++row) {
        if (row >= model_->rowCount()) {
            if (!model_->canFetchMore())
                return false;
            model_->fetchMore();
            if (row >= model_->rowCount())
                return false;
        }
        if (model_->record(row).value(column).toString().startsWith(prefix, Qt::CaseInsensitive)) {
            grdClients_->setCurrentIndex(model_->index(row, column));
            grdClients_->selectRow(row);
            return true;
        }
    }
}

// Fills the al3syncinfo.html template for the current row and returns an empty string when there
// is no valid row. The AL3 side takes its values from the parsed al3_line: address lines and city
// are proper-cased and escaped, while state and zip are only escaped. The stored side uses the
// row's own columns, escaped. Each side gets its own logo file. Tags for the name and ids are left
// blank on the AL3 side, and any unknown tag becomes an empty string.
QString ClientSyncDialog::pane(bool al3Side) const
{
    const int row = grdClients_->currentIndex().row();
    if (row < 0 || row >= model_->rowCount())
        return {};
    const QSqlRecord r = model_->record(row);
    const InsuredAddress a = InsuredAddress::fromRecord(r.value(QStringLiteral("al3_line")).toString());
    const QString html = dbs_.settings().htmlPath;
    TemplateProducer producer([&](const QString &tag, const TemplateProducer::TagParams &) -> std::optional<QString> {
        const auto own = [&](const char *column) { return htmlEscape(r.value(QLatin1String(column)).toString()); };
        if (tag == QLatin1String("imagefile"))
            return html + (al3Side ? QStringLiteral("/acordlogo.jpg") : QStringLiteral("/pelmoralogo.jpg"));
        if (tag == QLatin1String("keyfield"))
            return al3Side ? QString() : own("keyfield");
        if (tag == QLatin1String("address1"))
            return al3Side ? htmlEscape(properCaseName(a.address1)) : own("address1");
        if (tag == QLatin1String("address2"))
            return al3Side ? htmlEscape(properCaseName(a.address2)) : own("address2");
        if (tag == QLatin1String("city"))
            return al3Side ? htmlEscape(properCaseName(a.city)) : own("city");
        if (tag == QLatin1String("state"))
            return al3Side ? htmlEscape(a.state) : own("state");
        if (tag == QLatin1String("zip"))
            return al3Side ? htmlEscape(a.postalCode) : own("zip");
        if (tag == QLatin1String("transaction_id") || tag == QLatin1String("id") || tag == QLatin1String("al3_line"))
            return al3Side ? QString() : own(tag.toLatin1().constData());
        return QString();
    });
    producer.setTemplateFile(html + QStringLiteral("/al3syncinfo.html"));
    return producer.produce();
}

void ClientSyncDialog::showCurrent()
{
    const int row = grdClients_->currentIndex().row();
    const bool has = row >= 0 && row < model_->rowCount();
    lblName_->setText(has ? model_->record(row).value(QStringLiteral("keyfield")).toString() : QString());
    // When pane throws (reading or filling the template), the error text goes into the
    // stored-address pane and the AL3 pane is emptied.
    try {
        htmInfo_->setHtml(pane(false));
        htmAl3Info_->setHtml(pane(true));
    } catch (const std::exception &e) {
        htmInfo_->setPlainText(errorMessage(e));
        htmAl3Info_->clear();
    }
    setButtonState();
}

void ClientSyncDialog::setButtonState()
{
    // The buttons depend on the list having rows, not on a row being current; Ignore All is never
    // disabled.
    const bool has = model_->rowCount() > 0;
    btnSync_->setEnabled(has);
    btnIgnore_->setEnabled(has);
}

void ClientSyncDialog::btnSyncClick()
{
    const int row = grdClients_->currentIndex().row();
    if (row < 0 || row >= model_->rowCount())
        return;
    const QSqlRecord r = model_->record(row);
    try {
        // sync returns false when another workstation already handled the change, in which case
        // nothing is written.
        if (!ClientSync::sync(dbs_.cntAl3(), r.value(QStringLiteral("id")).toInt(),
                              r.value(QStringLiteral("transaction_id")).toInt(),
                              r.value(QStringLiteral("al3_line")).toString(), dbs_.currentUserId))
            prompt_.warn(QStringLiteral("This address change was already handled on another workstation; nothing "
                                        "was written. The list has been refreshed."));
    } catch (const std::exception &e) {
        prompt_.error(errorMessage(e));
    }
    // Reloads even after a failure or warning, so a row already handled elsewhere drops out of the
    // list.
    reload();
}

void ClientSyncDialog::btnIgnoreClick()
{
    const int row = grdClients_->currentIndex().row();
    if (row < 0 || row >= model_->rowCount())
        return;
    try {
        if (!ClientSync::ignore(dbs_.cntAl3(), model_->record(row).value(QStringLiteral("transaction_id")).toInt()))
            prompt_.warn(QStringLiteral("This address change was already handled on another workstation. The list "
                                        "has been refreshed."));
    } catch (const std::exception &e) {
        prompt_.error(errorMessage(e));
    }
    reload();
}

void ClientSyncDialog::btnIgnoreAllClick()
{
    try {
        // Runs without confirmation and applies to the whole flagged list.
        ClientSync::ignoreAll(dbs_.cntAl3());
    } catch (const std::exception &e) {
        prompt_.error(errorMessage(e));
    }
    reload();
}

} // namespace al3

namespace al3 {

bool ClientSyncDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == grdClients_ && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Ctrl and Alt combinations pass through so shortcuts keep working.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return QDialog::eventFilter(watched, event);
        // The key is tried on a copy first, which tests whether type-ahead would use it without
        // changing searchText_. Keys it ignores go on to the grid.
        QString probe = searchText_;
        if (applyTypeAheadKey(probe, key->key(), key->text()) != TypeAheadAction::Ignored) {
            typeAheadKey(key->key(), key->text());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ClientSyncDialog::typeAheadKey(int qtKey, const QString &keyText)
{
    // Updates searchText_ in place. A Cleared result resets everything.
    const TypeAheadAction action = applyTypeAheadKey(searchText_, qtKey, keyText);
    if (action == TypeAheadAction::Ignored)
        return;
    if (action == TypeAheadAction::Cleared) {
        clearTypeAhead();
        return;
    }
    searchStrip_->setText(searchText_);
    // An empty search text hides the label without moving the cursor; otherwise the label shows
    // when no name starts with the text.
    notFound_->setVisible(!searchText_.isEmpty() && !locateClient(searchText_));
    clearTimer_->start();
}

void ClientSyncDialog::clearTypeAhead()
{
    // Stops the timer so a pending timeout cannot clear a later search.
    clearTimer_->stop();
    searchText_.clear();
    searchStrip_->clear();
    notFound_->hide();
}

bool ClientSyncDialog::notFoundShown() const
{
    // isHidden reports the label's own state even when the dialog is not on screen, where
    // isVisible would be false.
    return !notFound_->isHidden();
}

} // namespace al3
