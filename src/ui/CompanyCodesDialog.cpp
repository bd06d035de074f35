/*
 * Edits display settings and code translations for insurance carriers. The left grid lists
 * carriers by name or by NAIC code, with grid search, and allows several rows to be selected. The
 * right side holds the KAV display name, umbrella, remove-last count and two policy masks, each
 * mask with a live preview over a fixed 25-character sample, plus the code translations of the
 * current carrier. Moving the current row goes through showCarrier, which loads the edits from the
 * cached carriers_ and reloads the translations. Apply writes the edits to every selected carrier
 * through applyCarrierSettings; while it runs, setBusy locks the controls and done refuses to
 * close. Umbrella and translation changes go through CompanyCodes or CarrierUmbrellas and then
 * reload the list they affect.
 */
#include "ui/CompanyCodesDialog.h"

#include "base/ErrorMessage.h"
#include "base/Prompt.h"
#include "import/CarrierSettingsApply.h"
#include "import/PolicyNumbers.h"
#include "store/Query.h"
#include "ui/GridSearch.h"
#include "ui/IndexStrip.h"
#include "ui/WidgetProgress.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace al3 {

namespace {

// Only the first 25 mask positions count, and the columns hold 25 characters.
constexpr int MaskLength = 25;

// Builds a read-only table with whole-row selection and hidden row numbers; callers set the
// selection mode.
QTableWidget *grid(const QStringList &headers, const QString &name)
{
    auto *table = new QTableWidget(0, int(headers.size()));
    table->setObjectName(name);
    table->setHorizontalHeaderLabels(headers);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(20);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    return table;
}

QLineEdit *maskEdit(const QString &name)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(name);
    // The validator admits only the mask characters named in the tooltip, in either case, and at
    // most MaskLength of them.
    edit->setMaxLength(MaskLength);
    edit->setFont(QFont(QStringLiteral("Courier New")));
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[#XxSs\\-.]*")), edit));
    edit->setToolTip(QStringLiteral("# copies a character, X skips one, - writes a dash, S a blank, . stops"));
    // x and s are taken as X and S.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        if (text == text.toUpper())
            return;
        const int cursor = edit->cursorPosition();
        edit->setText(text.toUpper());
        edit->setCursorPosition(cursor);
    });
    return edit;
}

QPushButton *button(const QString &text, const QString &name)
{
    auto *b = new QPushButton(text);
    b->setObjectName(name);
    return b;
}

} // namespace

// Twenty-five distinct characters, one per mask position, so each preview shows which source
// positions a mask keeps.
const QString CompanyCodesDialog::PreviewSample = QStringLiteral("1234567890ABCDEFGHIJKLMNO");

CompanyCodesDialog::CompanyCodesDialog(Connection &connection, Prompt &prompt, QWidget *parent)
    : QDialog(parent), connection_(connection), prompt_(prompt), codes_(connection), umbrellas_(connection)
{
    setObjectName(QStringLiteral("frmCompanyCodes"));
    setWindowTitle(QStringLiteral("Company Codes"));
    setStyleSheet(QStringLiteral("QDialog { background: white; }"));
    // The field prompt is held in a member so it can be replaced; every add and edit below calls
    // askFields_ rather than RecordEditDialog::ask directly.
    askFields_ = &RecordEditDialog::ask;
    buildWindow();
    // Created after buildWindow because it wraps the progress bar built there.
    progress_ = std::make_unique<WidgetProgress>(pbProgress_, nullptr);

    try {
        Query q(connection_);
        loadCodeList(q, 4);
        // Fills the display-name choices with the trimmed, non-empty codes. A blank item follows
        // so an empty name can be chosen.
        for (; !q.eof(); q.next())
            if (const QString code = q.text(QStringLiteral("code")).trimmed(); !code.isEmpty())
                edtKavDisplay_->addItem(code);
        edtKavDisplay_->addItem(QString());
    } catch (const std::exception &e) {
        prompt_.error(errorMessage(e));
    }
    // Umbrellas load before carriers because showCarrier, reached through reloadCarriers, looks up
    // the carrier's umbrella id in the combo's item data.
    reloadUmbrellas();
    reloadCarriers();
}

