#pragma once

// Walkthroughs on the demo agency: the installation the demo script sets up,
// and the means to work the real windows as a person would (buttons, menu
// commands, links of the HTML views, and the modal windows that open on the
// way, answered in turn by a script).

#include "RecordingPrompt.h"
#include "TestDatabase.h"
#include "TestInstallation.h"
#include "UiShots.h"
#include "base/ErrorMessage.h"
#include "samples/DemoAgency.h"
#include "samples/SampleDownloadWriter.h"
#include "store/Connection.h"
#include "store/Database.h"
#include "store/DictionaryLoader.h"
#include "store/DownloadPaths.h"
#include "transfer/ZipArchive.h"
#include "ui/LoginDialog.h"
#include "ui/MainWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

#include <deque>
#include <functional>

namespace al3::test {

// The demo agency as the demo script leaves it just before its transfer: the
// starter dictionary, the demo users, carriers, clients and policies, and two
// download folders with the script's sample downloads (the mailbox with
// transactions for the agency's own policies among them, and the compressed
// one-line mailbox). The program's folder holds Data.INI, the pages and the
// report layout; the data module is started on it.
class DemoInstallation {
public:
    TestDatabase db;
    TestInstallation files{&db};
    RecordingPrompt prompt;
    ZipArchive zip;
    Database dbs{prompt};
    QString inbox = files.path(QStringLiteral("download/ivans"));
    QString packed = files.path(QStringLiteral("download/packed"));
    // What went wrong while setting up; empty when everything is in place.
    QString problem;

    DemoInstallation()
    {
        try {
            DictionaryLoader dictionary;
            if (!dictionary.readFolder(QStringLiteral(AL3_SOURCE_DIR "/resources/dictionary"))) {
                problem = dictionary.errors().join(u'\n');
                return;
            }
            dictionary.load(connection());
            DemoAgency::fill(connection(), prompt);
            DownloadPaths paths(connection());
            paths.add(inbox, QStringLiteral("IVANS mailbox"));
            paths.add(packed, QStringLiteral("Compressed mailbox"));

            SampleDownloadOptions mailbox;
            mailbox.transactions = 300;
            mailbox.carriers = 8;
            mailbox.seed = 2026;
            mailbox.knownPolicies = DemoAgency::knownPolicies();
            SampleDownloadWriter(mailbox).writeTo(inbox);
            SampleDownloadOptions compressed;
            compressed.transactions = 40;
            compressed.carriers = 3;
            compressed.seed = 7;
            compressed.compressed = true;
            compressed.oneLine = true;
            SampleDownloadWriter(compressed).writeTo(packed);

            const QDir reports(QStringLiteral(AL3_SOURCE_DIR "/resources/reports"));
            QDir().mkpath(files.path(QStringLiteral("Program/Reports")));
            for (const QString &name : reports.entryList(QDir::Files))
                QFile::copy(reports.filePath(name), files.path(QStringLiteral("Program/Reports/")) + name);

            dbs.dataModuleCreate(files.programFolder());
        } catch (const std::exception &e) {
            problem = errorMessage(e);
        }
        if (problem.isEmpty() && !prompt.all().isEmpty())
            problem = prompt.all().join(u'\n');
    }

