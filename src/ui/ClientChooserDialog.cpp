/*
 * Builds a small modal chooser that lists clients by name prefix. Each change of the search text
 * runs search() again, which refills the list with at most 100 matching cinfo rows and keeps each
 * client's id in the item's UserRole. clientId() reads that id from the current item, and
 * chooseClient() runs the dialog and returns the id, or -1 when it is cancelled.
 */
#include "ui/ClientChooserDialog.h"

#include "base/ErrorMessage.h"
#include "store/Connection.h"
#include "store/Query.h"
#include "store/SqlLiterals.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace al3 {

ClientChooserDialog::ClientChooserDialog(Connection &connection, QWidget *parent)
    : QDialog(parent), connection_(connection)
{
    setWindowTitle(QStringLiteral("Choose Client"));
    setObjectName(QStringLiteral("frmChooseClient"));
    edtSearch_ = new QLineEdit;
    edtSearch_->setObjectName(QStringLiteral("edtSearch"));
    edtSearch_->setPlaceholderText(QStringLiteral("Type the beginning of the client's name"));
    lstClients_ = new QListWidget;
    lstClients_->setObjectName(QStringLiteral("lstClients"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(lstClients_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(edtSearch_, &QLineEdit::textChanged, this, &ClientChooserDialog::search);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Client name:")));
    layout->addWidget(edtSearch_);
    layout->addWidget(lstClients_, 1);
    layout->addWidget(buttons);
    resize(380, 420);
    // An empty prefix fills the list with the first 100 clients before anything has been typed.
    search(QString());
}

void ClientChooserDialog::search(const QString &prefix)
{
    lstClients_->clear();
    try {
        Query query(connection_);
        // The trimmed prefix is turned into a LIKE pattern and quoted. Ordering by keyfield and
        // then id keeps clients that share a name in a fixed order.
        query.open(QStringLiteral("select top 100 id, keyfield from cinfo where keyfield like ") +
                   quoteSql(likePattern(prefix.trimmed(), false, true)) + QStringLiteral(" order by keyfield, id"));
        for (; !query.eof(); query.next()) {
            auto *item = new QListWidgetItem(query.text(QStringLiteral("keyfield")).trimmed());
            item->setData(Qt::UserRole, query.integer(QStringLiteral("id")));
            lstClients_->addItem(item);
        }
    } catch (const std::exception &e) {
        // The error text becomes a list item with no UserRole data, so clientId() returns -1 when
        // that item is the current one.
        lstClients_->addItem(errorMessage(e));
    }
    // The first row is made current so that OK picks it without a click.
    if (lstClients_->count() > 0)
        lstClients_->setCurrentRow(0);
}

int ClientChooserDialog::clientId() const
{
    const QListWidgetItem *item = lstClients_->currentItem();
    // Returns -1 when nothing is current or when the current item is an error line.
    return item && item->data(Qt::UserRole).isValid() ? item->data(Qt::UserRole).toInt() : -1;
}

int ClientChooserDialog::resultCount() const
{
    return lstClients_->count();
}

void ClientChooserDialog::selectRow(int row)
{
    lstClients_->setCurrentRow(row);
}

int ClientChooserDialog::chooseClient(Connection &connection, QWidget *parent)
{
    ClientChooserDialog dialog(connection, parent);
    // Cancel, Escape and closing the window all give -1.
    return dialog.exec() == QDialog::Accepted ? dialog.clientId() : -1;
}

} // namespace al3
