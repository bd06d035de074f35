/*
 * Tests of the assignment window that drive it through its link targets rather than mouse clicks.
 * Each test builds an Agency (one client, one policy without an AL3 number, three waiting
 * transactions) and opens an AssignWindow on it. The window's dialog running is replaced by an
 * Answers queue, so each dialog the window opens is answered in turn by a queued function instead
 * of by a person. Links built by link() are followed, and the effects are checked in the database
 * (written(), scalar()), in the window's list rows and page HTML, and in what the RecordingPrompt
 * collected. Some tests call assignToPolicy and PolicyConfirmDialog directly, and a second
 * connection from openAnother plays another workstation.
 */
#include "../assign/AssignFixture.h"
#include "RecordingPrompt.h"
#include "TestDatabase.h"
#include "UiShots.h"
#include "assign/ManualAssignment.h"
#include "store/CounterReservation.h"
#include "store/RecordLocks.h"
#include "ui/AddClientDialog.h"
#include "ui/AssignWindow.h"
#include "ui/ClientPickerDialog.h"
#include "ui/PolicyConfirmDialog.h"
#include "ui/TransactionViewDialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QtTest>

#include <deque>

using namespace al3;
using namespace al3::test;

namespace {

// Matches the users row with id 7 that Agency inserts; every window and every assignToPolicy call
// works as this user.
constexpr int User = 7;

// An agency with one client (1, Smith) and one of its policies without an AL3
// number, and three waiting transactions: Smith's (10), Jones's (11), and one
// without a policy number (12).
struct Agency {
    // The id addPolicy returned for Smith's HOME-1 policy; tests put it into P links and policy
    // queries.
    TestDatabase db;
    int policyId = 0;

