#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QSqlQueryModel;
class QTableView;
class QTextBrowser;
class QTimer;

namespace al3 {

class Database;
class IndexStrip;
class Prompt;

// "Client Sync": the clients whose address on file differs from the address
// of a transaction assigned to them, both addresses side by side, and Sync,
// Ignore and Ignore All.
class ClientSyncDialog : public QDialog {
    Q_OBJECT

public:
    ClientSyncDialog(Database &dbs, Prompt &prompt, QWidget *parent = nullptr);

    void btnSyncClick();
    void btnIgnoreClick();
    void btnIgnoreAllClick();
    void reload();
    int rowCount() const;
    QTableView *grid() const { return grdClients_; }
    // Moves to the first client whose name begins with the text (letter case ignored).
    bool locateClient(const QString &prefix);
    // One key typed in the grid: the type-ahead search.
    void typeAheadKey(int qtKey, const QString &keyText);
    void clearTypeAhead();
    QString searchText() const { return searchText_; }
    bool notFoundShown() const;
    IndexStrip *indexStrip() const { return strip_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showCurrent();
    void setButtonState();
    QString pane(bool al3Side) const;

    Database &dbs_;
    Prompt &prompt_;
    QSqlQueryModel *model_ = nullptr;
    QTableView *grdClients_ = nullptr;
    QLabel *lblName_ = nullptr;
    QTextBrowser *htmInfo_ = nullptr;
    QTextBrowser *htmAl3Info_ = nullptr;
    QPushButton *btnSync_ = nullptr;
    QPushButton *btnIgnore_ = nullptr;
    IndexStrip *strip_ = nullptr;
    QLabel *searchStrip_ = nullptr;
    QLabel *notFound_ = nullptr;
    QTimer *clearTimer_ = nullptr;
    QString searchText_;
};

} // namespace al3
