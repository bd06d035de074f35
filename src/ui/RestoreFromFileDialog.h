#pragma once

#include "transfer/PolicyFileRestore.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QProgressBar;

namespace al3 {

class Database;
class Prompt;

// "Restore from File": copies the chosen policy fields from an old policy
// file back into the live policies.
class RestoreFromFileDialog : public QDialog {
    Q_OBJECT

public:
    RestoreFromFileDialog(Database &dbs, Prompt &prompt, QWidget *parent = nullptr);

    void setFile(const QString &path);
    void setFields(const RestoreFields &fields);
    RestoreFields fields() const;
    void restore();
    bool busy() const { return busy_; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void browse();

    Database &dbs_;
    Prompt &prompt_;
    QCheckBox *chkType_, *chkPremium_, *chkPeriod_, *chkActive_, *chkTermDate_, *chkTermReason_, *chkQuoted_;
    QLineEdit *edtPath_ = nullptr;
    QProgressBar *pbProgress_ = nullptr;
    bool busy_ = false;
};

} // namespace al3
