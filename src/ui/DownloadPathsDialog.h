#pragma once

#include "store/DownloadPaths.h"
#include "store/InstallationSettings.h"
#include "ui/RecordEditDialog.h"

#include <QDialog>
#include <functional>
#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace al3 {

class Connection;
class Prompt;

// "AL3 Search Paths": the download folders and the download program's
// settings. The settings are read when the window opens and written, by a
// short update of their own columns, when it closes by whatever way; nothing
// is held meanwhile, so imports on other workstations go on.
class DownloadPathsDialog : public QDialog {
    Q_OBJECT

public:
    // Shows a folder browser starting at a folder; the folder chosen, or
    // nothing when cancelled.
    using FolderChooser = std::function<std::optional<QString>(QWidget *parent, const QString &start)>;
    using FieldsAsker = std::function<std::optional<QStringList>(
        QWidget *parent, const QString &caption, const QString &group, const QList<RecordEditDialog::Field> &fields)>;

    DownloadPathsDialog(Connection &connection, Prompt &prompt, QWidget *parent = nullptr);

    void setFolderChooser(FolderChooser chooser) { chooseFolder_ = std::move(chooser); }
    void setFieldsAsker(FieldsAsker asker) { askFields_ = std::move(asker); }

    void browseIvansPath();
    void addPath();
    void editPath();
    void deletePath();

    void done(int result) override;

private:
    void refreshPaths(int selectId = 0);
    void setPathsButtonState();
    int currentPathId() const;
    bool savePath(int id, const QString &oldDescription, const QString &oldPath);

    Connection &connection_;
    Prompt &prompt_;
    DownloadPaths paths_;
    InstallationSettings read_;
    std::vector<DownloadPaths::Path> list_;
    QString lastFolder_;
    FolderChooser chooseFolder_;
    FieldsAsker askFields_;
    QLineEdit *edtIvans_ = nullptr;
    QString storedIvansPath_;
    QCheckBox *chkAutoDownload_ = nullptr;
    QTableWidget *grdPaths_ = nullptr;
    QPushButton *btnAdd_ = nullptr;
    QPushButton *btnEdit_ = nullptr;
    QPushButton *btnDelete_ = nullptr;
};

} // namespace al3
