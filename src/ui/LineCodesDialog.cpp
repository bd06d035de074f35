/*
 * Shows each line of business code with its KAV code in a grid, under an editable combo of KAV
 * codes with Apply and Clean buttons, and with a GridSearch strip beside the grid and its search
 * panel below. The constructor fills the combo from a query, then calls reload, which reads the
 * whole list from lines_ into list_ and rebuilds the grid. list_ and the grid rows match index for
 * index, and currentCode depends on that. Apply and Clean both act on the selected row's code.
 * Only Apply reloads afterwards, keeping the same code selected.
 */
#include "ui/LineCodesDialog.h"

#include "base/ErrorMessage.h"
#include "base/Prompt.h"
#include "store/Query.h"
#include "ui/GridSearch.h"
#include "ui/IndexStrip.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace al3 {

LineCodesDialog::LineCodesDialog(Connection &connection, Prompt &prompt, QWidget *parent)
    : QDialog(parent), prompt_(prompt), lines_(connection)
{
    setObjectName(QStringLiteral("frmLOB"));
    setWindowTitle(QStringLiteral("Line of Business Codes"));
    setStyleSheet(QStringLiteral("QDialog { background: white; }"));

    cbxKavCodes_ = new QComboBox;
    cbxKavCodes_->setObjectName(QStringLiteral("cbxKAVCodes"));
    cbxKavCodes_->setEditable(true);
    // NoInsert keeps typed text out of the drop-down list, and the line edit below cuts typed
    // codes at 30 characters.
    cbxKavCodes_->setInsertPolicy(QComboBox::NoInsert);
    cbxKavCodes_->lineEdit()->setMaxLength(30);
    cbxKavCodes_->setMinimumWidth(160);
    auto *btnApply = new QPushButton(QStringLiteral("Apply"));
    btnApply->setObjectName(QStringLiteral("btnApply"));
    auto *btnClean = new QPushButton(QStringLiteral("Clean"));
    btnClean->setObjectName(QStringLiteral("btnClean"));
    connect(btnApply, &QPushButton::clicked, this, &LineCodesDialog::apply);
    connect(btnClean, &QPushButton::clicked, this, &LineCodesDialog::clean);
    auto *header = new QHBoxLayout;
    header->addWidget(new QLabel(QStringLiteral("Assigned To:")));
    header->addWidget(cbxKavCodes_, 1);
    header->addWidget(btnApply);
    header->addWidget(btnClean);

    grdLines_ = new QTableWidget(0, 2);
    grdLines_->setObjectName(QStringLiteral("grdLOB"));
    grdLines_->setHorizontalHeaderLabels({QStringLiteral("LOB"), QStringLiteral("KAV Code")});
    grdLines_->horizontalHeader()->setStretchLastSection(true);
    grdLines_->verticalHeader()->hide();
    grdLines_->verticalHeader()->setDefaultSectionSize(20);
    grdLines_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdLines_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdLines_->setSelectionMode(QAbstractItemView::SingleSelection);

    auto *group = new QGroupBox(QStringLiteral("Codes"));
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addLayout(header);
    // GridSearch is given the grid and column 0, the LOB column; its strip and search panel are
    // placed in the layouts that follow.
    search_ = new GridSearch(grdLines_, 0);
    auto *gridRow = new QHBoxLayout;
    gridRow->addWidget(grdLines_, 1);
    gridRow->addWidget(search_->strip());
    groupLayout->addLayout(gridRow, 1);
    groupLayout->addWidget(search_->searchPanel());

    auto *btnClose = new QPushButton(QStringLiteral("Close"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group, 1);
    layout->addLayout(bottom);
    resize(480, 520);

    try {
        Query q(connection);
        loadCodeList(q, 3);
        // Codes are trimmed and blank ones are skipped, so a blank row from the query adds no
        // item.
        for (; !q.eof(); q.next())
            if (const QString code = q.text(QStringLiteral("code")).trimmed(); !code.isEmpty())
                cbxKavCodes_->addItem(code);
        // One empty item is added after all codes so that an empty choice can be picked from the
        // list.
        cbxKavCodes_->addItem(QString());
    } catch (const std::exception &e) {
        // If the query fails, the combo keeps whatever was added before the error, and the grid is
        // still loaded below.
        prompt_.error(errorMessage(e));
    }
    reload(QString());
}

void LineCodesDialog::reload(const QString &select)
{
    try {
        list_ = lines_.lines();
    } catch (const std::exception &e) {
        // On failure the list is emptied, so the grid shows no rows rather than stale ones.
        list_.clear();
        prompt_.error(errorMessage(e));
    }
    grdLines_->setRowCount(int(list_.size()));
    // The first row is the fallback when select matches no code. If several rows match, the loop
    // leaves the last one selected.
    int selectRow = 0;
    for (int row = 0; row < int(list_.size()); ++row) {
        grdLines_->setItem(row, 0, new QTableWidgetItem(list_.at(row).code));
        grdLines_->setItem(row, 1, new QTableWidgetItem(list_.at(row).kavCode));
        if (list_.at(row).code == select)
            selectRow = row;
    }
    // With an empty list no row is selected, and currentCode then returns an empty string.
    if (!list_.empty())
        grdLines_->selectRow(selectRow);
}

QString LineCodesDialog::currentCode() const
{
    const int row = grdLines_->currentRow();
    // currentRow is -1 when no row is current. The range check also covers a grid row that list_
    // no longer has.
    return row >= 0 && row < int(list_.size()) ? list_.at(row).code : QString();
}

void LineCodesDialog::selectLine(int row)
{
    grdLines_->selectRow(row);
}

void LineCodesDialog::setAssignedTo(const QString &code)
{
    cbxKavCodes_->setEditText(code);
}

void LineCodesDialog::apply()
{
    const QString code = currentCode();
    // Without a selected code nothing is saved and nothing is reloaded.
    if (code.isEmpty())
        return;
    try {
        switch (lines_.apply(code, cbxKavCodes_->currentText())) {
        case LineOfBusinessCodes::Outcome::Saved:
            break;
        case LineOfBusinessCodes::Outcome::Locked:
            prompt_.warn(QStringLiteral("Record is currently locked by another user."));
            break;
        case LineOfBusinessCodes::Outcome::Missing:
            prompt_.warn(QStringLiteral("This code has been deleted by another user."));
            break;
        }
    } catch (const std::exception &e) {
        prompt_.error(errorMessage(e));
    }
    // The reload runs after a save, a warning or an error alike, so the grid shows the stored
    // values. If the code is no longer listed, row 0 is selected instead.
    reload(code);
}

void LineCodesDialog::clean()
{
    const QString code = currentCode();
    if (code.isEmpty())
        return;
    // Declining returns before anything is changed.
    if (!prompt_.confirm(QStringLiteral(
            "This will replace all policy types associated with this LOB. \r\nDo you want to continue?")))
        return;
    try {
        // No reload follows, so the grid is left as it was.
        lines_.clean(code);
    } catch (const std::exception &e) {
        prompt_.error(errorMessage(e));
    }
}

} // namespace al3
