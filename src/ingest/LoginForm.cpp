/*
 * A modal login dialog with two upper-casing fields that turn pale yellow while focused. Enter in
 * the login field moves focus to the password field. Enter in the password field, or OK, checks
 * the pair with LookupLogin. On a match the user id is kept and the dialog accepted; otherwise
 * focus goes back to the login field.
 */
#include "ingest/LoginForm.h"

#include "ingest/StartUp.h"
#include "store/DatabaseError.h"
#include "store/Prompt.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>

namespace al3 {

namespace {

// Turns whatever is typed or pasted into upper case.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Rewriting the input in place and always accepting makes every keystroke and paste end up
    // upper case.
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

const QColor FocusColour(255, 255, 215);
const QColor IdleColour(235, 235, 235);

void Paint(QLineEdit *edit, const QColor &colour)
{
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, colour);
    edit->setPalette(palette);
}

QLabel *Logo(const QString &text, const QString &style)
{
    auto *logo = new QLabel(text);
    logo->setAlignment(Qt::AlignCenter);
    logo->setMinimumHeight(48);
    logo->setStyleSheet(style);
    return logo;
}

} // namespace

TfrmLogin::TfrmLogin(Connection &connection, Prompt &prompt, QWidget *parent)
    : QDialog(parent), connection_(connection), prompt_(prompt)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Login"));

    // One validator serves both fields. As a child of the dialog, it lives as long as the dialog
    // does.
    auto *upper = new UpperCaseValidator(this);
    edtLoginName_ = new QLineEdit;
    edtLoginName_->setObjectName(QStringLiteral("edtLoginName"));
    edtLoginName_->setValidator(upper);
    edtPassword_ = new QLineEdit;
    edtPassword_->setObjectName(QStringLiteral("edtPassword"));
    edtPassword_->setValidator(upper);
    edtPassword_->setEchoMode(QLineEdit::Password);
    for (QLineEdit *edit : {edtLoginName_, edtPassword_}) {
        Paint(edit, IdleColour);
        // The filter sends both fields' focus changes to eventFilter, which repaints them.
        edit->installEventFilter(this);
    }

    btnOK_ = new QPushButton(QStringLiteral("OK"));
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnCancel_ = new QPushButton(QStringLiteral("Cancel"));
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    // Enter is handled by the fields themselves, not by a default button.
    for (QPushButton *button : {btnOK_, btnCancel_}) {
        // Left as auto-default, a button would also be pressed by Enter in a field. That would run
        // OK alongside returnPressed.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(btnOK_, &QPushButton::clicked, this, &TfrmLogin::btnOKClick);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(edtPassword_, &QLineEdit::returnPressed, this, &TfrmLogin::btnOKClick);
    // qOverload<> selects the argument-free setFocus overload.
    connect(edtLoginName_, &QLineEdit::returnPressed, edtPassword_, qOverload<>(&QWidget::setFocus));

    auto *logos = new QHBoxLayout;
    logos->addWidget(Logo(QStringLiteral("KAV3"),
                          QStringLiteral("font: bold 22pt; color: white; background: rgb(31, 78, 140);")));
    logos->addWidget(Logo(QStringLiteral("AL3 Import"),
                          QStringLiteral("font: bold 14pt; color: rgb(31, 78, 140); background: white;"
                                         " border: 1px solid rgb(31, 78, 140);")));

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Login"), edtLoginName_);
    fields->addRow(QStringLiteral("Password"), edtPassword_);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK_);
    buttons->addWidget(btnCancel_);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(logos);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    edtLoginName_->setFocus();
}

void TfrmLogin::setFields(const QString &loginName, const QString &password)
{
    // Upper-casing here gives prefilled text the same form that typing through the validator
    // produces.
    edtLoginName_->setText(loginName.toUpper());
    edtPassword_->setText(password.toUpper());
}

bool TfrmLogin::btnOKClick()
{
    std::optional<int> id;
    try {
        // A store error is shown and leaves id empty, so it takes the same path as an unknown
        // login. Any other exception passes to the caller.
        id = LookupLogin(connection_, edtLoginName_->text(), edtPassword_->text());
    } catch (const DatabaseError &e) {
        prompt_.error(e.message());
    }
    if (!id) {
        edtLoginName_->setFocus();
        return false;
    }
    // The id is stored before accept(), so it can be read once exec returns.
    userId_ = *id;
    accept();
    return true;
}

bool TfrmLogin::eventFilter(QObject *watched, QEvent *event)
{
    // qobject_cast yields null for anything but a line edit, so only the two fields are repainted.
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (edit && event->type() == QEvent::FocusIn)
        Paint(edit, FocusColour);
    else if (edit && event->type() == QEvent::FocusOut)
        Paint(edit, IdleColour);
    // The event is always passed on, so the fields still handle their own focus.
    return QDialog::eventFilter(watched, event);
}

} // namespace al3