    Connection &connection() { return db.connection(); }
    QVariant scalar(const QString &sql) { return connection().scalar(sql); }
    int count(const QString &sql) { return scalar(sql).toInt(); }
    // The download files waiting in both folders.
    QStringList waiting() const
    {
        QStringList names;
        for (const QString &folder : {inbox, packed})
            names += QDir(folder).entryList(QDir::Files, QDir::Name);
        return names;
    }
};

// Logs in through the login dialog, typing the name and the password as a
// person would; the user's number, or 0 when the dialog did not accept them.
inline int logInThroughDialog(Connection &connection, Prompt &prompt, const QString &login, const QString &password)
{
    LoginDialog dialog(connection, prompt);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return 0;
    dialog.edtLoginName()->setFocus();
    QTest::keyClicks(dialog.edtLoginName(), login);
    QTest::keyClick(dialog.edtLoginName(), Qt::Key_Return);
    QTest::keyClicks(dialog.edtPassword(), password);
    QTest::keyClick(dialog.edtPassword(), Qt::Key_Return);
    return dialog.result() == QDialog::Accepted ? dialog.userId() : 0;
}

inline QString withoutMnemonic(QString caption)
{
    return caption.remove(u'&');
}

// The visible, enabled button of the window whose caption reads `caption`
// (mnemonics aside); null when there is none.
inline QAbstractButton *buttonCaptioned(QWidget &window, const QString &caption)
{
    for (QAbstractButton *button : window.findChildren<QAbstractButton *>())
        if (button->isVisible() && withoutMnemonic(button->text()) == withoutMnemonic(caption))
            return button;
    return nullptr;
}

// Clicks the button where a person aims: a check box on its box, which a
// wide one need not have at its middle.
inline void clickOn(QAbstractButton *button)
{
    QPoint point = button->rect().center();
    if (auto *box = qobject_cast<QCheckBox *>(button)) {
        QStyleOptionButton option;
        option.initFrom(box);
        point = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center();
    }
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, point);
}

// Clicks the button with that caption; false when there is none or it is disabled.
inline bool clickButton(QWidget &window, const QString &caption)
{
    QAbstractButton *button = buttonCaptioned(window, caption);
    if (!button || !button->isEnabled()) {
        qWarning("no enabled button \"%s\" in %s", qPrintable(caption), qPrintable(window.windowTitle()));
        return false;
    }
    clickOn(button);
    return true;
}

// Clicks the button of that object name; false when there is none or it is disabled.
inline bool clickNamed(QWidget &window, const QString &name)
{
    auto *button = window.findChild<QAbstractButton *>(name);
    if (!button || !button->isEnabled()) {
        qWarning("no enabled button %s in %s", qPrintable(name), qPrintable(window.windowTitle()));
        return false;
    }
    clickOn(button);
    return true;
}

// Clicks the entry of the list that reads `text`; false when there is none.
inline bool clickItem(QListWidget *list, const QString &text)
{
    const QList<QListWidgetItem *> found = list ? list->findItems(text, Qt::MatchExactly) : QList<QListWidgetItem *>();
    if (found.isEmpty()) {
        qWarning("no entry \"%s\" in the list", qPrintable(text));
        return false;
    }
    list->scrollToItem(found.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(found.first()).center());
    return list->currentItem() == found.first();
}

// Replaces what the box holds by typing, as a person selects the text and types over it.
inline void typeOver(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Answers a file dialog as a person does: the name typed into its file name
// box (a path, or several names in quotes), then its Open, Save or Choose
// button. False when the dialog is not laid out as expected.
inline bool answerFileDialog(QFileDialog &dialog, const QString &typed)
{
    auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    if (!name || !buttons)
        return false;
    name->setText(typed);
    for (QAbstractButton *button : buttons->buttons()) {
        if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole && button->isEnabled()) {
            QTest::mouseClick(button, Qt::LeftButton);
            return true;
        }
    }
    return false;
}

// The command of a menu of the window's menu bar, both named by caption.
inline QAction *menuCommand(QMainWindow &window, const QString &menu, const QString &command)
{
    for (QAction *entry : window.menuBar()->actions()) {
        if (!entry->menu() || withoutMnemonic(entry->text()) != withoutMnemonic(menu))
            continue;
        for (QAction *action : entry->menu()->actions())
            if (withoutMnemonic(action->text()) == withoutMnemonic(command))
                return action;
    }
    return nullptr;
}

// Chooses a menu command as a person would: only when it is there and enabled.
inline bool chooseMenuCommand(QMainWindow &window, const QString &menu, const QString &command)
{
    QAction *action = menuCommand(window, menu, command);
    if (!action || !action->isEnabled()) {
        qWarning("no enabled command %s > %s", qPrintable(menu), qPrintable(command));
        return false;
    }
    action->trigger();
    return true;
}

