#pragma once

#include "store/CarrierUmbrellas.h"
#include "store/CompanyCodes.h"
#include "ui/RecordEditDialog.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace al3 {

class Connection;
class Prompt;
class GridSearch;
class WidgetProgress;

// "Company Codes": how each carrier is named in the agency system and how its
// policy numbers are formatted (with a preview of both masks as they are
// typed), its umbrella, and its own code translations. Apply saves the
// settings on every selected carrier; Apply and Format re-formats their
// earlier downloads too. A carrier that another workstation holds is skipped
// and named afterwards.
class CompanyCodesDialog : public QDialog {
    Q_OBJECT

public:
    using FieldsAsker = std::function<std::optional<QStringList>(
        QWidget *parent, const QString &caption, const QString &group, const QList<RecordEditDialog::Field> &fields)>;

    // The fixed sample number the previews show.
    static const QString PreviewSample;

    CompanyCodesDialog(Connection &connection, Prompt &prompt, QWidget *parent = nullptr);
    ~CompanyCodesDialog() override;

    void setFieldsAsker(FieldsAsker asker) { askFields_ = std::move(asker); }

    void setSearchOrder(int index);
    GridSearch &search() const { return *search_; }
    // Selects these rows of the carrier list (the first becomes current).
    void selectCarriers(const QList<int> &rows);
    void apply();
    void applyAndFormat();
    void addCode();
    void editCode();
    void deleteCode();
    void copyCodes();
    void pasteCodes();
    void addUmbrella();
    void editUmbrella();
    void deleteUmbrella();
    void chooseUmbrella(int index);

    // Not while Apply and Format runs.
    void done(int result) override;

    QString basePreview() const;
    QString displayPreview() const;

private:
    void buildWindow();
    void reloadCarriers(const QStringList &select = {});
    void reloadUmbrellas();
    void showCarrier();
    void refreshCodes();
    void setCodesListButtonState();
    void updatePreviews();
    void runApply(bool reformat);
    void setBusy(bool busy);
    const CompanyCodes::Carrier *currentCarrier() const;
    QStringList selectedCodes() const;
    int currentUmbrellaId() const;

    Connection &connection_;
    Prompt &prompt_;
    CompanyCodes codes_;
    CarrierUmbrellas umbrellas_;
    FieldsAsker askFields_;
    std::vector<CompanyCodes::Carrier> carriers_;
    std::vector<CompanyCodes::CodeTranslation> translations_;
    std::vector<CarrierUmbrellas::Umbrella> umbrellaList_;
    std::optional<CompanyCodes::Carrier> copied_;
    CompanyCodes::Order order_ = CompanyCodes::Order::CarrierName;
    bool busy_ = false;

    QComboBox *cbxSearch_ = nullptr;
    QTableWidget *grdNaic_ = nullptr;
    QComboBox *edtKavDisplay_ = nullptr;
    QComboBox *cbxUmbrellas_ = nullptr;
    QSpinBox *spnRemoveLast_ = nullptr;
    QLineEdit *edtBaseMask_ = nullptr;
    QLineEdit *edtMask_ = nullptr;
    QLabel *txtBaseMask_ = nullptr;
    QLabel *txtMask_ = nullptr;
    QPushButton *btnApplyFormat_ = nullptr;
    QPushButton *btnApply_ = nullptr;
    QProgressBar *pbProgress_ = nullptr;
    QLabel *lblCopied_ = nullptr;
    QTableWidget *grdCodes_ = nullptr;
    QPushButton *btnAddCode_ = nullptr;
    QPushButton *btnEditCode_ = nullptr;
    QPushButton *btnDeleteCode_ = nullptr;
    QPushButton *btnCopy_ = nullptr;
    QPushButton *btnPaste_ = nullptr;
    QPushButton *btnClose_ = nullptr;
    GridSearch *search_ = nullptr;
    std::unique_ptr<WidgetProgress> progress_;
};

} // namespace al3
