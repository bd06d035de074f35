#pragma once

#include "assign/FullTransactionView.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QProgressBar;
class QStackedWidget;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

namespace al3 {

class Connection;

// "Current Transaction": one transaction's groups as a page, with the tree of
// groups beside it; double-clicking a group in the tree scrolls to it.
class TransactionViewDialog : public QDialog {
    Q_OBJECT
public:
    TransactionViewDialog(Connection &connection, const QString &htmlPath, QWidget *parent = nullptr);

    // Shows the transaction modally.
    int displayTransaction(int transactionId);
    // Renders the transaction into the page and the tree without showing it.
    void load(int transactionId);

    QTreeWidget *tree() const { return tree_; }
    QTextBrowser *view() const { return view_; }
    QString pageHtml() const { return pageHtml_; }
    void scrollToGroup(QTreeWidgetItem *item);

private:
    FullTransactionView fullView_;
    QString htmlPath_;
    QTreeWidget *tree_;
    QStackedWidget *treeStack_;
    QTextBrowser *view_;
    QProgressBar *progress_;
    QComboBox *history_;
    QString pageHtml_;
};

} // namespace al3
