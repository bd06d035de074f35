#include "ui/TransactionViewDialog.h"

#include "base/ErrorMessage.h"
#include "html/TemplateProducer.h"
#include "ui/WidgetProgress.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace al3 {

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
    treeStack_ = new QStackedWidget(this);
    treeStack_->addWidget(tree_);
    treeStack_->addWidget(loading);
    treeStack_->setFixedWidth(177);

    view_ = new QTextBrowser(this);
    view_->setOpenLinks(false);
    view_->setSearchPaths({htmlPath});
    QFont viewFont(QStringLiteral("Calibri"));
    viewFont.setPointSize(9);
    view_->document()->setDefaultFont(viewFont);
    progress_ = new QProgressBar(this);
    progress_->setTextVisible(false);
    progress_->setMaximumHeight(12);

    history_ = new QComboBox(this);
    history_->setMinimumWidth(200);
    auto *historyLabel = new QLabel(tr("History:"), this);
    historyLabel->setBuddy(history_);
    auto *close = new QPushButton(tr("Close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(history_, &QComboBox::activated, this, [this](int index) {
        const int id = history_->itemData(index).toInt();
        if (id > 0)
            load(id);
    });
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) { scrollToGroup(item); });

    auto *right = new QVBoxLayout;
    right->setSpacing(2);
    right->addWidget(view_, 1);
    right->addWidget(progress_);
    auto *top = new QHBoxLayout;
    top->addWidget(treeStack_);
    top->addLayout(right, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(historyLabel);
    bottom->addWidget(history_);
    bottom->addStretch(1);
    bottom->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    resize(760, 560);
}

void TransactionViewDialog::load(int transactionId)
{
    tree_->clear();
    treeStack_->setCurrentIndex(1); // "Loading..."
    tree_->setEnabled(false);
    WidgetProgress progress(progress_, nullptr);
    RenderedTransaction rendered;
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

int TransactionViewDialog::displayTransaction(int transactionId)
{
    load(transactionId);
    return exec();
}

void TransactionViewDialog::scrollToGroup(QTreeWidgetItem *item)
{
    if (!item)
        return;
    view_->scrollToAnchor(FullTransactionView::anchorName(item->data(0, Qt::UserRole).toInt()));
}

} // namespace al3