CompanyCodesDialog::~CompanyCodesDialog() = default;

void CompanyCodesDialog::buildWindow()
{
    cbxSearch_ = new QComboBox;
    cbxSearch_->setObjectName(QStringLiteral("cbxSearch"));
    cbxSearch_->addItems({QStringLiteral("CARRIER NAME"), QStringLiteral("NAIC CODE")});
    // activated fires only on user choice. Index 0 orders by carrier name and index 1 by NAIC
    // code.
    connect(cbxSearch_, &QComboBox::activated, this, &CompanyCodesDialog::setSearchOrder);
    grdNaic_ = grid({QStringLiteral("NAIC"), QStringLiteral("Carrier")}, QStringLiteral("grdNAIC"));
    // Several carriers can be selected so Apply writes to all of them, but the edits always show
    // the current row only.
    grdNaic_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grdNaic_->setColumnWidth(0, 70);
    grdNaic_->setMinimumWidth(300);
    connect(grdNaic_, &QTableWidget::currentCellChanged, this, [this] { showCarrier(); });
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("Search by:")));
    searchRow->addWidget(cbxSearch_, 1);
    auto *carrierBox = new QGroupBox(QStringLiteral("Carrier List"));
    auto *carrierLayout = new QVBoxLayout(carrierBox);
    carrierLayout->addLayout(searchRow);
    // Searches column 1, the carrier names, until setSearchOrder switches the column.
    search_ = new GridSearch(grdNaic_, 1);
    auto *gridRow = new QHBoxLayout;
    gridRow->addWidget(grdNaic_, 1);
    gridRow->addWidget(search_->strip());
    carrierLayout->addLayout(gridRow, 1);
    carrierLayout->addWidget(search_->searchPanel());

    edtKavDisplay_ = new QComboBox;
    edtKavDisplay_->setObjectName(QStringLiteral("edtKAVDisplay"));
    edtKavDisplay_->setEditable(true);
    // A typed display name is not added to the list.
    edtKavDisplay_->setInsertPolicy(QComboBox::NoInsert);
    edtKavDisplay_->lineEdit()->setMaxLength(60);
    cbxUmbrellas_ = new QComboBox;
    cbxUmbrellas_->setObjectName(QStringLiteral("cbxUmbrellas"));
    cbxUmbrellas_->setToolTip(QStringLiteral("Right-click to add, edit or delete an umbrella"));
    connect(cbxUmbrellas_, &QComboBox::activated, this, &CompanyCodesDialog::chooseUmbrella);
    // Right-clicking the umbrella combo shows the Add, Edit and Delete actions added below.
    cbxUmbrellas_->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const auto &[caption, slot] : {std::pair{QStringLiteral("Add"), &CompanyCodesDialog::addUmbrella},
                                        std::pair{QStringLiteral("Edit"), &CompanyCodesDialog::editUmbrella},
                                        std::pair{QStringLiteral("Delete"), &CompanyCodesDialog::deleteUmbrella}}) {
        auto *action = new QAction(caption, cbxUmbrellas_);
        connect(action, &QAction::triggered, this, slot);
        cbxUmbrellas_->addAction(action);
    }
    spnRemoveLast_ = new QSpinBox;
    spnRemoveLast_->setObjectName(QStringLiteral("spnRemoveLast"));
    spnRemoveLast_->setRange(0, MaskLength);
    edtBaseMask_ = maskEdit(QStringLiteral("edtBaseMask"));
    edtMask_ = maskEdit(QStringLiteral("edtMask"));
    txtBaseMask_ = new QLabel;
    txtBaseMask_->setObjectName(QStringLiteral("txtBaseMask"));
    txtMask_ = new QLabel;
    txtMask_->setObjectName(QStringLiteral("txtMask"));
    for (QLabel *preview : {txtBaseMask_, txtMask_}) {
        preview->setFont(QFont(QStringLiteral("Courier New")));
        preview->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    // Every mask or remove-last change recomputes both previews.
    connect(edtBaseMask_, &QLineEdit::textChanged, this, &CompanyCodesDialog::updatePreviews);
    connect(edtMask_, &QLineEdit::textChanged, this, &CompanyCodesDialog::updatePreviews);
    connect(spnRemoveLast_, &QSpinBox::valueChanged, this, &CompanyCodesDialog::updatePreviews);
    btnApplyFormat_ = button(QStringLiteral("Apply and Format"), QStringLiteral("btnApplyFormat"));
    btnApply_ = button(QStringLiteral("Apply"), QStringLiteral("btnApply"));
    connect(btnApplyFormat_, &QPushButton::clicked, this, &CompanyCodesDialog::applyAndFormat);
    connect(btnApply_, &QPushButton::clicked, this, &CompanyCodesDialog::apply);

    auto *settingsBox = new QGroupBox(QStringLiteral("Carrier Data Display Settings"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Display in KAV as..."), edtKavDisplay_);
    form->addRow(QStringLiteral("Carrier Umbrella:"), cbxUmbrellas_);
    form->addRow(QStringLiteral("Remove Last:"), spnRemoveLast_);
    form->addRow(QStringLiteral("AL3 Policy formatting:"), edtBaseMask_);
    form->addRow(QStringLiteral("KAV Policy formatting:"), edtMask_);
    form->addRow(QStringLiteral("AL3:"), txtBaseMask_);
    form->addRow(QStringLiteral("KAV:"), txtMask_);
    auto *applyRow = new QHBoxLayout;
    applyRow->addStretch(1);
    applyRow->addWidget(btnApplyFormat_);
    applyRow->addWidget(btnApply_);
    auto *settingsLayout = new QVBoxLayout(settingsBox);
    settingsLayout->addLayout(form);
    settingsLayout->addLayout(applyRow);

    pbProgress_ = new QProgressBar;
    pbProgress_->setObjectName(QStringLiteral("pbProgress"));
    pbProgress_->setTextVisible(false);
    pbProgress_->setRange(0, 100);
    pbProgress_->setValue(0);

    // Plain text so the angle brackets show literally.
    lblCopied_ = new QLabel(QStringLiteral("<empty>"));
    lblCopied_->setObjectName(QStringLiteral("lblCopied"));
    lblCopied_->setTextFormat(Qt::PlainText);
    grdCodes_ = grid({QStringLiteral("AL3 Code"), QStringLiteral("Carrier Code")}, QStringLiteral("grdCodes"));
    grdCodes_->setSelectionMode(QAbstractItemView::SingleSelection);
    grdCodes_->setColumnWidth(0, 100);
    connect(grdCodes_, &QTableWidget::cellDoubleClicked, this, &CompanyCodesDialog::editCode);
    btnAddCode_ = button(QStringLiteral("Add"), QStringLiteral("btnAddCode"));
    btnEditCode_ = button(QStringLiteral("Edit"), QStringLiteral("btnEditCode"));
    btnDeleteCode_ = button(QStringLiteral("Delete"), QStringLiteral("btnDeleteCode"));
    btnCopy_ = button(QStringLiteral("Copy"), QStringLiteral("btnCopyCodes"));
    btnPaste_ = button(QStringLiteral("Paste"), QStringLiteral("btnPasteCodes"));
    connect(btnAddCode_, &QPushButton::clicked, this, &CompanyCodesDialog::addCode);
    connect(btnEditCode_, &QPushButton::clicked, this, &CompanyCodesDialog::editCode);
    connect(btnDeleteCode_, &QPushButton::clicked, this, &CompanyCodesDialog::deleteCode);
    connect(btnCopy_, &QPushButton::clicked, this, &CompanyCodesDialog::copyCodes);
    connect(btnPaste_, &QPushButton::clicked, this, &CompanyCodesDialog::pasteCodes);
    auto *copiedRow = new QHBoxLayout;
    copiedRow->addWidget(new QLabel(QStringLiteral("Copied:")));
    copiedRow->addWidget(lblCopied_, 1);
    auto *codeTools = new QVBoxLayout;
    for (QPushButton *b : {btnAddCode_, btnEditCode_, btnDeleteCode_, btnCopy_, btnPaste_})
        codeTools->addWidget(b);
    codeTools->addStretch(1);
    auto *codesRow = new QHBoxLayout;
    codesRow->addWidget(grdCodes_, 1);
    codesRow->addLayout(codeTools);
    auto *codesBox = new QGroupBox(QStringLiteral("Carrier Custom Code Definitions"));
    auto *codesLayout = new QVBoxLayout(codesBox);
    codesLayout->addLayout(copiedRow);
    codesLayout->addLayout(codesRow, 1);

    auto *right = new QVBoxLayout;
    right->addWidget(settingsBox);
    right->addWidget(pbProgress_);
    right->addWidget(codesBox, 1);

    auto *columns = new QHBoxLayout;
    columns->addWidget(carrierBox, 1);
    columns->addLayout(right, 1);

    btnClose_ = button(QStringLiteral("Close"), QStringLiteral("btnClose"));
    // Close accepts through done, which does nothing while an apply is running.
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::accept);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnClose_);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addLayout(bottom);
    resize(820, 600);
}

