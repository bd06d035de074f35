#pragma once

#include "store/LineOfBusinessCodes.h"

#include <QDialog>

class QComboBox;
class QTableWidget;

namespace al3 {

class Connection;
class GridSearch;
class Prompt;

// "Line of Business Codes": the agency system's policy type for each AL3
// line of business, and the retyping of policies by it.
class LineCodesDialog : public QDialog {
    Q_OBJECT

public:
    LineCodesDialog(Connection &connection, Prompt &prompt, QWidget *parent = nullptr);

    void selectLine(int row);
    GridSearch &search() const { return *search_; }
    void setAssignedTo(const QString &code);
    void apply();
    void clean();

private:
    void reload(const QString &select);
    QString currentCode() const;

    Prompt &prompt_;
    LineOfBusinessCodes lines_;
    std::vector<LineOfBusinessCodes::Line> list_;
    QComboBox *cbxKavCodes_ = nullptr;
    QTableWidget *grdLines_ = nullptr;
    GridSearch *search_ = nullptr;
};

} // namespace al3
