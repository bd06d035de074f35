/*
 * Builds a dialog of labelled line edits, one per Field in the order given, inside a titled group
 * with Ok and Cancel buttons. ask runs it modally and returns the trimmed texts only on Ok. edits_
 * keeps the edits in field order, so values() and edit(index) line up with the fields passed in.
 */
#include "ui/RecordEditDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace al3 {

RecordEditDialog::RecordEditDialog(const QString &caption, const QString &group, const QList<Field> &fields,
                                   QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(caption);
    auto *box = new QGroupBox(group);
    auto *form = new QFormLayout(box);
    for (const Field &field : fields) {
        auto *edit = new QLineEdit(field.value);
        edit->setMinimumWidth(260);
        if (field.maxLength > 0)
            edit->setMaxLength(field.maxLength);
        if (field.upperCase)
            connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
                const int cursor = edit->cursorPosition();
                edit->setText(text.toUpper());
                edit->setCursorPosition(cursor);
            });
        form->addRow(field.label, edit);
        edits_ << edit;
    }
    auto *buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(buttons);
    // Fixed at the size the fields need, so the dialog cannot be resized.
    setFixedSize(sizeHint());
}

QStringList RecordEditDialog::values() const
{
    QStringList list;
    for (const QLineEdit *edit : edits_)
        list << edit->text().trimmed();
    return list;
}

std::optional<QStringList> RecordEditDialog::ask(QWidget *parent, const QString &caption, const QString &group,
                                                 const QList<Field> &fields)
{
    RecordEditDialog dialog(caption, group, fields, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.values();
}

} // namespace al3