// Every link target of the view's page, in page order.
inline QStringList linkTargets(const QTextBrowser &view)
{
    QStringList targets;
    const QTextDocument *document = view.document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor() && !targets.contains(it.fragment().charFormat().anchorHref()))
                targets << it.fragment().charFormat().anchorHref();
    return targets;
}

// Clicks the link with that target where the view shows it: scrolled into
// sight, then pressed and released with the mouse over its text. False when
// the page has no such link.
inline bool clickLink(QTextBrowser &view, const QString &target)
{
    const QTextDocument *document = view.document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isAnchor() || fragment.charFormat().anchorHref() != target)
                continue;
            QTextCursor cursor(view.document());
            const int middle = fragment.position() + fragment.length() / 2;
            cursor.setPosition(middle);
            view.setTextCursor(cursor);
            view.ensureCursorVisible();
            const QRect before = view.cursorRect(cursor);
            cursor.setPosition(middle + 1);
            const QRect after = view.cursorRect(cursor);
            const QPoint point((before.left() + (after.left() > before.left() ? after.left() : before.left() + 4)) / 2,
                               before.center().y());
            QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, point);
            return true;
        }
    }
    qWarning("no link %s on the page", qPrintable(target));
    return false;
}

// Works the modal windows that open while a command runs, in order: each step
// waits for the next modal window, checks that it is of the kind expected and
// hands it to its work (which may open further modal windows, answered by
// the steps after it). A window of another kind is noted as a problem and
// closed, so that a test does not hang on it.
class ModalScript : public QObject {
public:
    explicit ModalScript(int stepTimeoutMs = 120000) : stepTimeoutMs_(stepTimeoutMs) { waiting_.start(); }

    template <typename Window> void then(std::function<void(Window &)> work)
    {
        if (steps_.empty()) {
            waiting_.restart();
            QTimer::singleShot(PollMs, this, &ModalScript::poll);
        }
        steps_.push_back(Step{QString::fromLatin1(Window::staticMetaObject.className()), [work](QWidget *w) {
                                  auto *window = qobject_cast<Window *>(w);
                                  if (!window)
                                      return false;
                                  work(*window);
                                  return true;
                              }});
    }

    bool finished() const { return steps_.empty(); }
    QStringList problems;

private:
    static constexpr int PollMs = 20;
    struct Step {
        QString kind;
        std::function<bool(QWidget *)> work;
    };

    void poll()
    {
        // Scheduled before any work, so that it also fires inside the modal
        // loops that the work starts. A script whose steps are done leaves
        // later windows to the next script.
        if (steps_.empty())
            return;
        QTimer::singleShot(PollMs, this, &ModalScript::poll);
        handled_.removeAll(nullptr);
        QWidget *window = QApplication::activeModalWidget();
        if (!window || !window->isVisible() || handled_.contains(window)) {
            if (!steps_.empty() && waiting_.elapsed() > stepTimeoutMs_) {
                problems << QStringLiteral("no window came for the step %1").arg(steps_.front().kind);
                steps_.clear();
            }
            return;
        }
        handled_ << window;
        waiting_.restart();
        Step step = std::move(steps_.front());
        steps_.pop_front();
        const QPointer<QWidget> worked = window;
        const bool expected = step.work(window);
        if (expected && worked && worked->isVisible()) {
            // The work stopped half-way (a failed check): close what it left open.
            problems << QStringLiteral("%1 was left open").arg(step.kind);
            worked->close();
        } else if (!expected) {
            problems << QStringLiteral("expected %1, got \"%2\" (%3)")
                            .arg(step.kind, window->windowTitle(),
                                 QString::fromLatin1(window->metaObject()->className()));
            window->close();
        }
        waiting_.restart();
    }

    int stepTimeoutMs_;
    std::deque<Step> steps_;
    QList<QPointer<QWidget>> handled_;
    QElapsedTimer waiting_;
};

} // namespace al3::test
