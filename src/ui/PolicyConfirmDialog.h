#pragma once

#include <QDialog>
#include <QMap>
#include <QString>

class QLabel;
class QPushButton;
class QTextBrowser;

namespace al3 {

class Connection;

// "Policy Confirm": the KAV policy about to be overwritten above the AL3
// transaction that will overwrite it, or the transaction alone when it is to
// become a new policy. Only Ok lets the caller write. Ok is disabled, with the
// reason, when the KAV policy no longer exists.
class PolicyConfirmDialog : public QDialog {
    Q_OBJECT
public:
    PolicyConfirmDialog(Connection &connection, const QString &htmlPath, QWidget *parent = nullptr);

    // Shows the comparison modally; returns the dialog's result.
    int initializeComparison(int transactionId, int targetId, const QString &command);
    // Reads both cards without showing the dialog.
    void prepare(int transactionId, int targetId, const QString &command);

    QTextBrowser *kavPane() const { return kav_; }
    QTextBrowser *al3Pane() const { return al3_; }
    QPushButton *okButton() const { return ok_; }
    QString problem() const;

    // The tag values of each card.
    const QMap<QString, QString> &al3Values() const { return al3Values_; }
    const QMap<QString, QString> &kavValues() const { return kavValues_; }

private:
    void showCard(QTextBrowser *pane, const QMap<QString, QString> &values, const QString &image);

    Connection &connection_;
    QString htmlPath_;
    QTextBrowser *kav_;
    QTextBrowser *al3_;
    QLabel *problem_;
    QPushButton *ok_;
    QMap<QString, QString> al3Values_;
    QMap<QString, QString> kavValues_;
};

} // namespace al3