void CompanyCodesDialog::reloadCarriers(const QStringList &select)
{
    // The selection is kept by NAIC code, not by row, because a reload or new order moves rows;
    // for example, a carrier selected at row 2 by name may come back at row 9 by code. With an
    // explicit list, those codes are selected instead.
    const QStringList keep = select.isEmpty() ? selectedCodes() : select;
    try {
        carriers_ = codes_.carriers(order_);
    } catch (const std::exception &e) {
        carriers_.clear();
        prompt_.error(errorMessage(e));
    }
    // Blocks signals while rows are rebuilt, so showCarrier does not run for each intermediate
    // current row; selectCarriers then shows the carrier once.
    const QSignalBlocker blocker(grdNaic_);
    grdNaic_->clearSelection();
    grdNaic_->setRowCount(int(carriers_.size()));
    QList<int> rows;
    for (int row = 0; row < int(carriers_.size()); ++row) {
        const auto &c = carriers_.at(row);
        grdNaic_->setItem(row, 0, new QTableWidgetItem(c.naicCode));
        grdNaic_->setItem(row, 1, new QTableWidgetItem(c.al3Name));
        if (keep.contains(c.naicCode))
            rows << row;
    }
    // Falls back to the first carrier when none of the kept codes is still listed.
    if (rows.isEmpty() && !carriers_.empty())
        rows << 0;
    selectCarriers(rows);
}