    Agency()
    {
        Connection &c = db.connection();
        c.execute(QStringLiteral("insert into users (id, keyfield, loginname, password) values (7, 'Pat Agent', "
                                 "'pat', 'x')"));
        // Two codes in group 2; addWithAgent picks index 0 of the agent combo, and the stored
        // agentcode then reads AG1.
        c.execute(QStringLiteral("insert into codes (groupid, code) values (2, 'AG1'), (2, '  ')"));
        // With the data table's id at 500, the tests expect the first client added through the
        // window to get 501, and the next one 502.
        c.execute(QStringLiteral("update data set id = 500"));
        // The angle brackets in the carrier name let existingPolicyUpdated check that the confirm
        // dialog's AL3 pane shows it escaped.
        addCarrier(c, QStringLiteral("11111"), QStringLiteral("Acme <Mutual>"), QString());
        addCode(c, QStringLiteral("CBPUR"), QStringLiteral("RWL"), QStringLiteral("Renewal"));
        // Smith shares the postal code and street number of transaction 10, which is what makes
        // him a confident suggestion for that row.
        addClient(c, 1, QStringLiteral("Smith, John"), QStringLiteral("12 High St"), QString(),
                  QStringLiteral("Springfield"), QStringLiteral("IL"), QStringLiteral("62701"));
        policyId = addPolicy(c, 1, QStringLiteral("HOME-1"));
        add(10, QStringLiteral("SMITH, JOHN"), QStringLiteral("HX100"), QStringLiteral("12 HIGH ST"));
        add(11, QStringLiteral("JONES, MARY"), QStringLiteral("HX200"), QStringLiteral("9 LOW RD"));
        // Transaction 12 gets an empty policy number, which policyThatCannotBeWritten expects to
        // end as NoPolicyNumber.
        add(12, QStringLiteral("KING, KIM"), QString(), QStringLiteral("1 MAIN ST"));
    }
    // Each transaction's masked policy number equals its policy number, and it gets an address
    // group carrying the street given here, the shared city, state and postal code, and a phone
    // number.
    void add(int id, const QString &name, const QString &policy, const QString &street)
    {
        Txn t;
        t.id = id;
        t.keyfield = name;
        t.policy = policy;
        t.masked = policy;
        addTransaction(db.connection(), t);
        addGroup(db.connection(), id, id * 10,
                 addressRecord(street, QString(), QStringLiteral("SPRINGFIELD"), QStringLiteral("IL"),
                               QStringLiteral("62701"), QStringLiteral("2175550123")));
    }
    QVariant scalar(const QString &sql) { return db.connection().scalar(sql); }
    // What a window may have written: clients, policies with an AL3 number, assigned transactions.
    QString written()
    {
        // Counts as clients/policies with an AL3 number/assigned transactions; the fresh agency
        // gives "1/0/0" (Smith, HOME-1 without al3id, nothing assigned). The doubled backslash
        // puts one backslash into the SQL table name.
        return QStringLiteral("%1/%2/%3")
            .arg(scalar(QStringLiteral("select count(*) from cinfo")).toInt())
            .arg(scalar(QStringLiteral("select count(*) from cpolicy where al3id is not null")).toInt())
            .arg(scalar(QStringLiteral("select count(*) from al3data\\al3transactions where assigned=true")).toInt());
    }
};

// Answers the window's dialogs in turn, the way a person would.
class Answers {
public:
    using Answer = std::function<int(QDialog &)>;
    // Answers are used in the order queued, so a test queues each answer before following the link
    // that opens its dialog.
    void operator<<(Answer answer) { queue_.push_back(std::move(answer)); }
    AssignWindow::DialogRunner runner()
    {
        // The runner captures this, so the Answers object must outlive every use of the window it
        // was given to.
        return [this](QDialog &dialog) {
            // A dialog with no answer left is rejected with a warning rather than left waiting, so
            // an unexpected dialog fails a check instead of hanging the test.
            if (queue_.empty()) {
                qWarning("unexpected dialog %s", qPrintable(dialog.windowTitle()));
                return int(QDialog::Rejected);
            }
            Answer answer = std::move(queue_.front());
            queue_.pop_front();
            return answer(dialog);
        };
    }
    bool done() const { return queue_.empty(); }

private:
    std::deque<Answer> queue_;
};

// Sets the rejected result and returns it, the value the runner hands back to the window in place
// of a modal run.
int cancel(QDialog &dialog)
{
    dialog.reject();
    return dialog.result();
}

int ok(QDialog &dialog)
{
    dialog.accept();
    return dialog.result();
}

// Add Client: an agent chosen, then OK.
int addWithAgent(QDialog &dialog)
{
    // The reference cast throws if the window opened a different kind of dialog; accept() runs the
    // dialog's own checks before the result is read.
    auto &add = dynamic_cast<AddClientDialog &>(dialog);
    add.combo(QStringLiteral("agentcode"))->setCurrentIndex(0);
    add.accept();
    return add.result();
}

// Builds a link target as command~row~transaction~client, e.g. link("C", 2, 11, -1) gives
// "C~2~11~-1". In these tests a C link with client -1 opens Add Client and one with client 0 opens
// the picker.
QString link(const QString &command, int row, int transaction, int c)
{
    return QStringLiteral("%1~%2~%3~%4").arg(command).arg(row).arg(transaction).arg(c);
}

} // namespace

