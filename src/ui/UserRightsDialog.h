#pragma once

#include "store/InstallationSettings.h"
#include "store/UserRights.h"

#include <QDialog>

class QCheckBox;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace al3 {

class Connection;
class GridSearch;
class Prompt;

// "User Rights": each user's carrier umbrellas and download paths, and the
// two switches that put them in force. Rights are written at once; the
// switches are read when the window opens and written by a short update when
// it closes by whatever way, so nothing an import needs is held meanwhile.
class UserRightsDialog : public QDialog {
    Q_OBJECT

public:
    UserRightsDialog(Connection &connection, Prompt &prompt, QWidget *parent = nullptr);

    void selectUser(int row);
    int currentUserId() const;
    GridSearch &search() const { return *search_; }
    void addCarrier() { add(UserRights::Kind::Carrier, false); }
    void addAllCarriers() { add(UserRights::Kind::Carrier, true); }
    void removeCarrier() { remove(UserRights::Kind::Carrier, false); }
    void removeAllCarriers() { remove(UserRights::Kind::Carrier, true); }
    void addDirectory() { add(UserRights::Kind::Directory, false); }
    void addAllDirectories() { add(UserRights::Kind::Directory, true); }
    void removeDirectory() { remove(UserRights::Kind::Directory, false); }
    void removeAllDirectories() { remove(UserRights::Kind::Directory, true); }

    void done(int result) override;

private:
    struct Lists {
        QListWidget *granted = nullptr;
        QListWidget *notGranted = nullptr;
        QPushButton *add = nullptr;
        QPushButton *addAll = nullptr;
        QPushButton *remove = nullptr;
        QPushButton *removeAll = nullptr;
    };
    Lists &lists(UserRights::Kind kind) { return kind == UserRights::Kind::Carrier ? carriers_ : directories_; }
    void add(UserRights::Kind kind, bool all);
    void remove(UserRights::Kind kind, bool all);
    void refresh(UserRights::Kind kind);
    void setButtonState(UserRights::Kind kind);
    QWidget *buildPair(UserRights::Kind kind, const QString &grantedTitle, const QString &notGrantedTitle,
                       QWidget **grantedBox, QWidget **notGrantedBox);

    Connection &connection_;
    Prompt &prompt_;
    UserRights rights_;
    InstallationSettings read_;
    std::vector<UserRights::Item> users_;
    QTableWidget *grdUsers_ = nullptr;
    GridSearch *search_ = nullptr;
    Lists carriers_;
    Lists directories_;
    QCheckBox *chkCarrierRights_ = nullptr;
    QCheckBox *chkDirectoryRights_ = nullptr;
};

} // namespace al3
