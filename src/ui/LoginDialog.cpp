/*
 * Builds the login dialog: a login field and a password field, both upper-cased by one shared
 * validator, plus OK and Cancel buttons that are never default, and two logo labels. Enter in the
 * login field moves the focus to the password, and Enter there, or OK, calls btnOKClick.
 * btnOKClick looks the pair up with lookupLogin and either stores the user id and accepts, or
 * clears the password. logIn runs the same path on a dialog that is never shown. An event filter
 * on both fields changes their background colour on focus in and focus out.
 */
#include "ui/LoginDialog.h"

#include "base/Prompt.h"
#include "store/DatabaseError.h"
#include "transfer/StartUp.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValidator>

namespace al3 {

namespace {

// Turns whatever is typed or pasted into upper case.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        // The input is changed in place and always accepted, so no typed or pasted text is
        // refused; only its case changes.
        input = input.toUpper();
        return Acceptable;
    }
};

// Background colours for the field that has the focus and for one that does not.
const QColor focusColour(255, 255, 215);
const QColor idleColour(235, 235, 235);

void paint(QLineEdit *edit, const QColor &colour)
{
    // The palette is copied, changed and set back; QPalette::Base is the background of a text
    // field.
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, colour);
    edit->setPalette(palette);
}

QLabel *logo(const QString &text, const QString &style)
{
    auto *logo = new QLabel(text);
    logo->setAlignment(Qt::AlignCenter);
    logo->setMinimumHeight(48);
    logo->setStyleSheet(style);
    return logo;
}

} // namespace

LoginDialog::LoginDialog(Connection &connection, Prompt &prompt, QWidget *parent)
    : QDialog(parent), connection_(connection), prompt_(prompt)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Login"));

    // A single validator parented to the dialog serves both fields.
    auto *upper = new UpperCaseValidator(this);
    edtLoginName_ = new QLineEdit;
    edtLoginName_->setObjectName(QStringLiteral("edtLoginName"));
    edtLoginName_->setValidator(upper);
    edtPassword_ = new QLineEdit;
    edtPassword_->setObjectName(QStringLiteral("edtPassword"));
    edtPassword_->setValidator(upper);
    edtPassword_->setEchoMode(QLineEdit::Password);
    for (QLineEdit *edit : {edtLoginName_, edtPassword_}) {
        paint(edit, idleColour);
        // Installing the dialog as the filter lets eventFilter see each field's focus events.
        edit->installEventFilter(this);
    }

    btnOK_ = new QPushButton(QStringLiteral("OK"));
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnCancel_ = new QPushButton(QStringLiteral("Cancel"));
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    // Enter is handled by the fields themselves, not by a default button.
    for (QPushButton *button : {btnOK_, btnCancel_}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(btnOK_, &QPushButton::clicked, this, &LoginDialog::btnOKClick);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(edtPassword_, &QLineEdit::returnPressed, this, &LoginDialog::btnOKClick);
    // qOverload<> picks setFocus() with no arguments, matching returnPressed, which carries none.
    connect(edtLoginName_, &QLineEdit::returnPressed, edtPassword_, qOverload<>(&QWidget::setFocus));

    auto *logos = new QHBoxLayout;
    logos->addWidget(
        logo(QStringLiteral("KAV3"), QStringLiteral("font: bold 22pt; color: white; background: rgb(31, 78, 140);")));
    logos->addWidget(
        logo(QStringLiteral("AL3 Import"), QStringLiteral("font: bold 14pt; color: rgb(31, 78, 140); background: white;"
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
    // Wide enough for both logos side by side and for the caption in the
    // title bar, whatever the scaling (sizes here are in scaled pixels).
    setMinimumWidth(qMax(360, layout->minimumSize().width()));
    edtLoginName_->setFocus();
}

void LoginDialog::setFields(const QString &loginName, const QString &password)
{
    // Upper-cased here so filled text matches what typing through the validator gives.
    edtLoginName_->setText(loginName.toUpper());
    edtPassword_->setText(password.toUpper());
}

bool LoginDialog::btnOKClick()
{
    // id stays empty when lookupLogin throws a DatabaseError, so a database failure takes the
    // not-found path after its message. Other exceptions are not caught here.
    std::optional<int> id;
    try {
        id = lookupLogin(connection_, edtLoginName_->text(), edtPassword_->text());
    } catch (const DatabaseError &e) {
        prompt_.error(e.message());
    }
    if (!id) {
        // The password is cleared and the login name selected, so the next keystrokes replace it.
        edtPassword_->clear();
        edtLoginName_->setFocus();
        edtLoginName_->selectAll();
        return false;
    }
    userId_ = *id;
    accept();
    return true;
}

std::optional<int> LoginDialog::logIn(Connection &connection, Prompt &prompt, const QString &loginName,
                                      const QString &password)
{
    // The dialog is built but never shown; setFields then btnOKClick do what typing and OK would,
    // and a database error is still reported through prompt.
    LoginDialog frmLogin(connection, prompt);
    frmLogin.setFields(loginName, password);
    if (!frmLogin.btnOKClick())
        return std::nullopt;
    return frmLogin.userId();
}

bool LoginDialog::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    // qobject_cast gives null for anything that is not a QLineEdit, so other watched objects are
    // left alone.
    if (edit && event->type() == QEvent::FocusIn)
        paint(edit, focusColour);
    else if (edit && event->type() == QEvent::FocusOut)
        paint(edit, idleColour);
    // Every event is passed on to the base class, so the filter only recolours and never consumes
    // an event.
    return QDialog::eventFilter(watched, event);
}

} // namespace al3
