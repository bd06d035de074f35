#pragma once

#include "assign/ClientDirectory.h"

#include <QDialog>
#include <QString>

#include <memory>

class QLabel;
class QTableView;
class QTextBrowser;
class QTimer;

namespace al3 {

class ClientListModel;
class Connection;
class IndexStrip;
class Prompt;

// The client picker "Clients": the KAV clients in name order with type-ahead
// search and the index strip, the highlighted client's name and address, and
// optionally the insured's name and address as a transaction gives them.
// Made for one use: the list is read afresh every time a picker opens.
class ClientPickerDialog : public QDialog {
    Q_OBJECT
public:
    ClientPickerDialog(Connection &connection, const QString &htmlPath, Prompt &prompt, QWidget *parent = nullptr);
    ~ClientPickerDialog() override;

    // Prepares the list (positioned on the client; when there is no such
    // client, on the suggested client for the transaction when that is a
    // confident one, else on the best guess from the insured's name) and the
    // insured pane, and shows the picker modally. Returns the dialog's result.
    int showModalAndJumpToClient(bool showAl3Information, int clientId, int transactionId);
    // The same preparation without showing the dialog (tests, previews).
    void prepare(bool showAl3Information, int clientId, int transactionId);

    // The chosen client: -1 and "ASSIGN" unless Ok chose one.
    int resultClientId() const { return resultClientId_; }
    QString resultKeyfield() const { return resultKeyfield_; }

    // The highlighted client; -1 when the list is empty.
    int currentClientId() const;
    QString searchText() const { return searchText_; }
    bool notFoundShown() const;
    QTableView *clientGrid() const { return grid_; }
    IndexStrip *indexStrip() const { return strip_; }
    QTextBrowser *clientPane() const { return clientPane_; }
    QTextBrowser *al3Pane() const { return al3Pane_; }
    QLabel *searchStrip() const { return searchStrip_; }

public slots:
    void accept() override;
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void typeAheadKey(int qtKey, const QString &keyText);
    void clearSearch();
    void jumpTo(const ClientEntry &client);
    bool jumpToPrefix(const QString &prefix);
    void showClient();
    void showAl3Pane();
    void indexClicked(int index, const QString &caption);
    void scrolled(int value);
    void report(const std::exception &e);

    Connection &connection_;
    QString htmlPath_;
    Prompt &prompt_;
    ClientDirectory directory_;
    ClientListModel *model_;
    QTableView *grid_;
    IndexStrip *strip_;
    QLabel *searchStrip_;
    QLabel *notFound_;
    QTextBrowser *clientPane_;
    QTextBrowser *al3Pane_;
    QTimer *clearTimer_;

    int resultClientId_ = -1;
    QString resultKeyfield_ = QStringLiteral("ASSIGN");
    QString searchText_;
    QString al3Name_;
    QString al3AddressRecord_;
    bool showAl3_ = false;
};

} // namespace al3
