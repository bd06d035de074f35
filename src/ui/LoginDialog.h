#pragma once

#include <QDialog>
#include <optional>

class QLineEdit;
class QPushButton;

namespace al3 {

class Connection;
class Prompt;

// The login dialog: login name and password, both upper case as typed.
class LoginDialog : public QDialog {
    Q_OBJECT

public:
    LoginDialog(Connection &connection, Prompt &prompt, QWidget *parent = nullptr);

    // Fills the fields as if typed (used by the logins without the dialog).
    void setFields(const QString &loginName, const QString &password);
    // Looks the login up. Found: userId() is set and the dialog closes with
    // Accepted. Not found: the password is cleared and the focus goes back to
    // the login field; no message.
    bool btnOKClick();
    // A login without showing the dialog (from the command line): the fields
    // set as if typed, then OK. The user's number, or nothing.
    static std::optional<int> logIn(Connection &connection, Prompt &prompt, const QString &loginName,
                                    const QString &password);
    int userId() const { return userId_; }

    QLineEdit *edtLoginName() const { return edtLoginName_; }
    QLineEdit *edtPassword() const { return edtPassword_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Connection &connection_;
    Prompt &prompt_;
    QLineEdit *edtLoginName_ = nullptr;
    QLineEdit *edtPassword_ = nullptr;
    QPushButton *btnOK_ = nullptr;
    QPushButton *btnCancel_ = nullptr;
    int userId_ = 0;
};

} // namespace al3
