#pragma once

#include <QDialog>
#include <functional>

class QPushButton;
class QTableView;
class QTextBrowser;

namespace al3 {

class Database;
class PolicyListModel;
class Prompt;

// "Move Policy": a From and a To client chosen with the client picker, the
// From client's policies, and Move of the selected ones to the To client.
class MovePolicyDialog : public QDialog {
    Q_OBJECT

public:
    // Picks a client: given the side's current id, returns the chosen id or -1.
    using ClientPicker = std::function<int(int currentId)>;

    MovePolicyDialog(Database &dbs, Prompt &prompt, QWidget *parent = nullptr);
    void setClientPicker(ClientPicker picker) { picker_ = std::move(picker); }

    // "Choose Client" of a side (0: From, 1: To).
    void btnClientClick(int side);
    void btnMoveClick();
    void updateMoveButton();
    int fromId() const { return fromId_; }
    int toId() const { return toId_; }
    QTableView *grid() const { return grdPolicies_; }
    PolicyListModel *policies() const { return model_; }

private:
    void showClient(QTextBrowser *pane, int clientId);
    void refreshPolicies();

    Database &dbs_;
    Prompt &prompt_;
    ClientPicker picker_;
    int fromId_ = -1;
    int toId_ = -1;
    QTextBrowser *htmFrom_ = nullptr;
    QTextBrowser *htmTo_ = nullptr;
    PolicyListModel *model_ = nullptr;
    QTableView *grdPolicies_ = nullptr;
    QPushButton *btnMove_ = nullptr;
};

} // namespace al3
