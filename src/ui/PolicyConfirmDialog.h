#pragma once

#include "assign/PolicyChanges.h"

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
// reason, when the KAV policy no longer exists. Below the cards, field by
// field, what Ok writes into the KAV policy: the fields that change, old and
// new, and behind a toggle the ones that stay as they are (for a new policy,
// the values it gets, blank ones behind the toggle).
class PolicyConfirmDialog : public QDialog {
    Q_OBJECT
public:
    PolicyConfirmDialog(Connection &connection, const QString &htmlPath, QWidget *parent = nullptr);

    // Shows the comparison modally; returns the dialog's result.
    int initializeComparison(int transactionId, int targetId, const QString &command, int userId = -1);
    // Reads both cards and the field changes without showing the dialog.
    // userId is the person who assigns (below 0: unknown, the "changed by"
    // field is left out of the list).
    void prepare(int transactionId, int targetId, const QString &command, int userId = -1);

    QTextBrowser *kavPane() const { return kav_; }
    QTextBrowser *al3Pane() const { return al3_; }
    QPushButton *okButton() const { return ok_; }
    QTextBrowser *changesPane() const { return changesPane_; }
    QPushButton *unchangedToggle() const { return unchangedToggle_; }
    const PolicyChanges &changes() const { return changes_; }
    QString problem() const;

    // The tag values of each card.
    const QMap<QString, QString> &al3Values() const { return al3Values_; }
    const QMap<QString, QString> &kavValues() const { return kavValues_; }

private:
    void showCard(QTextBrowser *pane, const QMap<QString, QString> &values, const QString &image);
    void showChanges();

    Connection &connection_;
    QString htmlPath_;
    QTextBrowser *kav_;
    QTextBrowser *al3_;
    QTextBrowser *changesPane_;
    QPushButton *unchangedToggle_;
    QLabel *problem_;
    QPushButton *ok_;
    PolicyChanges changes_;
    QMap<QString, QString> al3Values_;
    QMap<QString, QString> kavValues_;
};

} // namespace al3
