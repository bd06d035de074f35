/*
 * Lets the user keep the download program's folder, the auto-download flag and a list of described
 * download folders. The constructor lays out the window, reads the installation settings once and
 * fills the grid. Add, Edit and Delete each change the list through the store and then reload the
 * grid from it, so the grid always reflects the store rather than local edits. The two settings
 * are compared with what was read and written only in done(), which every way of closing passes
 * through.
 */
#include "ui/DownloadPathsDialog.h"

#include "base/ErrorMessage.h"
#include "base/Prompt.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace al3 {

DownloadPathsDialog::DownloadPathsDialog(Connection &connection, Prompt &prompt, QWidget *parent)
    : QDialog(parent), connection_(connection), prompt_(prompt), paths_(connection)
{
    setObjectName(QStringLiteral("frmPaths"));
    setWindowTitle(QStringLiteral("AL3 Search Paths"));
    setStyleSheet(QStringLiteral("QDialog { background: white; }"));
    // Default folder chooser: QFileDialog returns an empty string on cancel, which is turned into
    // nullopt, and a chosen folder is converted to native separators. setFolderChooser() and
    // setFieldsAsker() can replace these defaults.
    chooseFolder_ = [](QWidget *owner, const QString &start) -> std::optional<QString> {
        const QString folder = QFileDialog::getExistingDirectory(owner, QString(), start);
        if (folder.isEmpty())
            return std::nullopt;
        return QDir::toNativeSeparators(folder);
    };
    askFields_ = &RecordEditDialog::ask;

    edtIvans_ = new QLineEdit;
    edtIvans_->setObjectName(QStringLiteral("edtIvans"));
    edtIvans_->setMaxLength(255);
    auto *btnBrowse = new QToolButton;
    btnBrowse->setObjectName(QStringLiteral("btnIvansBrowse"));
    btnBrowse->setText(QStringLiteral("..."));
    btnBrowse->setToolTip(QStringLiteral("Choose the folder of the download program"));
    connect(btnBrowse, &QToolButton::clicked, this, &DownloadPathsDialog::browseIvansPath);
    auto *ivansRow = new QHBoxLayout;
    ivansRow->addWidget(new QLabel(QStringLiteral("IVANS Path:")));
    ivansRow->addWidget(edtIvans_, 1);
    ivansRow->addWidget(btnBrowse);

    chkAutoDownload_ = new QCheckBox(QStringLiteral("Auto download"));
    chkAutoDownload_->setObjectName(QStringLiteral("chkAutoDownload"));

    grdPaths_ = new QTableWidget(0, 2);
    grdPaths_->setObjectName(QStringLiteral("grdPaths"));
    grdPaths_->setHorizontalHeaderLabels({QStringLiteral("Path Description"), QStringLiteral("Path")});
    grdPaths_->horizontalHeader()->setStretchLastSection(true);
    grdPaths_->setColumnWidth(0, 180);
    grdPaths_->verticalHeader()->hide();
    grdPaths_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPaths_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdPaths_->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(grdPaths_, &QTableWidget::cellDoubleClicked, this, &DownloadPathsDialog::editPath);

    btnAdd_ = new QPushButton(QStringLiteral("Add"));
    btnAdd_->setObjectName(QStringLiteral("btnAdd"));
    btnEdit_ = new QPushButton(QStringLiteral("Edit"));
    btnEdit_->setObjectName(QStringLiteral("btnEdit"));
    btnDelete_ = new QPushButton(QStringLiteral("Delete"));
    btnDelete_->setObjectName(QStringLiteral("btnDelete"));
    connect(btnAdd_, &QPushButton::clicked, this, &DownloadPathsDialog::addPath);
    connect(btnEdit_, &QPushButton::clicked, this, &DownloadPathsDialog::editPath);
    connect(btnDelete_, &QPushButton::clicked, this, &DownloadPathsDialog::deletePath);
    auto *tools = new QHBoxLayout;
    tools->addWidget(btnAdd_);
    tools->addWidget(btnEdit_);
    tools->addWidget(btnDelete_);
    tools->addStretch(1);

    auto *group = new QGroupBox(QStringLiteral("AL3 Search Paths"));
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addLayout(tools);
    groupLayout->addWidget(grdPaths_);

    auto *btnClose = new QPushButton(QStringLiteral("Close"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(ivansRow);
    layout->addWidget(chkAutoDownload_);
    layout->addWidget(group, 1);
    layout->addLayout(bottom);
    resize(600, 400);

    // If reading fails, the error is shown and the window still opens with whatever read_ already
    // holds. storedIvansPath_ starts equal to read_.ivansPath, so done() writes nothing unless the
    // path is changed.
    try {
        read_ = InstallationSettings::read(connection_);
    } catch (const std::exception &e) {
        prompt_.error(errorMessage(e));
    }
    storedIvansPath_ = read_.ivansPath;
    edtIvans_->setText(read_.ivansPath);
    chkAutoDownload_->setChecked(read_.autoDownload);
    refreshPaths();
}

void DownloadPathsDialog::refreshPaths(int selectId)
{
    // A failed listing empties list_, so the grid is cleared and Edit and Delete are disabled
    // rather than left pointing at stale rows.
    try {
        list_ = paths_.list();
    } catch (const std::exception &e) {
        list_.clear();
        prompt_.error(errorMessage(e));
    }
    grdPaths_->setRowCount(int(list_.size()));
    // The row whose id matches selectId is selected; when no row matches, the first row is.
    int selectRow = 0;
    for (int row = 0; row < int(list_.size()); ++row) {
        const auto &p = list_.at(row);
        grdPaths_->setItem(row, 0, new QTableWidgetItem(p.description));
        grdPaths_->setItem(row, 1, new QTableWidgetItem(p.path));
        if (p.id == selectId)
            selectRow = row;
    }
    if (!list_.empty())
        grdPaths_->selectRow(selectRow);
    setPathsButtonState();
}

void DownloadPathsDialog::setPathsButtonState()
{
    btnEdit_->setEnabled(!list_.empty());
    btnDelete_->setEnabled(!list_.empty());
}

// Returns 0 when there is no current row, and deletePath() treats 0 as "nothing to delete".
int DownloadPathsDialog::currentPathId() const
{
    const int row = grdPaths_->currentRow();
    return row >= 0 && row < int(list_.size()) ? list_.at(row).id : 0;
}

void DownloadPathsDialog::browseIvansPath()
{
    // The browser starts at the trimmed text in the box, or at the last folder chosen anywhere in
    // this window when the box is empty. Text typed into the box is written on close only after it
    // has passed through here, because done() compares storedIvansPath_, not the box.
    const QString start = edtIvans_->text().trimmed().isEmpty() ? lastFolder_ : edtIvans_->text().trimmed();
    if (const auto folder = chooseFolder_(this, start)) {
        edtIvans_->setText(*folder);
        lastFolder_ = *folder;
    }
    // The path typed by hand is kept too, when it is confirmed this way.
    storedIvansPath_ = edtIvans_->text().trimmed();
}

// Asks for the description and then the folder; cancelling either step returns false and saves
// nothing. An id of 0 means a new path. A store error is shown but still returns true, so the
// caller reloads the grid and shows what was actually saved.
bool DownloadPathsDialog::savePath(int id, const QString &oldDescription, const QString &oldPath)
{
    const auto values = askFields_(this, QStringLiteral("Add/Edit Path"), QStringLiteral("Path"),
                                   {{QStringLiteral("Description"), oldDescription, 100, false}});
    if (!values)
        return false;
    const auto folder = chooseFolder_(this, oldPath.isEmpty() ? lastFolder_ : oldPath);
    if (!folder)
        return false;
    lastFolder_ = *folder;
    try {
        if (id == 0)
            paths_.add(*folder, values->value(0));
        else
            paths_.update(id, *folder, values->value(0));
    } catch (const std::exception &e) {
        prompt_.error(errorMessage(e));
    }
    return true;
}

void DownloadPathsDialog::addPath()
{
    if (savePath(0, QString(), QString()))
        refreshPaths();
}

void DownloadPathsDialog::editPath()
{
    const int row = grdPaths_->currentRow();
    if (row < 0 || row >= int(list_.size()))
        return;
    // A copy is taken because refreshPaths() replaces list_, and p.id is still needed afterwards
    // to reselect the edited row.
    const auto p = list_.at(row);
    if (savePath(p.id, p.description, p.path))
        refreshPaths(p.id);
}

void DownloadPathsDialog::deletePath()
{
    const int id = currentPathId();
    if (id == 0)
        return;
    try {
        paths_.remove(id);
    } catch (const std::exception &e) {
        prompt_.error(errorMessage(e));
    }
    refreshPaths();
}

void DownloadPathsDialog::done(int result)
{
    // Only what this window changed is written, so a change made meanwhile on
    // another workstation to the other setting stays.
    try {
        // read_ is updated after each successful write. If the second write fails and the user
        // keeps the window open, a later close then does not write the first setting again.
        if (storedIvansPath_ != read_.ivansPath) {
            InstallationSettings::saveIvansPath(connection_, storedIvansPath_);
            read_.ivansPath = storedIvansPath_;
        }
        if (chkAutoDownload_->isChecked() != read_.autoDownload) {
            InstallationSettings::saveAutoDownload(connection_, chkAutoDownload_->isChecked());
            read_.autoDownload = chkAutoDownload_->isChecked();
        }
    } catch (const std::exception &e) {
        // Declining the confirmation returns without calling QDialog::done, so the window stays
        // open and the unsaved values can be retried.
        if (!prompt_.confirm(errorMessage(e) + QStringLiteral("\r\nClose without saving the settings?")))
            return;
    }
    QDialog::done(result);
}

} // namespace al3
