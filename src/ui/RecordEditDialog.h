#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>
#include <optional>

class QLineEdit;

namespace al3 {

// A small Ok/Cancel dialog that edits a few text fields of one row, such as
// "Add/Edit Path", "Add/Edit Code" and "Add/Edit Carrier".
class RecordEditDialog : public QDialog {
    Q_OBJECT

public:
    struct Field {
        QString label;
        QString value;
        int maxLength = 0; // the column's width; 0 for none
        bool upperCase = false;
    };

    RecordEditDialog(const QString &caption, const QString &group, const QList<Field> &fields,
                     QWidget *parent = nullptr);

    QStringList values() const; // trimmed, in field order
    QLineEdit *edit(int index) const { return edits_.at(index); }

    // Runs the dialog; the values on Ok, nothing on Cancel.
    static std::optional<QStringList> ask(QWidget *parent, const QString &caption, const QString &group,
                                          const QList<Field> &fields);

private:
    QList<QLineEdit *> edits_;
};

} // namespace al3
