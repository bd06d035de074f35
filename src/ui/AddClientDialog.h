#pragma once

#include <QDialog>
#include <QMap>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;

namespace al3 {

class Connection;
class LiveTable;
class Prompt;

// "Add Client": edits the client row that the caller has appended to `client`
// and filled from a transaction. OK checks the entries, asks about another
// client at the same address, takes the new client's number and completes the
// row; the caller posts it (or cancels it after Cancel). The dialog never posts.
class AddClientDialog : public QDialog {
    Q_OBJECT
public:
    AddClientDialog(LiveTable &client, Connection &connection, Prompt &prompt, QWidget *parent = nullptr);
    ~AddClientDialog() override;

    // The boxes, by column name (free boxes by their column too), for tests.
    QLineEdit *edit(const QString &column) const { return edits_.value(column); }
    QComboBox *combo(const QString &column) const { return combos_.value(column); }
    QDateEdit *customerSince() const { return since_; }

    // How long OK waits for the client number when another workstation holds it.
    void setCounterWait(int milliseconds) { counterWait_ = milliseconds; }

public slots:
    void accept() override;

private:
    QLineEdit *addEdit(const QString &column, int maxLength);
    QComboBox *addYesNo(const QString &column);
    void loadRecord();
    bool checkInformation();
    void updateInformation(int id);
    bool refuse(const QString &message, QWidget *focus);
    void focusMoved(QWidget *now);

    LiveTable &client_;
    Connection &connection_;
    Prompt &prompt_;
    QMap<QString, QLineEdit *> edits_;
    QMap<QString, QComboBox *> combos_;
    QDateEdit *since_ = nullptr;
    QList<QGroupBox *> groups_;
    int counterWait_ = 10000;
    QMetaObject::Connection focusWatch_;
};

} // namespace al3
