/*
 * Shows the unassigned-transaction page that list_ renders as HTML in a text browser and acts on
 * the links clicked in it. followLink dispatches each link to a handler that shows a transaction,
 * adds or chooses a client, assigns a policy or changes the page. Each handler then rebuilds the
 * page through refreshHtml. Candidates are read in a first batch at opening and then in further
 * batches from a zero-interval timer while the window is idle. holdReading counts nested holds, so
 * no batch is read while a link is being handled or a child dialog is open.
 */
#include "ui/AssignWindow.h"

#include "assign/ClientDirectory.h"
#include "assign/ClientFromTransaction.h"
#include "assign/ManualAssignment.h"
#include "base/ErrorMessage.h"
#include "base/Prompt.h"
#include "html/LinkCommands.h"
#include "store/Connection.h"
#include "store/LiveTable.h"
#include "store/Query.h"
#include "store/RecordHelpers.h"
#include "ui/AddClientDialog.h"
#include "ui/ClientPickerDialog.h"
#include "ui/PolicyConfirmDialog.h"
#include "ui/TransactionViewDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace al3 {

namespace {

// The page-size choices in combo order; index 0 is the size every opening starts with.
constexpr int pageSizes[] = {10, 25, 50};
// Candidates read at opening, and then at a time while the window is idle.
constexpr int FirstCandidates = 500;
constexpr int MoreCandidates = 5000;

// Shows the wait cursor for its lifetime and restores it on every exit, including an exception.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace

AssignWindow::AssignWindow(Connection &connection, const QString &htmlPath, int userId, Prompt &prompt, QWidget *parent)
    : QDialog(parent), connection_(connection), htmlPath_(htmlPath), userId_(userId), prompt_(prompt), list_(htmlPath)
{
    setWindowTitle(tr("Assign Policy"));
    list_.setSuggestClients(true);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(9);
    setFont(font);

    auto *strip = new QWidget(this);
    strip->setAutoFillBackground(true);
    QPalette white = strip->palette();
    white.setColor(QPalette::Window, Qt::white);
    strip->setPalette(white);
    strip->setFixedHeight(33);
    pageSize_ = new QComboBox(strip);
    pageSize_->setMinimumWidth(169);
    auto *stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(6, 4, 6, 4);
    stripLayout->addWidget(pageSize_);
    stripLayout->addStretch(1);

    view_ = new QTextBrowser(this);
    view_->setFrameShape(QFrame::NoFrame);
    // The browser follows no link itself; anchorClicked hands each URL to followLink.
    view_->setOpenLinks(false);
    view_->setOpenExternalLinks(false);
    // Relative resources in the page resolve against the HTML folder.
    view_->setSearchPaths({htmlPath});
    QFont viewFont(QStringLiteral("Calibri"));
    viewFont.setPointSize(8);
    view_->document()->setDefaultFont(viewFont);
    connect(view_, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) { followLink(linkTargetFromUrl(url)); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(strip);
    layout->addWidget(view_, 1);
    resize(775, 512);

    // A single-shot timer with zero interval fires once the event loop is idle; readMoreCandidates
    // restarts it until every candidate is read, so reading happens in steps between user events.
    reader_ = new QTimer(this);
    reader_->setSingleShot(true);
    reader_->setInterval(0);
    connect(reader_, &QTimer::timeout, this, &AssignWindow::readMoreCandidates);
}

void AssignWindow::execute(Connection &connection, const QString &htmlPath, int userId, Prompt &prompt, QWidget *parent)
{
    AssignWindow window(connection, htmlPath, userId, prompt, parent);
    try {
        // When the first read fails, the error is shown and the window is never displayed.
        window.loadCandidates();
    } catch (const std::exception &e) {
        prompt.error(errorMessage(e));
        return;
    }
    window.exec();
}

void AssignWindow::loadCandidates()
{
    WaitCursor wait;
    Query settings(connection_);
    settings.open(QStringLiteral("select use_carrier_rights, use_directory_rights from al3data\\al3settings"));
    // A missing settings row turns both rights off.
    const bool carrierRights = !settings.eof() && settings.logical(QStringLiteral("use_carrier_rights"));
    const bool directoryRights = !settings.eof() && settings.logical(QStringLiteral("use_directory_rights"));
    settings.close();
    // Stops batch reading before the candidates are opened again.
    reader_->stop();
    list_.openCandidates(connection_, userId_, directoryRights, carrierRights, FirstCandidates);

    // Blocks pageSizeChanged while the combo is refilled; the rows per page are set directly below
    // instead.
    const QSignalBlocker block(pageSize_);
    pageSize_->clear();
    for (const int size : pageSizes)
        pageSize_->addItem(tr("%1 policies per page").arg(size), size);
    // loadCandidates may run more than once; opened_ keeps the signal from being connected twice.
    if (!opened_)
        connect(pageSize_, &QComboBox::currentIndexChanged, this, &AssignWindow::pageSizeChanged);
    opened_ = true;
    pageSize_->setCurrentIndex(0);
    list_.setRowsPerPage(pageSizes[0]);
    refreshHtml();
    if (!list_.allCandidatesRead())
        reader_->start();
}

void AssignWindow::readMoreCandidates()
{
    // Not while a link is handled or a dialog is open: it goes on afterwards.
    if (readingHeld_ > 0 || list_.allCandidatesRead())
        return;
    try {
        // False means more candidates remain, so the timer is restarted; an exception leaves it
        // stopped and ends reading.
        if (!list_.readMoreCandidates(connection_, MoreCandidates)) {
            reader_->start();
            return;
        }
        // Every candidate is known: the page links reach the last page.
        refreshHtml();
    } catch (const std::exception &e) {
        prompt_.error(errorMessage(e));
    }
}

void AssignWindow::pageSizeChanged(int index)
{
    const int size = pageSize_->itemData(index).toInt();
    if (size <= 0)
        return;
    // A size of 0 or less from itemData is ignored by the check above.
    list_.setRowsPerPage(size); // starts again at the first row
    try {
        refreshHtml();
    } catch (const std::exception &e) {
        prompt_.error(errorMessage(e));
    }
}

void AssignWindow::refreshHtml()
{
    const int first = list_.firstRow();
    const int perPage = list_.rowsPerPage();
    // firstRow counts from 1 while loadRows counts from 0: with first 11 and 10 per page, rows 10
    // up to 20 are loaded.
    list_.loadRows(connection_, first - 1, first - 1 + perPage);
    list_.refreshHTML(first, perPage);
    pageHtml_ = list_.produceUnassignedPage(QDir(htmlPath_).filePath(QStringLiteral("unassigned.html")));
    // setHtml resets the scroll bar, so its position is saved and put back.
    const int scroll = view_->verticalScrollBar()->value();
    view_->setHtml(pageHtml_);
    view_->verticalScrollBar()->setValue(scroll);
}

int AssignWindow::run(QDialog &dialog)
{
    // The hold lasts until the dialog closes; runDialog_, when set, runs the dialog in place of
    // exec.
    const auto held = holdReading();
    return runDialog_ ? runDialog_(dialog) : dialog.exec();
}

std::shared_ptr<void> AssignWindow::holdReading()
{
    ++readingHeld_;
    // The deleter runs when the last copy is destroyed, even though the pointer is null; holds
    // nest, as followLink holds and run holds again, and reading resumes only when the count is
    // back to 0.
    return std::shared_ptr<void>(nullptr, [this](void *) {
        if (--readingHeld_ == 0 && !list_.allCandidatesRead())
            reader_->start();
    });
}

void AssignWindow::followLink(const QString &target)
{
    const LinkCommand link = dispatchLink(target);
    const auto held = holdReading();
    try {
        switch (link.action) {
        case LinkAction::None:
            break;
        case LinkAction::ShowTransaction:
            showTransaction(link.transactionId);
            break;
        case LinkAction::AddClient:
            addClient(link.transactionId, link.row);
            break;
        case LinkAction::AssignToClient:
            assignToClient(link.clientId, link.transactionId, link.row);
            break;
        case LinkAction::ShowPage:
            list_.refreshHTML(link.firstRow, list_.rowsPerPage());
            refreshHtml();
            // A new page starts at its top-left instead of the kept scroll position.
            view_->verticalScrollBar()->setValue(0);
            view_->horizontalScrollBar()->setValue(0);
            break;
        case LinkAction::AssignToPolicy:
            assignToPolicy(link.target, link.transactionId, link.command, link.row);
            break;
        case LinkAction::ChooseClient:
            chooseClient(link.clientId, link.transactionId, link.row);
            break;
        }
    } catch (const std::exception &e) {
        prompt_.error(errorMessage(e));
    }
}

void AssignWindow::showTransaction(int transactionId)
{
    TransactionViewDialog viewer(connection_, htmlPath_, this);
    viewer.load(transactionId);
    run(viewer);
}

void AssignWindow::addClient(int transactionId, int rowIndex)
{
    // The link is stale when the transaction is no longer at that row; nothing is done.
    if (list_.indexOf(transactionId) != rowIndex)
        return;
    Query query(connection_);
    query.open(QStringLiteral("select \"type\", keyfield_search from al3data\\al3transactions where "
                              "transaction_id=%1")
                   .arg(transactionId));
    if (query.eof())
        return;
    const QString clientType = query.text(QStringLiteral("type"));
    const QString name = query.text(QStringLiteral("keyfield_search"));
    query.close();

    // The new client is appended to a table of its own that reads back only
    // the stored row once it is posted.
    LiveTable client(connection_, QStringLiteral("cinfo"));
    client.setFilter(QStringLiteral("id=-1"));
    // appendRecord and postRecord return true when they fail, which ends the add here.
    if (appendRecord(QStringLiteral("Client"), client, prompt_))
        return;
    fillClientFromTransaction(client, query, transactionId, userId_, clientType, name, connection_.serverNow());

    AddClientDialog dialog(client, connection_, prompt_, this);
    // Any result other than Accepted cancels the appended row.
    if (run(dialog) != QDialog::Accepted) {
        cancelRecord(QStringLiteral("Client"), client, prompt_);
        return;
    }
    // The id and keyfield are read before the filter moves to the new id, so that after posting
    // the table reads back the stored row.
    const int id = client.value(QStringLiteral("id")).toInt();
    const QString keyfield = client.text(QStringLiteral("keyfield"));
    client.setFilter(QStringLiteral("id=%1").arg(id));
    if (postRecord(QStringLiteral("Client"), client, prompt_)) {
        // Not stored: the row keeps what it offered before.
        cancelRecord(QStringLiteral("Client"), client, prompt_);
        return;
    }
    showClientOnRow(rowIndex, transactionId, keyfield, id);
}

void AssignWindow::assignToClient(int clientId, int transactionId, int rowIndex)
{
    // -1 means the row offers no client.
    if (clientId == -1)
        return;
    ClientPickerDialog picker(connection_, htmlPath_, prompt_, this);
    picker.prepare(true, clientId, transactionId);
    run(picker);
    // The picker gives -1 when no client was chosen.
    if (picker.resultClientId() == -1)
        return;
    showClientOnRow(rowIndex, transactionId, picker.resultKeyfield(), picker.resultClientId());
}

void AssignWindow::chooseClient(int clientId, int transactionId, int rowIndex)
{
    // Read afresh: the client may have been changed or removed since the page was made.
    const std::optional<ClientEntry> client = ClientDirectory(connection_).byId(clientId);
    if (!client) {
        prompt_.warn(tr("This client is no longer on file."));
        return;
    }
    showClientOnRow(rowIndex, transactionId, client->keyfield, client->id);
}

void AssignWindow::showClientOnRow(int rowIndex, int transactionId, const QString &keyfield, int clientId)
{
    // A row assigned or gone meanwhile keeps what it shows.
    if (!list_.updateUnassignedClientLink(rowIndex, transactionId, keyfield, clientId))
        return;
    Query query(connection_);
    // Rebuilds the row's policy links for the newly shown client before the page is redrawn.
    list_.buildUnassignedPolicyLinks(query, rowIndex, transactionId, clientId);
    refreshHtml();
}

void AssignWindow::assignToPolicy(int target, int transactionId, const QString &command, int rowIndex)
{
    PolicyConfirmDialog confirm(connection_, htmlPath_, this);
    confirm.prepare(transactionId, target, command, userId_);
    if (run(confirm) != QDialog::Accepted)
        return;
    // The row is checked again after the dialog closes; a transaction no longer at that row is
    // left alone.
    if (list_.indexOf(transactionId) != rowIndex)
        return;
    const AssignResult result = al3::assignToPolicy(connection_, transactionId, command, target, userId_);
    switch (result.outcome) {
    case AssignOutcome::Written:
        list_.markAssigned(rowIndex);
        break;
    // The row is still marked, with a note, because the transaction is no longer unassigned.
    case AssignOutcome::AssignedElsewhere:
        list_.markAssigned(rowIndex, tr("Assigned elsewhere"));
        prompt_.warn(assignOutcomeMessage(result.outcome));
        break;
    // Any other outcome only warns and leaves the page as it was.
    default:
        prompt_.warn(assignOutcomeMessage(result.outcome));
        return;
    }
    refreshHtml();
}

} // namespace al3
