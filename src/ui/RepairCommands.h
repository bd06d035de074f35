#pragma once

#include <QList>
#include <QObject>

class QAction;
class QMainWindow;
class QMenuBar;

namespace al3 {

class Database;
class ProgressSink;
class Prompt;
class ZipArchive;

// The repair and maintenance commands of the main window's Settings and Tools
// menus. The bulk commands ask first, run on the main window's progress bar
// with its commands disabled, and keep the window from closing meanwhile.
class RepairCommands : public QObject {
    Q_OBJECT

public:
    RepairCommands(QMainWindow *window, Database &dbs, ZipArchive &zip, Prompt &prompt, ProgressSink &progress);

    // Adds the commands to the menus (made when missing). Returns those that
    // are enabled only in Developer Mode; they start disabled.
    QList<QAction *> addMenus(QMenuBar *bar);

    void sessionRollback();
    void restoreFromFile();
    void syncClientInfo();
    void movePolicy();
    void initialImport();
    void unassignAll();
    void removeHistoryDupes();

    bool busy() const { return busy_; }
    // Every command this object added, Developer Mode ones included.
    const QList<QAction *> &actions() const { return actions_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *action(const QString &caption, const QString &name, void (RepairCommands::*slot)());

    QMainWindow *window_;
    Database &dbs_;
    ZipArchive &zip_;
    Prompt &prompt_;
    ProgressSink &progress_;
    QList<QAction *> actions_;
    bool busy_ = false;
};

} // namespace al3
