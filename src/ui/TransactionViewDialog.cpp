/*
 * Shows one transaction as an HTML page built from a template, with a tree of its groups beside it
 * and a paged history of transactions of the same policy below. load renders the page and tree
 * through render, then starts the history through loadHistory. Opening a history entry re-renders
 * only the page and tree, leaving the history list and historyOf_ as they are. shownId_ records
 * the transaction on the page, and markShown uses it to bold and select the matching history row.
 * Each history page is fetched using the number of rows already listed as its offset, so showOlder
 * appends the next slice.
 */
#include "ui/TransactionViewDialog.h"

#include "base/ErrorMessage.h"
#include "html/TemplateProducer.h"
#include "ui/WidgetProgress.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace al3 {

namespace {

// History entries a page.
constexpr int historyPage = 50;

// ColumnCount comes last, so it equals the number of columns and bounds the loops in markShown.
enum HistoryColumn { Effective, Type, TransactionDate, Imported, Premium, Change, Carrier, Status, ColumnCount };

QString shortDate(const QDate &date)
{
    // An invalid date, such as a missing one, shows as an empty cell.
    return date.isValid() ? QLocale().toString(date, QLocale::ShortFormat) : QString();
}

QString amount(double value)
{
    return QString::number(value, 'f', 2);
}

QString typeText(const HistoryEntry &entry)
{
    // With no description, the code is shown alone, or "(no type)" if the code is blank too. With
    // a description, the code follows in brackets, with "blank" for an empty code; description "X"
    // and code "Y" give "X (Y)".
    const QString code = entry.transactionType.trimmed();
    if (entry.typeDescription.trimmed().isEmpty())
        return code.isEmpty() ? QObject::tr("(no type)") : code;
    return entry.typeDescription.trimmed() + QStringLiteral(" (") + (code.isEmpty() ? QObject::tr("blank") : code) +
           QLatin1Char(')');
}

QString statusText(const HistoryEntry &entry)
{
    QStringList status;
    if (entry.current)
        status << QObject::tr("Current");
    if (entry.assigned)
        status << QObject::tr("Assigned");
    // Gives an empty string when neither flag is set, and "Current, Assigned" when both are.
    return status.join(QStringLiteral(", "));
}

} // namespace

TransactionViewDialog::TransactionViewDialog(Connection &connection, const QString &htmlPath, QWidget *parent)
    : QDialog(parent), fullView_(connection), htmlPath_(htmlPath)
{
    setWindowTitle(tr("Current Transaction"));
    tree_ = new QTreeWidget(this);
    tree_->setHeaderHidden(true);
    QFont treeFont(QStringLiteral("Calibri"));
    treeFont.setPixelSize(12);
    tree_->setFont(treeFont);
    auto *loading = new QLabel(tr("Loading..."), this);
    loading->setAlignment(Qt::AlignCenter);
    // Index 0 is the tree and index 1 the loading label; render switches between them by index.
    treeStack_ = new QStackedWidget(this);
    treeStack_->addWidget(tree_);
    treeStack_->addWidget(loading);
    treeStack_->setFixedWidth(177);

    view_ = new QTextBrowser(this);
    // Links are not followed, so clicking one does not replace the page. The search path resolves
    // the page's relative resources against htmlPath.
    view_->setOpenLinks(false);
    view_->setSearchPaths({htmlPath});
    QFont viewFont(QStringLiteral("Calibri"));
    viewFont.setPointSize(9);
    view_->document()->setDefaultFont(viewFont);
    progress_ = new QProgressBar(this);
    progress_->setTextVisible(false);
    progress_->setMaximumHeight(12);

    history_ = new QTreeWidget(this);
    history_->setRootIsDecorated(false);
    history_->setUniformRowHeights(true);
    history_->setAllColumnsShowFocus(true);
    history_->setColumnCount(ColumnCount);
    history_->setHeaderLabels({tr("Effective"), tr("Type"), tr("Transaction date"), tr("Imported"), tr("Premium"),
                               tr("Change"), tr("Carrier"), tr("Status")});
    history_->headerItem()->setTextAlignment(Premium, Qt::AlignRight | Qt::AlignVCenter);
    history_->headerItem()->setTextAlignment(Change, Qt::AlignRight | Qt::AlignVCenter);
    history_->setToolTip(tr("Double-click a transaction to show it"));
    history_->setMinimumHeight(110);
    historyLabel_ = new QLabel(tr("History:"), this);
    historyLabel_->setBuddy(history_);
    older_ = new QPushButton(tr("Show older transactions"), this);
    older_->hide();
    auto *close = new QPushButton(tr("Close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // itemActivated covers both double-click and Enter on a history row.
    connect(history_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) { openHistoryItem(item); });
    connect(older_, &QPushButton::clicked, this, &TransactionViewDialog::showOlder);
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) { scrollToGroup(item); });

    auto *right = new QVBoxLayout;
    right->setSpacing(2);
    right->addWidget(view_, 1);
    right->addWidget(progress_);
    auto *top = new QHBoxLayout;
    top->addWidget(treeStack_);
    top->addLayout(right, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(older_);
    bottom->addStretch(1);
    bottom->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 4);
    layout->addWidget(historyLabel_);
    layout->addWidget(history_, 1);
    layout->addLayout(bottom);
    resize(820, 680);
}

void TransactionViewDialog::load(int transactionId)
{
    render(transactionId);
    loadHistory(transactionId);
}