class TestAssignWindow : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function, so every test requires the database engine.
    void init() { AL3_REQUIRE_ENGINE(); }

    // NEW client from the transaction, then NEW policy for it.
    void newClientWithNewPolicy()
    {
        Agency agency;
        RecordingPrompt prompt;
        AssignWindow window(agency.db.connection(), sourceHtmlFolder(), User, prompt);
        Answers answers;
        window.setDialogRunner(answers.runner());
        window.loadCandidates();
        QCOMPARE(window.list().count(), 3);
        // Rows are looked up by transaction id, since their order comes from the window's sorting.
        const int row = window.list().indexOf(11);

        answers << addWithAgent;
        window.followLink(link(QStringLiteral("C"), row, 11, -1));
        QVERIFY2(prompt.all().isEmpty(), qPrintable(prompt.all().join(u'\n')));
        QCOMPARE(agency.scalar(QStringLiteral("select keyfield from cinfo where id=501")).toString(),
                 QStringLiteral("Jones, Mary"));
        QCOMPARE(agency.scalar(QStringLiteral("select groupid from cinfo where id=501")).toInt(), 501);
        QCOMPARE(agency.scalar(QStringLiteral("select agentcode from cinfo where id=501")).toString(),
                 QStringLiteral("AG1"));
        QCOMPARE(window.list().at(row).clientId, 501);
        // Once the row has its new client 501, the page offers a new policy (NP) link for that
        // client.
        QVERIFY(window.pageHtml().contains(link(QStringLiteral("NP"), row, 11, 501)));
        window.show();
        saveShot(window, QStringLiteral("assign-window"));

        answers << [](QDialog &dialog) {
            auto &confirm = dynamic_cast<PolicyConfirmDialog &>(dialog);
            // The checks sit in an immediately called lambda because QVERIFY returns from the
            // function on failure, and the answer itself must return an int.
            [&] { QVERIFY(confirm.kavPane()->isHidden()); }();
            confirm.show();
            saveShot(confirm, QStringLiteral("policy-confirm-new"));
            return ok(dialog);
        };
        window.followLink(link(QStringLiteral("NP"), row, 11, 501));
        // Confirms that the confirm dialog really opened and used up its answer.
        QVERIFY(answers.done());
        // The new policy takes transaction 11's policy number as its AL3 number and belongs to
        // client 501.
        QCOMPARE(agency.scalar(QStringLiteral("select groupid from cpolicy where al3id='HX200'")).toInt(), 501);
        QCOMPARE(agency
                     .scalar(QStringLiteral("select assigned_to from al3data\\al3transactions where "
                                            "transaction_id=11"))
                     .toInt(),
                 501);
        QVERIFY(window.list().at(row).assigned);
        QCOMPARE(window.list().at(row).clientCell, QStringLiteral("Assigned"));
    }

    // A waiting row offers the clients it may belong to, with the reasons; one
    // click on a suggestion chooses it as the picker would, and client text
    // reaches the page escaped.
    void suggestionChosenWithOneClick()
    {
        Agency agency;
        addClient(agency.db.connection(), 2, QStringLiteral("Jones <&> Mary"), QStringLiteral("9 Low Rd"), QString(),
                  QStringLiteral("Springfield"), QStringLiteral("IL"), QStringLiteral("62701"));
        RecordingPrompt prompt;
        AssignWindow window(agency.db.connection(), sourceHtmlFolder(), User, prompt);
        Answers answers;
        window.setDialogRunner(answers.runner());
        window.loadCandidates();
        const int smith = window.list().indexOf(10);
        const int jones = window.list().indexOf(11);
        // QList::value gives a default suggestion when the list is empty, so this reads safely
        // even for a row without suggestions.
        QCOMPARE(window.list().at(smith).suggestions.value(0).clientId, 1);
        QVERIFY(window.list().at(smith).suggestions.value(0).confident);
        QVERIFY(window.list().at(window.list().indexOf(12)).suggestions.isEmpty());
        const QString page = window.pageHtml();
        QVERIFY(page.contains(link(QStringLiteral("S"), smith, 10, 1)));
        QVERIFY(page.contains(QStringLiteral("(same postal code and street number; same name)")));
        // Client 2's name contains <&>; the page must hold only its escaped form.
        QVERIFY(page.contains(QStringLiteral("Jones &lt;&amp;&gt; Mary")));
        QVERIFY(!page.contains(QStringLiteral("<&>")));
        window.show();
        saveShot(window, QStringLiteral("assign-suggestions"));

        // Choosing a suggestion opens no dialog: nothing is queued and the queue must still be
        // empty.
        window.followLink(link(QStringLiteral("S"), smith, 10, 1));
        QVERIFY2(prompt.all().isEmpty(), qPrintable(prompt.all().join(u'\n')));
        QVERIFY(answers.done());
        QCOMPARE(window.list().at(smith).clientId, 1);
        QVERIFY(window.pageHtml().contains(link(QStringLiteral("C"), smith, 10, 1)));
        QVERIFY(window.pageHtml().contains(link(QStringLiteral("P"), smith, 10, agency.policyId)));
        // After the choice the row offers C and P links for client 1 and no longer the S link.
        QVERIFY(!window.pageHtml().contains(link(QStringLiteral("S"), smith, 10, 1)));
        // Two clients (Smith and Jones) and nothing else: choosing a client writes no policy and
        // assigns nothing.
        QCOMPARE(agency.written(), QStringLiteral("2/0/0"));

        // A suggested client removed meanwhile is not chosen.
        agency.db.connection().execute(QStringLiteral("delete from cinfo where id=2"));
        window.followLink(link(QStringLiteral("S"), jones, 11, 2));
        QCOMPARE(prompt.warnings, QStringList{QStringLiteral("This client is no longer on file.")});
        QCOMPARE(window.list().at(jones).clientId, -1);
    }

    // ASSIGN: the picker opens on the insured's client; its policy is written.
    void existingPolicyUpdated()
    {
        Agency agency;
        RecordingPrompt prompt;
        AssignWindow window(agency.db.connection(), sourceHtmlFolder(), User, prompt);
        Answers answers;
        window.setDialogRunner(answers.runner());
        window.loadCandidates();
        const int row = window.list().indexOf(10);

        answers << [](QDialog &dialog) {
            auto &picker = dynamic_cast<ClientPickerDialog &>(dialog);
            [&] { QCOMPARE(picker.currentClientId(), 1); }();
            return ok(dialog);
        };
        // Client 0 opens the picker, which must already stand on client 1, the insured's match.
        window.followLink(link(QStringLiteral("C"), row, 10, 0));
        QCOMPARE(window.list().at(row).clientId, 1);
        QVERIFY(window.pageHtml().contains(link(QStringLiteral("P"), row, 10, agency.policyId)));

        answers << [](QDialog &dialog) {
            auto &confirm = dynamic_cast<PolicyConfirmDialog &>(dialog);
            [&] {
                // For an existing policy the KAV pane is shown with the policy's current values,
                // unlike the new-policy case, where it is hidden.
                QVERIFY(!confirm.kavPane()->isHidden());
                QCOMPARE(confirm.kavValues().value(QStringLiteral("policynumber")), QStringLiteral("HOME-1"));
                QCOMPARE(confirm.al3Values().value(QStringLiteral("policynumber")), QStringLiteral("HX100"));
                QCOMPARE(confirm.al3Values().value(QStringLiteral("company")), QStringLiteral("Acme <Mutual>"));
                QVERIFY(confirm.al3Pane()->toHtml().contains(QStringLiteral("Acme &lt;Mutual&gt;")));
                QVERIFY(confirm.okButton()->isEnabled());
            }();
            confirm.show();
            saveShot(confirm, QStringLiteral("policy-confirm"));
            return ok(dialog);
        };
        window.followLink(link(QStringLiteral("P"), row, 10, agency.policyId));
        QVERIFY(answers.done());
        QVERIFY2(prompt.all().isEmpty(), qPrintable(prompt.all().join(u'\n')));
        QCOMPARE(agency.scalar(QStringLiteral("select al3id from cpolicy where id=%1").arg(agency.policyId)).toString(),
                 QStringLiteral("HX100"));
        QCOMPARE(agency
                     .scalar(QStringLiteral("select assigned_to from al3data\\al3transactions where "
                                            "transaction_id=10"))
                     .toInt(),
                 1);
        QVERIFY(window.list().at(row).assigned);
    }

    // Backing out of any dialog writes nothing and leaves the row as it was.
    void cancelWritesNothing()
    {
        Agency agency;
        RecordingPrompt prompt;
        AssignWindow window(agency.db.connection(), sourceHtmlFolder(), User, prompt);
        Answers answers;
        window.setDialogRunner(answers.runner());
        window.loadCandidates();
        const QString before = agency.written();
        const int row = window.list().indexOf(10);
        const QString cell = window.list().at(row).clientCell;

        // Backing out of Add Client and then of the picker leaves the cell and the client id
        // unchanged.
        answers << cancel; // Add Client
        window.followLink(link(QStringLiteral("C"), row, 10, -1));
        answers << cancel; // the picker
        window.followLink(link(QStringLiteral("C"), row, 10, 0));
        QCOMPARE(window.list().at(row).clientCell, cell);
        QCOMPARE(window.list().at(row).clientId, -1);

        // Another client at the same address: No abandons the new client.
        prompt.answers = {false};
        answers << addWithAgent;
        window.followLink(link(QStringLiteral("C"), row, 10, -1));
        QCOMPARE(prompt.questions.size(), 1);
        QVERIFY(prompt.questions[0].contains(QStringLiteral("Smith, John")));

        answers << ok; // the picker, on Smith
        window.followLink(link(QStringLiteral("C"), row, 10, 0));
        // The picker's OK sets client 1 on the row; cancelling the comparison then writes nothing.
        answers << cancel; // the comparison
        window.followLink(link(QStringLiteral("P"), row, 10, agency.policyId));
        QVERIFY(answers.done());
        QCOMPARE(agency.written(), before);
        QVERIFY(!window.list().at(row).assigned);
        // The chosen client stays on the row even though no policy was written.
        QCOMPARE(window.list().at(row).clientId, 1);
    }

    // Two workstations, one transaction: the second claim writes nothing.
    void claimRefusedWhenAssignedElsewhere()
    {
        Agency agency;
        RecordingPrompt prompt;
        AssignWindow window(agency.db.connection(), sourceHtmlFolder(), User, prompt);
        Answers answers;
        window.setDialogRunner(answers.runner());
        window.loadCandidates();
        const int row = window.list().indexOf(10);
        answers << ok;
        window.followLink(link(QStringLiteral("C"), row, 10, 0));

        // A second connection assigns transaction 10 first, as another workstation would.
        auto other = agency.db.openAnother();
        QCOMPARE(assignToPolicy(*other, 10, QStringLiteral("NP"), 1, User).outcome, AssignOutcome::Written);
        const QString afterOther = agency.written();

        answers << ok;
        // The window's own claim on the same transaction must then be refused with a warning.
        window.followLink(link(QStringLiteral("P"), row, 10, agency.policyId));
        QCOMPARE(agency.written(), afterOther);
        // The policy's AL3 number must still be unset, whether stored as null or as an empty
        // string.
        QVERIFY(agency.scalar(QStringLiteral("select al3id from cpolicy where id=%1").arg(agency.policyId)).isNull() ||
                agency.scalar(QStringLiteral("select al3id from cpolicy where id=%1").arg(agency.policyId))
                    .toString()
                    .isEmpty());
        QCOMPARE(prompt.warnings.size(), 1);
        QVERIFY(prompt.warnings[0].contains(QStringLiteral("another workstation")));
        QCOMPARE(window.list().at(row).clientCell, QStringLiteral("Assigned elsewhere"));
    }

    // P that cannot be written: no policy number, or the policy is gone.
    void policyThatCannotBeWritten()
    {
        Agency agency;
        Connection &c = agency.db.connection();
        const QString before = agency.written();
        QCOMPARE(assignToPolicy(c, 12, QStringLiteral("P"), agency.policyId, User).outcome,
                 AssignOutcome::NoPolicyNumber);
        // Policy 9999 does not exist; with P that gives PolicyGone, and with NP the same id read
        // as a client gives ClientGone.
        QCOMPARE(assignToPolicy(c, 10, QStringLiteral("P"), 9999, User).outcome, AssignOutcome::PolicyGone);
        QCOMPARE(assignToPolicy(c, 10, QStringLiteral("NP"), 9999, User).outcome, AssignOutcome::ClientGone);
        QCOMPARE(agency.written(), before);

        // Prepared for a missing policy, the dialog disables OK and states the problem.
        PolicyConfirmDialog confirm(c, sourceHtmlFolder());
        confirm.prepare(10, 9999, QStringLiteral("P"));
        QVERIFY(!confirm.okButton()->isEnabled());
        QVERIFY(confirm.problem().contains(QStringLiteral("no longer exists")));
        confirm.prepare(12, agency.policyId, QStringLiteral("P"));
        QVERIFY(!confirm.okButton()->isEnabled());

        // Through the window: the row stays as it was and the person is told.
        RecordingPrompt prompt;
        AssignWindow window(c, sourceHtmlFolder(), User, prompt);
        Answers answers;
        window.setDialogRunner(answers.runner());
        window.loadCandidates();
        const int row = window.list().indexOf(12);
        answers << ok;
        window.followLink(link(QStringLiteral("C"), row, 12, 1));
        // Accepting directly bypasses the disabled button, so the window itself must still refuse
        // and warn once.
        answers << ok; // the disabled Ok cannot be pressed; the dialog is accepted anyway
        window.followLink(link(QStringLiteral("P"), row, 12, agency.policyId));
        QCOMPARE(agency.written(), before);
        QVERIFY(!window.list().at(row).assigned);
        QCOMPARE(prompt.warnings.size(), 1);
    }

    // The dialog's own checks, the client number and a client that cannot be stored.
    void addClientChecksAndFailures()
    {
        Agency agency;
        Connection &c = agency.db.connection();
        RecordingPrompt prompt;
        AssignWindow window(c, sourceHtmlFolder(), User, prompt);
        Answers answers;
        window.setDialogRunner(answers.runner());
        window.loadCandidates();
        const int row = window.list().indexOf(11);
        const QString before = agency.written();

        auto other = agency.db.openAnother();
        // The other connection holds the counter reservation lock, so Add Client cannot take a
        // client number until it is released.
        QCOMPARE(other->locks().tryLock(CounterReservation::LockName, QStringLiteral("data")), LockResult::Acquired);
        answers << [&](QDialog &dialog) {
            auto &add = dynamic_cast<AddClientDialog &>(dialog);
            add.show();
            saveShot(add, QStringLiteral("add-client"));
            add.accept(); // no agent
            [&] { QCOMPARE(prompt.warnings.value(0), QStringLiteral("You must assign an agent.")); }();
            add.combo(QStringLiteral("agentcode"))->setCurrentIndex(0);
            // Thirteen digits must be refused.
            add.edit(QStringLiteral("homephone"))->setText(QStringLiteral("2175550123456"));
            add.accept();
            [&] { QVERIFY(prompt.warnings.value(1).contains(QStringLiteral("more than 10 digits"))); }();
            // Punctuation is dropped on storing: "(217)555-0123" is stored as 2175550123.
            add.edit(QStringLiteral("homephone"))->setText(QStringLiteral("(217)555-0123"));
            add.edit(QStringLiteral("sufix"))->setText(QStringLiteral("Jr"));
            add.edit(QStringLiteral("mi"))->setText(QStringLiteral("Q"));
            // Bounds how long accept waits for the locked counter, so the refusal comes quickly.
            add.setCounterWait(200);
            add.accept(); // the number is held by the other workstation
            [&] {
                QCOMPARE(prompt.errors.size(), 1);
                QVERIFY2(prompt.errors[0].contains(QStringLiteral("locked")), qPrintable(prompt.errors[0]));
                QVERIFY(add.result() != QDialog::Accepted);
            }();
            // Released before the last accept, so that accept can take number 501.
            other->locks().unlock(CounterReservation::LockName, QStringLiteral("data"));
            return addWithAgent(dialog);
        };
        window.followLink(link(QStringLiteral("C"), row, 11, -1));
        QVERIFY(answers.done());
        QCOMPARE(agency.scalar(QStringLiteral("select keyfield from cinfo where id=501")).toString(),
                 QStringLiteral("Jones Jr, Mary Q"));
        QCOMPARE(agency.scalar(QStringLiteral("select homephone from cinfo where id=501")).toString(),
                 QStringLiteral("2175550123"));

        // A client number already taken: the post fails and the row stays open.
        c.execute(QStringLiteral("create unique index cinfo_unique_id on cinfo (id)"));
        c.execute(QStringLiteral("insert into cinfo (id, groupid, keyfield) values (502, 1, 'Contact')"));
        const int kingRow = window.list().indexOf(12);
        const QString cell = window.list().at(kingRow).clientCell;
        answers << addWithAgent;
        window.followLink(link(QStringLiteral("C"), kingRow, 12, -1));
        QCOMPARE(window.list().at(kingRow).clientCell, cell);
        QCOMPARE(window.list().at(kingRow).clientId, -1);
        QVERIFY(prompt.errors.size() >= 2);
        // before is kept only for the Q_UNUSED below and is not compared again.
        Q_UNUSED(before);
    }

    // A long list opens on its first part and reads the rest while the window
    // is idle, never while a dialog of it is open.
    void longListReadWhileIdle()
    {
        Agency agency;
        Connection &c = agency.db.connection();
        {
            Transaction guard(c);
            // 600 extra transactions (ids 1000 to 1599, ADAMS 000 to 599) written in one database
            // transaction.
            for (int i = 0; i < 600; ++i) {
                Txn t;
                t.id = 1000 + i;
                t.keyfield = QStringLiteral("ADAMS %1").arg(i, 3, 10, QLatin1Char('0'));
                t.policy = QStringLiteral("AD%1").arg(i);
                addTransaction(c, t);
            }
            guard.commit();
        }
        RecordingPrompt prompt;
        AssignWindow window(c, sourceHtmlFolder(), User, prompt);
        Answers answers;
        window.setDialogRunner(answers.runner());
        window.loadCandidates();
        // Only the first 500 of the 603 rows are read at first, and the page offers more.
        QCOMPARE(window.list().count(), 500);
        QVERIFY(!window.list().allCandidatesRead());
        QVERIFY(window.pageHtml().contains(QStringLiteral("&hellip; more")));
        window.show();
        saveShot(window, QStringLiteral("assign-window-reading"));

        answers << [&](QDialog &dialog) {
            // Events run for 50 ms while the dialog is open; the count must stay at 500, proving
            // nothing is read meanwhile.
            QTest::qWait(50);
            [&] { QCOMPARE(window.list().count(), 500); }();
            return cancel(dialog);
        };
        window.followLink(link(QStringLiteral("A"), 0, 1000, 0));
        QVERIFY(answers.done());

        // Waits for the idle reading to finish.
        QTRY_VERIFY(window.list().allCandidatesRead());
        QCOMPARE(window.list().count(), 603);
        // 600 + 3 rows; sorted by name, SMITH comes last at row 602.
        QCOMPARE(window.list().at(602).transactionId, 10); // SMITH, JOHN after the ADAMS, JONES and KING
        QVERIFY(!window.pageHtml().contains(QStringLiteral("&hellip; more")));
        // Ten rows per page (rows 0 to 9 loaded at first) over 603 rows gives 61 pages.
        QVERIFY(window.pageHtml().contains(QStringLiteral(">Page_61</a>")));
        QVERIFY(prompt.all().isEmpty());
    }

    // Only the rows of the pages shown are read.
    void pagesReadByIdAndTheTransactionView()
    {
        Agency agency;
        // Thirty more transactions, 33 rows in all.
        for (int i = 0; i < 30; ++i)
            agency.add(100 + i, QStringLiteral("ZED %1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Z%1").arg(i),
                       QStringLiteral("1 ST"));
        RecordingPrompt prompt;
        AssignWindow window(agency.db.connection(), sourceHtmlFolder(), User, prompt);
        Answers answers;
        window.setDialogRunner(answers.runner());
        window.loadCandidates();
        QCOMPARE(window.list().count(), 33);
        QVERIFY(window.list().at(9).loaded);
        QVERIFY(!window.list().at(10).loaded);
        // After this link only rows of the page it shows are loaded: row 32 is, row 20 still is
        // not.
        window.followLink(QStringLiteral("G~31~10~4"));
        QVERIFY(window.list().at(32).loaded);
        QVERIFY(!window.list().at(20).loaded);
        QVERIFY(window.pageHtml().contains(QStringLiteral("Z29")));
        QVERIFY(!window.pageHtml().contains(QStringLiteral(">Z00<")));

        // Switching the page size reloads from the first row, so rows up to 24 are loaded.
        window.pageSizeList()->setCurrentIndex(1); // 25 per page, from the first row
        QCOMPARE(window.list().firstRow(), 1);
        QVERIFY(window.list().at(24).loaded);

        answers << [](QDialog &dialog) {
            auto &view = dynamic_cast<TransactionViewDialog &>(dialog);
            // An A link opens the transaction view, whose page must not contain the text AL3Data.
            [&] { QVERIFY(view.pageHtml().contains(QStringLiteral("AL3Data")) == false); }();
            return cancel(dialog);
        };
        window.followLink(link(QStringLiteral("A"), 0, 10, 0));
        QVERIFY(answers.done());
    }
};

// Creates the application and runs each private slot as a test; the moc include is needed because
// the Q_OBJECT class is declared in this file.
QTEST_MAIN(TestAssignWindow)
#include "tst_db_ui_assignwindow.moc"
