#pragma once

#include <QDialog>

class QLineEdit;
class QListWidget;

namespace al3 {

class Connection;

// A small client chooser: the clients whose name begins with the typed text
// (up to 100, through the name index), one chosen with OK or a double click.
class ClientChooserDialog : public QDialog {
    Q_OBJECT

public:
    ClientChooserDialog(Connection &connection, QWidget *parent = nullptr);
    void search(const QString &prefix);
    int clientId() const;
    int resultCount() const;
    void selectRow(int row);

    // Shows the chooser; the chosen client's id, or -1 when cancelled.
    static int chooseClient(Connection &connection, QWidget *parent);

private:
    Connection &connection_;
    QLineEdit *edtSearch_ = nullptr;
    QListWidget *lstClients_ = nullptr;
};

} // namespace al3