void TransactionViewDialog::render(int transactionId)
{
    // shownId_ is set before anything can fail, so markShown still highlights the requested row
    // after a failed render.
    shownId_ = transactionId;
    tree_->clear();
    treeStack_->setCurrentIndex(1); // "Loading..."
    tree_->setEnabled(false);
    WidgetProgress progress(progress_, nullptr);
    RenderedTransaction rendered;
    // If fetching fails, rendered stays default-constructed, the page shows the escaped error
    // text, and the tree stays empty. If only the templating fails, the tree is still built from
    // rendered.nodes.
    try {
        rendered = fullView_.showTransaction(transactionId, progress);
        TemplateProducer producer(
            [&rendered](const QString &tag, const TemplateProducer::TagParams &) -> std::optional<QString> {
                if (tag == QLatin1String("AL3Data"))
                    return rendered.html;
                return std::nullopt;
            });
        producer.setTemplateFile(QDir(htmlPath_).filePath(QStringLiteral("transactionview.html")));
        pageHtml_ = producer.produce();
    } catch (const std::exception &e) {
        pageHtml_ = QStringLiteral("<p>") + errorMessage(e).toHtmlEscaped() + QStringLiteral("</p>");
    }
    view_->setHtml(pageHtml_);
    view_->moveCursor(QTextCursor::Start);

    QList<QTreeWidgetItem *> items;
    // A node's parent is an index into the items already created, so each parent must come before
    // its children. If that index is not filled yet, items.value returns null and the node becomes
    // top-level.
    for (const GroupNode &node : rendered.nodes) {
        QTreeWidgetItem *parent = node.parent >= 0 ? items.value(node.parent) : nullptr;
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
        item->setText(0, node.caption.trimmed());
        item->setData(0, Qt::UserRole, node.groupId);
        items << item;
    }
    tree_->expandAll();
    tree_->setEnabled(true);
    treeStack_->setCurrentIndex(0);
}

void TransactionViewDialog::loadHistory(int transactionId)
{
    history_->clear();
    historyOf_ = transactionId;
    addHistoryPage();
}

void TransactionViewDialog::addHistoryPage()
{
    TransactionHistory page;
    try {
        // The offset is the number of rows already listed. Repeated calls therefore page
        // backwards: after two pages of 50, the third starts at 100.
        page = fullView_.history(historyOf_, history_->topLevelItemCount(), historyPage);
    } catch (const std::exception &e) {
        // On failure, the error goes into the label and the older button is hidden, which stops
        // paging. Rows already listed stay.
        historyLabel_->setText(tr("History: %1").arg(errorMessage(e)));
        older_->hide();
        return;
    }
    for (const HistoryEntry &entry : page.entries) {
        auto *item = new QTreeWidgetItem(history_);
        item->setData(0, Qt::UserRole, entry.transactionId);
        item->setText(Effective, shortDate(entry.effectiveDate));
        item->setText(Type, typeText(entry));
        item->setText(TransactionDate, shortDate(entry.transactionDate));
        item->setText(Imported, shortDate(entry.importDate));
        // Premium and change are optional, and an absent one leaves its cell empty. A positive
        // change gets an explicit "+", so 12.5 shows as "+12.50"; a negative change keeps its own
        // minus.
        if (entry.premium)
            item->setText(Premium, amount(*entry.premium));
        if (entry.premiumChange)
            item->setText(Change,
                          (*entry.premiumChange > 0 ? QStringLiteral("+") : QString()) + amount(*entry.premiumChange));
        item->setTextAlignment(Premium, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(Change, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(Carrier, entry.carrier);
        item->setText(Status, statusText(entry));
    }
    const int shown = history_->topLevelItemCount();
    const QString number = page.policyNumber.trimmed();
    // Without a policy number, an empty list keeps the plain "History:" label; otherwise the label
    // explains that no other transactions can be looked up. With a number, page.more means older
    // ones exist, so the label counts only the newest shown. Otherwise it gives the total, or
    // "alone" for one.
    if (number.isEmpty())
        historyLabel_->setText(
            shown == 0 ? tr("History:") : tr("History: this transaction has no policy number to look for others by."));
    else
        historyLabel_->setText(page.more ? tr("History of policy %1: the newest %2 transactions").arg(number).arg(shown)
                               : shown == 1 ? tr("History of policy %1: this transaction alone").arg(number)
                                            : tr("History of policy %1: %2 transactions").arg(number).arg(shown));
    // markShown runs after every page, so a newly appended row for the shown transaction gets
    // highlighted and the columns fit the new rows.
    older_->setVisible(page.more);
    markShown();
}

void TransactionViewDialog::showOlder()
{
    addHistoryPage();
}

void TransactionViewDialog::openHistoryItem(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const int id = item->data(0, Qt::UserRole).toInt();
    // Non-positive ids and the transaction already shown are skipped, so activating the current
    // row again does not re-render it.
    if (id <= 0 || id == shownId_)
        return;
    render(id);
    markShown();
}

// The entry of the transaction on the page is bold and selected; the columns
// fit the bold text too.
void TransactionViewDialog::markShown()
{
    for (int i = 0; i < history_->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = history_->topLevelItem(i);
        const bool shown = item->data(0, Qt::UserRole).toInt() == shownId_;
        // Every row has its font reset, which also un-bolds the previously shown entry.
        QFont font = history_->font();
        font.setBold(shown);
        for (int column = 0; column < ColumnCount; ++column)
            item->setFont(column, font);
        if (shown)
            history_->setCurrentItem(item);
    }
    for (int column = 0; column < ColumnCount; ++column)
        history_->resizeColumnToContents(column);
}

int TransactionViewDialog::displayTransaction(int transactionId)
{
    load(transactionId);
    // exec blocks until the dialog closes, and its result is passed back.
    return exec();
}

void TransactionViewDialog::scrollToGroup(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // The group id stored on the tree item maps through FullTransactionView::anchorName to the
    // matching anchor in the page.
    view_->scrollToAnchor(FullTransactionView::anchorName(item->data(0, Qt::UserRole).toInt()));
}

} // namespace al3