void CompanyCodesDialog::selectCarriers(const QList<int> &rows)
{
    {
        // Scoped so signals are restored before showCarrier. NoUpdate moves the current row to the
        // first selected row without changing the selection.
        const QSignalBlocker blocker(grdNaic_);
        grdNaic_->clearSelection();
        for (int row : rows)
            grdNaic_->selectionModel()->select(grdNaic_->model()->index(row, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
        if (!rows.isEmpty())
            grdNaic_->selectionModel()->setCurrentIndex(grdNaic_->model()->index(rows.first(), 0),
                                                        QItemSelectionModel::NoUpdate);
    }
    // Called directly because the blocked signals did not announce the new current row.
    showCarrier();
}

void CompanyCodesDialog::reloadUmbrellas()
{
    try {
        umbrellaList_ = umbrellas_.list();
    } catch (const std::exception &e) {
        umbrellaList_.clear();
        prompt_.error(errorMessage(e));
    }
    const QSignalBlocker blocker(cbxUmbrellas_);
    cbxUmbrellas_->clear();
    // Index 0 is a blank entry with data -1, meaning no umbrella; the other entries carry the
    // umbrella id. The combo rests on index 0 until showCarrier selects the carrier's umbrella.
    cbxUmbrellas_->addItem(QString(), -1);
    for (const auto &u : umbrellaList_)
        cbxUmbrellas_->addItem(QStringLiteral("%1   %2").arg(u.name, u.messageAddress), u.id);
}

const CompanyCodes::Carrier *CompanyCodesDialog::currentCarrier() const
{
    const int row = grdNaic_->currentRow();
    // The returned pointer points into carriers_ and stays valid only until reloadCarriers
    // replaces that list.
    return row >= 0 && row < int(carriers_.size()) ? &carriers_.at(row) : nullptr;
}

QStringList CompanyCodesDialog::selectedCodes() const
{
    QList<int> rows;
    for (const QModelIndex &index : grdNaic_->selectionModel()->selectedRows())
        rows << index.row();
    // Sorting returns the codes in grid order rather than in the order the rows were selected.
    std::sort(rows.begin(), rows.end());
    QStringList list;
    for (int row : rows)
        if (row < int(carriers_.size()))
            list << carriers_.at(row).naicCode;
    return list;
}

int CompanyCodesDialog::currentUmbrellaId() const
{
    // The blank entry at index 0 maps to -1.
    return cbxUmbrellas_->currentIndex() > 0 ? cbxUmbrellas_->currentData().toInt() : -1;
}

void CompanyCodesDialog::showCarrier()
{
    const CompanyCodes::Carrier *c = currentCarrier();
    // With no carrier, every edit goes blank and remove-last goes to 0.
    edtKavDisplay_->setEditText(c ? c->kavName : QString());
    {
        const QSignalBlocker blocker(cbxUmbrellas_);
        // An id with no matching entry falls back to the blank entry. Signals are blocked so this
        // programmatic choice is not treated as a user change.
        const int index = c ? cbxUmbrellas_->findData(c->umbrellaId) : -1;
        cbxUmbrellas_->setCurrentIndex(qMax(0, index));
    }
    edtMask_->setText(c ? c->policyMask : QString());
    edtBaseMask_->setText(c ? c->basePolicyMask : QString());
    spnRemoveLast_->setValue(c ? c->removeLast : 0);
    // Called explicitly because setting unchanged texts emits no change signal.
    updatePreviews();
    refreshCodes();
}

void CompanyCodesDialog::updatePreviews()
{
    txtBaseMask_->setText(basePreview());
    txtMask_->setText(displayPreview());
}

QString CompanyCodesDialog::basePreview() const
{
    // Both previews use the same remove-last count and differ only in mask.
    return applyPolicyMask(PreviewSample, edtBaseMask_->text(), spnRemoveLast_->value());
}

QString CompanyCodesDialog::displayPreview() const
{
    return applyPolicyMask(PreviewSample, edtMask_->text(), spnRemoveLast_->value());
}

void CompanyCodesDialog::refreshCodes()
{
    const CompanyCodes::Carrier *c = currentCarrier();
    try {
        // With no current carrier the translation list is emptied rather than read.
        translations_ = c ? codes_.translations(c->naicCode) : std::vector<CompanyCodes::CodeTranslation>{};
    } catch (const std::exception &e) {
        translations_.clear();
        prompt_.error(errorMessage(e));
    }
    grdCodes_->setRowCount(int(translations_.size()));
    for (int row = 0; row < int(translations_.size()); ++row) {
        grdCodes_->setItem(row, 0, new QTableWidgetItem(translations_.at(row).al3Code));
        grdCodes_->setItem(row, 1, new QTableWidgetItem(translations_.at(row).carrierCode));
    }
    // Selecting the first row gives Edit and Delete a target right away.
    if (!translations_.empty())
        grdCodes_->selectRow(0);
    setCodesListButtonState();
}

void CompanyCodesDialog::setCodesListButtonState()
{
    const CompanyCodes::Carrier *c = currentCarrier();
    // Add and Copy need a current carrier, while Edit and Delete need at least one translation.
    // Paste needs a copied carrier whose code differs from the current one. Every button is off
    // while busy.
    btnAddCode_->setEnabled(!busy_ && c != nullptr);
    btnCopy_->setEnabled(!busy_ && c != nullptr);
    btnEditCode_->setEnabled(!busy_ && !translations_.empty());
    btnDeleteCode_->setEnabled(!busy_ && !translations_.empty());
    btnPaste_->setEnabled(!busy_ && c != nullptr && copied_ && copied_->naicCode != c->naicCode);
}

void CompanyCodesDialog::setSearchOrder(int index)
{
    // Index 1 sorts by NAIC code and searches column 0; any other index sorts by name and searches
    // column 1. The old search text is cleared because it belonged to the other column.
    order_ = index == 1 ? CompanyCodes::Order::NaicCode : CompanyCodes::Order::CarrierName;
    search_->setColumn(index == 1 ? 0 : 1);
    search_->clear();
    // Keeps the combo in step when this is called with an index the user did not pick.
    if (cbxSearch_->currentIndex() != index)
        cbxSearch_->setCurrentIndex(index);
    reloadCarriers();
    grdNaic_->setFocus();
}

void CompanyCodesDialog::setBusy(bool busy)
{
    busy_ = busy;
    // Locks the grid and combos as well as the buttons, so the selection cannot change while an
    // apply runs.
    for (QWidget *w :
         std::initializer_list<QWidget *>{btnApply_, btnApplyFormat_, btnClose_, grdNaic_, cbxSearch_, cbxUmbrellas_})
        w->setEnabled(!busy);
    setCodesListButtonState();
}

void CompanyCodesDialog::runApply(bool reformat)
{
    // Does nothing when no carrier is selected. The stored name is trimmed, but the typed text is
    // restored untrimmed afterwards.
    const QStringList selected = selectedCodes();
    if (selected.isEmpty())
        return;
    CompanyCodes::DisplaySettings settings;
    settings.kavName = edtKavDisplay_->currentText().trimmed();
    settings.policyMask = edtMask_->text();
    settings.basePolicyMask = edtBaseMask_->text();
    settings.removeLast = spnRemoveLast_->value();
    // What was typed stays in the edits for the next carriers.
    const QString typedName = edtKavDisplay_->currentText();
    setBusy(true);
    try {
        const CarrierSettingsReport report =
            applyCarrierSettings(connection_, selected, settings, reformat, *progress_);
        // A non-empty problem report is shown as a warning after the apply finishes.
        if (!report.problems().isEmpty())
            prompt_.warn(report.problems());
    } catch (const std::exception &e) {
        prompt_.error(errorMessage(e));
    }
    setBusy(false);
    // The list shows what is stored now; the edits keep what was typed.
    const QString mask = edtMask_->text();
    const QString baseMask = edtBaseMask_->text();
    const int removeLast = spnRemoveLast_->value();
    // Reselects the same carriers by code. This reload runs showCarrier, which overwrites the
    // edits with the first selected carrier's stored values, and the lines after it put the typed
    // values back.
    reloadCarriers(selected);
    edtKavDisplay_->setEditText(typedName);
    edtMask_->setText(mask);
    edtBaseMask_->setText(baseMask);
    spnRemoveLast_->setValue(removeLast);
}

void CompanyCodesDialog::done(int result)
{
    // Accept and reject both end here, so Close and Escape leave the dialog open while busy_ is
    // set.
    if (!busy_)
        QDialog::done(result);
}

void CompanyCodesDialog::apply()
{
    runApply(false);
}

void CompanyCodesDialog::applyAndFormat()
{
    // Checked before asking, so the confirmation never appears when there is nothing to apply.
    if (selectedCodes().isEmpty())
        return;
    if (!prompt_.confirm(QStringLiteral("This will format all previous downloads and can take several minutes to "
                                        "run. \r\nDo you wish to continue?")))
        return;
    runApply(true);
    prompt_.warn(QStringLiteral("Done!"));
    // Clears the bar left filled by the reformat run.
    pbProgress_->setValue(0);
}

void CompanyCodesDialog::addCode()
{
    const CompanyCodes::Carrier *c = currentCarrier();
    if (!c)
        return;
    const auto values = askFields_(
        this, QStringLiteral("Add/Edit Code"), QStringLiteral("Codes"),
        {{QStringLiteral("AL3 Code"), QString(), 20, true}, {QStringLiteral("KAV Code"), QString(), 100, false}});
    // An empty result means the prompt was cancelled. value(0) is the AL3 code and value(1) the
    // KAV code.
    if (!values)
        return;
    try {
        codes_.addTranslation(c->naicCode, {values->value(0), values->value(1)});
    } catch (const std::exception &e) {
        prompt_.error(errorMessage(e));
    }
    // Refreshes even after an error, so the grid shows what is stored.
    refreshCodes();
}

void CompanyCodesDialog::editCode()
{
    const CompanyCodes::Carrier *c = currentCarrier();
    const int row = grdCodes_->currentRow();
    if (!c || row < 0 || row >= int(translations_.size()))
        return;
    // Copied because refreshCodes replaces translations_. The old pair tells updateTranslation
    // which entry to change.
    const auto was = translations_.at(row);
    const auto values = askFields_(this, QStringLiteral("Add/Edit Code"), QStringLiteral("Codes"),
                                   {{QStringLiteral("AL3 Code"), was.al3Code, 20, true},
                                    {QStringLiteral("KAV Code"), was.carrierCode, 100, false}});
    if (!values)
        return;
    try {
        codes_.updateTranslation(c->naicCode, was, {values->value(0), values->value(1)});
    } catch (const std::exception &e) {
        prompt_.error(errorMessage(e));
    }
    refreshCodes();
}

void CompanyCodesDialog::deleteCode()
{
    const CompanyCodes::Carrier *c = currentCarrier();
    const int row = grdCodes_->currentRow();
    if (!c || row < 0 || row >= int(translations_.size()))
        return;
    try {
        // Deletes without asking for confirmation.
        codes_.removeTranslation(c->naicCode, translations_.at(row));
    } catch (const std::exception &e) {
        prompt_.error(errorMessage(e));
    }
    refreshCodes();
}

void CompanyCodesDialog::copyCodes()
{
    const CompanyCodes::Carrier *c = currentCarrier();
    if (!c)
        return;
    // Stored by value, so the copy survives reloads of carriers_.
    copied_ = *c;
    lblCopied_->setText(c->al3Name + QLatin1Char('(') + c->naicCode + QLatin1Char(')'));
    setCodesListButtonState();
}

void CompanyCodesDialog::pasteCodes()
{
    const CompanyCodes::Carrier *c = currentCarrier();
    // Repeats the Paste button's conditions, since this can be called directly.
    if (!c || !copied_ || copied_->naicCode == c->naicCode)
        return;
    try {
        codes_.pasteTranslations(copied_->naicCode, c->naicCode);
    } catch (const std::exception &e) {
        prompt_.error(errorMessage(e));
    }
    refreshCodes();
    // The masks are only put in the edits: Apply saves them.
    edtMask_->setText(copied_->policyMask);
    edtBaseMask_->setText(copied_->basePolicyMask);
    spnRemoveLast_->setValue(copied_->removeLast);
}

void CompanyCodesDialog::chooseUmbrella(int index)
{
    const CompanyCodes::Carrier *c = currentCarrier();
    if (!c)
        return;
    // Index 0 clears the umbrella by sending -1.
    const int id = index > 0 ? cbxUmbrellas_->itemData(index).toInt() : -1;
    try {
        switch (codes_.setUmbrella(c->naicCode, id)) {
        case CompanyCodes::Outcome::Saved:
            // Updates the cached carrier so later showCarrier calls reflect the saved umbrella
            // without a reload.
            carriers_.at(grdNaic_->currentRow()).umbrellaId = id;
            return;
        case CompanyCodes::Outcome::Locked:
            prompt_.warn(QStringLiteral("Record is currently locked by another user."));
            break;
        case CompanyCodes::Outcome::Missing:
            prompt_.warn(QStringLiteral("This carrier has been deleted by another user."));
            break;
        }
    } catch (const std::exception &e) {
        prompt_.error(errorMessage(e));
    }
    const QSignalBlocker blocker(cbxUmbrellas_);
    // On a lock, a missing carrier or an error, the combo returns to the umbrella cached for the
    // carrier.
    cbxUmbrellas_->setCurrentIndex(qMax(0, cbxUmbrellas_->findData(c->umbrellaId)));
}

void CompanyCodesDialog::addUmbrella()
{
    const auto values = askFields_(this, QStringLiteral("Add/Edit Carrier"), QStringLiteral("Carrier"),
                                   {{QStringLiteral("Message Address"), QString(), 18, true},
                                    {QStringLiteral("Carrier Name"), QString(), 60, false}});
    if (!values)
        return;
    try {
        // The prompt asks for the address first, but add takes the name first.
        umbrellas_.add(values->value(1), values->value(0));
    } catch (const std::exception &e) {
        prompt_.error(errorMessage(e));
    }
    reloadUmbrellas();
    // reloadUmbrellas leaves the combo on the blank entry, so the current carrier's umbrella is
    // selected again.
    showCarrier();
}

void CompanyCodesDialog::editUmbrella()
{
    const int id = currentUmbrellaId();
    if (id < 0)
        return;
    // Reads the current values from the cached list to prefill the prompt; an id no longer listed
    // ends the edit.
    const auto it = std::find_if(umbrellaList_.begin(), umbrellaList_.end(),
                                 [id](const CarrierUmbrellas::Umbrella &u) { return u.id == id; });
    if (it == umbrellaList_.end())
        return;
    const auto values = askFields_(this, QStringLiteral("Add/Edit Carrier"), QStringLiteral("Carrier"),
                                   {{QStringLiteral("Message Address"), it->messageAddress, 18, true},
                                    {QStringLiteral("Carrier Name"), it->name, 60, false}});
    if (!values)
        return;
    try {
        umbrellas_.update(id, values->value(1), values->value(0));
    } catch (const std::exception &e) {
        prompt_.error(errorMessage(e));
    }
    reloadUmbrellas();
    showCarrier();
}

void CompanyCodesDialog::deleteUmbrella()
{
    const int id = currentUmbrellaId();
    if (id < 0)
        return;
    if (!prompt_.confirm(QStringLiteral("This will remove all NAIC links to this carrier as an umbrella. \r\nDo you "
                                        "wish to continue? ")))
        return;
    try {
        // The carriers are unlinked after the first confirmation, even if the second is declined;
        // in that case the umbrella stays in the list with no carriers linked.
        umbrellas_.unlinkCarriers(id);
        if (prompt_.confirm(
                QStringLiteral("This will remove this carrier from the umbrella list. \r\nDo you wish to continue? ")))
            umbrellas_.remove(id);
    } catch (const std::exception &e) {
        prompt_.error(errorMessage(e));
    }
    reloadUmbrellas();
    // Carriers reload because their umbrella ids may have changed, and that reload also reselects
    // the combo entry.
    reloadCarriers();
}

} // namespace al3
