/*
 * Builds and runs the "Restore from File" dialog. Seven check boxes choose which policy fields to
 * bring back, and a path field names the old file. Restore passes both to restorePoliciesFromFile
 * on the AL3 connection, with a progress bar, and reports the resulting counts through Prompt.
 * setFile and setFields prefill the controls and fields reads them back. While a restore runs,
 * busy_ is held by a BusyScope, and restore, closeEvent and reject all check busy_, so a second
 * restore or a close through these paths is refused meanwhile.
 */
#include "ui/RestoreFromFileDialog.h"

#include "base/ErrorMessage.h"
#include "base/Prompt.h"
#include "store/Database.h"
#include "ui/BusyScope.h"
#include "ui/WidgetProgress.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace al3 {

namespace {
// Makes a check box with the given caption and object name, the name by which QObject::findChild
// can locate it.
QCheckBox *box(const QString &caption, const QString &name)
{
    auto *b = new QCheckBox(caption);
    b->setObjectName(name);
    return b;
}
} // namespace

RestoreFromFileDialog::RestoreFromFileDialog(Database &dbs, Prompt &prompt, QWidget *parent)
    : QDialog(parent), dbs_(dbs), prompt_(prompt)
{
    setWindowTitle(QStringLiteral("Restore from File"));
    setObjectName(QStringLiteral("frmRestore"));

    chkType_ = box(QStringLiteral("Policy Line of Business"), QStringLiteral("chkType"));
    chkPremium_ = box(QStringLiteral("Premium"), QStringLiteral("chkPremium"));
    chkPeriod_ = box(QStringLiteral("Period Start and End"), QStringLiteral("chkPeriod"));
    chkActive_ = box(QStringLiteral("Active"), QStringLiteral("chkActive"));
    chkTermDate_ = box(QStringLiteral("Termination Date"), QStringLiteral("chkTermDate"));
    chkTermReason_ = box(QStringLiteral("Termination Reason"), QStringLiteral("chkTermReason"));
    chkQuoted_ = box(QStringLiteral("Quoted Premium"), QStringLiteral("chkQuotedPremium"));
    auto *fieldsBox = new QGroupBox(QStringLiteral("Replacement Fields"));
    auto *grid = new QGridLayout(fieldsBox);
    const QList<QCheckBox *> boxes = {chkType_,     chkPremium_,    chkPeriod_, chkActive_,
                                      chkTermDate_, chkTermReason_, chkQuoted_};
    // Fills the grid column by column, four rows deep: i % 4 is the row and i / 4 the column. The
    // first four boxes stand in column 0, chkTermDate_ (i = 4) starts column 1 at row 0, and
    // chkQuoted_ (i = 6) lands at row 2.
    for (int i = 0; i < boxes.size(); ++i)
        grid->addWidget(boxes.at(i), i % 4, i / 4);

    edtPath_ = new QLineEdit;
    edtPath_->setObjectName(QStringLiteral("edtPath"));
    edtPath_->setPlaceholderText(QStringLiteral("An old policy file (an SQLite file holding the policy table)"));
    auto *btnBrowse = new QToolButton;
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setText(QStringLiteral("..."));
    connect(btnBrowse, &QToolButton::clicked, this, &RestoreFromFileDialog::browse);
    auto *pathBox = new QGroupBox(QStringLiteral("Path to Restore File"));
    auto *pathLayout = new QHBoxLayout(pathBox);
    pathLayout->addWidget(edtPath_, 1);
    pathLayout->addWidget(btnBrowse);

    pbProgress_ = new QProgressBar;
    pbProgress_->setObjectName(QStringLiteral("pbProgress"));
    pbProgress_->setTextVisible(false);
    pbProgress_->setValue(0);
    auto *btnRestore = new QPushButton(QStringLiteral("Restore"));
    btnRestore->setObjectName(QStringLiteral("btnRestore"));
    auto *btnClose = new QPushButton(QStringLiteral("Close"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnRestore, &QPushButton::clicked, this, &RestoreFromFileDialog::restore);
    // Close goes through the overridden reject, which does nothing while a restore is busy.
    connect(btnClose, &QPushButton::clicked, this, &RestoreFromFileDialog::reject);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(pbProgress_, 1);
    bottom->addWidget(btnRestore);
    bottom->addWidget(btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(fieldsBox);
    layout->addWidget(pathBox);
    layout->addStretch(1);
    layout->addLayout(bottom);
    resize(520, 280);
}

// Shows the path with the platform's separators; restore converts it back with
// fromNativeSeparators before use, so either form typed by hand reaches the restore alike.
void RestoreFromFileDialog::setFile(const QString &path)
{
    edtPath_->setText(QDir::toNativeSeparators(path));
}

// Maps each RestoreFields flag to its own box; fields() is the exact reverse, so setFields
// followed by fields returns the same seven values.
void RestoreFromFileDialog::setFields(const RestoreFields &f)
{
    chkType_->setChecked(f.lineOfBusiness);
    chkPremium_->setChecked(f.premium);
    chkQuoted_->setChecked(f.quotedPremium);
    chkPeriod_->setChecked(f.period);
    chkActive_->setChecked(f.active);
    chkTermDate_->setChecked(f.terminationDate);
    chkTermReason_->setChecked(f.terminationReason);
}

RestoreFields RestoreFromFileDialog::fields() const
{
    RestoreFields f;
    f.lineOfBusiness = chkType_->isChecked();
    f.premium = chkPremium_->isChecked();
    f.quotedPremium = chkQuoted_->isChecked();
    f.period = chkPeriod_->isChecked();
    f.active = chkActive_->isChecked();
    f.terminationDate = chkTermDate_->isChecked();
    f.terminationReason = chkTermReason_->isChecked();
    return f;
}

void RestoreFromFileDialog::browse()
{
    // Starts the chooser at whatever the path field holds; a cancelled chooser returns an empty
    // string, which leaves the field as it was.
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Old Policy File"), edtPath_->text(),
                                                      QStringLiteral("Policy tables (*.adt);;All files (*)"));
    if (!path.isEmpty())
        setFile(path);
}

void RestoreFromFileDialog::restore()
{
    // Ignores a second click while a restore is running.
    if (busy_)
        return;
    // Blanks are trimmed first, so a field of only spaces counts as empty and gets the error below
    // without touching the database.
    const QString path = QDir::fromNativeSeparators(edtPath_->text().trimmed());
    if (path.isEmpty()) {
        prompt_.error(QStringLiteral("Choose the old policy file to restore from first."));
        return;
    }
    try {
        // busy_ is given to BusyScope for the life of this try block, which covers the restore and
        // the outcome message alike.
        const BusyScope scope(busy_, this);
        WidgetProgress progress(pbProgress_, nullptr);
        // Runs synchronously with the check-box state at the moment of the click; progress is
        // reported to pbProgress_ through WidgetProgress.
        const RestoreOutcome out = restorePoliciesFromFile(dbs_.cntAl3(), path, fields(), progress);
        QString text = QStringLiteral("%1 policies restored; %2 old rows read, %3 with a blank AL3ID and %4 without "
                                      "a live policy skipped.")
                           .arg(out.restored)
                           .arg(out.read)
                           .arg(out.skippedBlankId)
                           .arg(out.skippedMissing);
        // A stoppedAt of -1 means the restore reached the end; any other value is the policy where
        // it halted. For example, a stop at 42 appends "The restore stopped at policy 42:" with
        // the reason, and the whole text is then shown as a warning instead of information.
        if (out.stoppedAt != -1)
            text += QStringLiteral("\nThe restore stopped at policy %1: %2 The policies after it were not restored.")
                        .arg(out.stoppedAt)
                        .arg(out.stopReason);
        if (out.stoppedAt != -1)
            prompt_.warn(text);
        else
            prompt_.inform(text);
    } catch (const std::exception &e) {
        // Any std::exception from the restore ends as an error prompt and the dialog stays open
        // for another try.
        prompt_.error(errorMessage(e));
    }
}

void RestoreFromFileDialog::closeEvent(QCloseEvent *event)
{
    // A window close request is refused while a restore runs; Escape and the Close button go
    // through reject below, which keeps the same rule.
    if (busy_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void RestoreFromFileDialog::reject()
{
    if (!busy_)
        QDialog::reject();
}

} // namespace al3
