#pragma once

#include "assign/FullTransactionView.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

namespace al3 {

class Connection;

// "Current Transaction": one transaction's groups as a page, with the tree of
// groups beside it; double-clicking a group in the tree scrolls to it. Below,
// the history: the stored transactions of the same policy number, newest
// first, a page at a time; double-clicking (or Enter on) one shows it.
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

    QTreeWidget *historyList() const { return history_; }
    QPushButton *olderButton() const { return older_; }
    int shownTransactionId() const { return shownId_; }
    // Shows the transaction of a history entry; the list stays as it is.
    void openHistoryItem(QTreeWidgetItem *item);
    // Appends the next page of older transactions to the history.
    void showOlder();

private:
    void render(int transactionId);
    void loadHistory(int transactionId);
    void addHistoryPage();
    void markShown();

    FullTransactionView fullView_;
    QString htmlPath_;
    QTreeWidget *tree_;
    QStackedWidget *treeStack_;
    QTextBrowser *view_;
    QProgressBar *progress_;
    QLabel *historyLabel_;
    QTreeWidget *history_;
    QPushButton *older_;
    QString pageHtml_;
    int shownId_ = 0;
    int historyOf_ = 0; // the transaction whose policy the history lists
};

} // namespace al3
