#pragma once

#include "assign/AssignList.h"

#include <QDialog>

#include <functional>
#include <memory>

class QComboBox;
class QTextBrowser;
class QTimer;
class QUrl;

namespace al3 {

class Connection;
class Prompt;

// "Assign Policy", the assignment step: the current unassigned transactions
// the user may work on, a page at a time, with links that open a transaction,
// create or pick its client and write it into one of the client's KAV
// policies or as a new one. The first candidates' ids are read when the window
// opens and the rest a part at a time while it is idle; each page's rows are
// read by id when it is first shown.
class AssignWindow : public QDialog {
    Q_OBJECT
public:
    AssignWindow(Connection &connection, const QString &htmlPath, int userId, Prompt &prompt,
                 QWidget *parent = nullptr);

    // Opens the window modally for the user, reporting a failure to read the
    // candidates through the prompt; the main window's Step 2 and the start
    // with a user number.
    static void execute(Connection &connection, const QString &htmlPath, int userId, Prompt &prompt,
                        QWidget *parent = nullptr);

    // Reads the candidates and shows the first page (10 rows). Throws
    // DatabaseError when they cannot be read.
    void loadCandidates();

    // Handles a clicked link target ("C~4~1234~-1").
    void followLink(const QString &target);

    // How the window's dialogs are run: exec() unless replaced (tests answer
    // the dialogs through it). The dialog is ready when the runner gets it.
    using DialogRunner = std::function<int(QDialog &)>;
    void setDialogRunner(DialogRunner runner) { runDialog_ = std::move(runner); }

    const AssignList &list() const { return list_; }
    QString pageHtml() const { return pageHtml_; }
    QComboBox *pageSizeList() const { return pageSize_; }
    QTextBrowser *view() const { return view_; }

private:
    void refreshHtml();
    void readMoreCandidates();
    // Holds back reading further candidates until the returned handle is gone.
    std::shared_ptr<void> holdReading();
    void pageSizeChanged(int index);
    void addClient(int transactionId, int rowIndex);
    void assignToClient(int clientId, int transactionId, int rowIndex);
    void assignToPolicy(int target, int transactionId, const QString &command, int rowIndex);
    // A suggested client chosen with one click, as if picked in the client picker.
    void chooseClient(int clientId, int transactionId, int rowIndex);
    // The row's client cell names the client and its policies are offered.
    void showClientOnRow(int rowIndex, int transactionId, const QString &keyfield, int clientId);
    void showTransaction(int transactionId);
    int run(QDialog &dialog);

    Connection &connection_;
    QString htmlPath_;
    int userId_;
    Prompt &prompt_;
    AssignList list_;
    QComboBox *pageSize_;
    QTextBrowser *view_;
    QString pageHtml_;
    DialogRunner runDialog_;
    bool opened_ = false;
    QTimer *reader_;
    int readingHeld_ = 0;
};

} // namespace al3
