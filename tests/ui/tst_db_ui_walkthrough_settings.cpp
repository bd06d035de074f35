/*
 * An administrator changes settings through their dialogs. A second user then logs in on a new
 * Database over the same program folder, and the test checks that the rights restrict what Step 1
 * and Step 2 show. The administrator transfers the demo downloads first, so the carrier has stored
 * transactions for the mask change to reformat. New sample downloads are then written to a branch
 * folder and to the mailbox. Each dialog is answered by a ModalScript handler queued before its
 * menu command; RecordEditDialog and QFileDialog handlers are queued after the window whose
 * buttons open them.
 */
#include "DemoWalkthrough.h"

#include "store/Query.h"
#include "ui/AssignWindow.h"
#include "ui/CompanyCodesDialog.h"
#include "ui/DownloadPathsDialog.h"
#include "ui/RecordEditDialog.h"
#include "ui/UserRightsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>

using namespace al3;
using namespace al3::test;

namespace {

// The carrier the walkthrough restricts a user to; its message address is its own.
const QString Carrier = QStringLiteral("40210");
const QString CarrierAddress = QStringLiteral("CST502COASTAL");

// The file names listed in the main window.
QStringList listed(MainWindow &window)
{
    // Sorted so the list compares directly with the name-ordered list from filesIn.
    QStringList names;
    for (const TransferFile &file : window.run().files())
        names << QFileInfo(file.path).fileName();
    names.sort();
    return names;
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// The carrier's policy numbers as its new display mask writes them ("###S###S####").
QString spaced(const QString &raw)
{
    // Dashes and spaces are dropped, then the digits are grouped 3, 3 and 4: "441-096-2237" and
    // "4410962237" both give "441 096 2237". Digits past the tenth are left out.
    QString digits = raw;
    digits.remove(u'-').remove(u' ');
    return QStringLiteral("%1 %2 %3").arg(digits.left(3), digits.mid(3, 3), digits.mid(6, 4));
}

void writeSamples(const QString &folder, int transactions, quint32 seed)
{
    // Writes the given number of sample transactions, spread over eight carriers and generated
    // from the seed, into the folder.
    SampleDownloadOptions options;
    options.transactions = transactions;
    options.carriers = 8;
    options.seed = seed;
    SampleDownloadWriter(options).writeTo(folder);
}

} // namespace

class TestSettingsWalkthrough : public QObject {
    Q_OBJECT
private slots:
    void init() { AL3_REQUIRE_ENGINE(); }

    // In Developer Mode an administrator adds a download path, gives a
    // carrier new masks and applies them to the downloads stored before,
    // puts the carrier under an umbrella of its own and grants a user only
    // that umbrella and that path. Logged in, that user's Step 1 lists only
    // the path's files and Step 2 only the carrier's transactions.
    void administratorRestrictsAUserToOnePathAndOneCarrier()
    {
        DemoInstallation demo;
        QVERIFY2(demo.problem.isEmpty(), qPrintable(demo.problem));
        Connection &c = demo.connection();
        // The administrator logs in through the login dialog and is user 1.
        demo.dbs.currentUserId = logInThroughDialog(c, demo.prompt, QStringLiteral("dholt"), QStringLiteral("demo"));
        QCOMPARE(demo.dbs.currentUserId, 1);
        MainWindow admin(demo.dbs, demo.zip, demo.prompt);
        admin.resize(900, 640);
        admin.show();
        QTRY_COMPARE(admin.run().files().size(), demo.waiting().size());
        QVERIFY(clickButton(admin, QStringLiteral("Step 1: Transfer"))); // the earlier downloads
        QVERIFY2(!admin.failed() && demo.prompt.all().isEmpty(), qPrintable(demo.prompt.all().join(u'\n')));
        // Counted before the mask change, so the reformatted rows can be checked against this
        // number later.
        const int carrierTransactions =
            demo.count(QStringLiteral("select count(*) from al3data\\al3transactions where naic='%1'").arg(Carrier));
        QVERIFY(carrierTransactions > 0);

        // New downloads: a branch office's folder, and more in the mailbox.
        const QString branch = demo.files.path(QStringLiteral("download/branch"));
        // Sixty transactions go into a new branch folder and twenty more into the mailbox, each
        // from its own seed.
        writeSamples(branch, 60, 31);
        writeSamples(demo.inbox, 20, 32);
        QVERIFY(!filesIn(branch).isEmpty() && !filesIn(demo.inbox).isEmpty());

        admin.activateWindow();
        // Ctrl+Shift+D turns on developer mode, which the next check confirms; the window is
        // activated first so it receives the key press.
        QTest::keyClick(&admin, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(admin.developerMode());

        // Settings > Download Paths: Add, a description, the folder.
        ModalScript paths;
        paths.then<DownloadPathsDialog>([&](DownloadPathsDialog &window) {
            // Add opens the edit dialog and then the folder dialog, answered by the two handlers
            // queued below, before the grid is checked.
            QVERIFY(clickButton(window, QStringLiteral("Add")));
            auto *grid = window.findChild<QTableWidget *>(QStringLiteral("grdPaths"));
            // Three rows once the new path is added.
            QCOMPARE(grid->rowCount(), 3);
            saveShot(window, QStringLiteral("walkthrough-download-paths"));
            QVERIFY(clickButton(window, QStringLiteral("Close")));
        });
        paths.then<RecordEditDialog>([&](RecordEditDialog &edit) {
            QCOMPARE(edit.windowTitle(), QStringLiteral("Add/Edit Path"));
            typeOver(edit.findChild<QLineEdit *>(), QStringLiteral("Branch office"));
            QVERIFY(clickButton(edit, QStringLiteral("Ok")));
        });
        paths.then<QFileDialog>([&](QFileDialog &folder) { QVERIFY(answerFileDialog(folder, branch)); });
        QVERIFY(chooseMenuCommand(admin, QStringLiteral("Settings"), QStringLiteral("Download Paths")));
        QVERIFY2(paths.finished() && paths.problems.isEmpty(), qPrintable(paths.problems.join(u'\n')));
        const int branchId =
            demo.count(QStringLiteral("select id from al3data\\al3paths where path_description='Branch office'"));
        QVERIFY(branchId > 0);
        // Both sides are normalised with cleanPath, and the stored one is converted from native
        // separators, so backslashes or a trailing slash do not fail the comparison.
        QCOMPARE(QDir::cleanPath(QDir::fromNativeSeparators(
                     demo.scalar(QStringLiteral("select path from al3data\\al3paths where id=%1").arg(branchId))
                         .toString())),
                 QDir::cleanPath(branch));
        // The administrator, with no rights in use, now sees both folders' files.
        QCOMPARE(listed(admin).size(), filesIn(branch).size() + filesIn(demo.inbox).size());

        // Read before the masks change, to show afterwards that another carrier's policy keeps its
        // number.
        const QString otherPolicy =
            demo.scalar(QStringLiteral("select policyno from cpolicy where al3id='HO5512038'")).toString();

        // Settings > Company Codes: the carrier's masks, applied to what is
        // stored, and a new umbrella for it.
        demo.prompt.answers = {true}; // Apply and Format asks first
        ModalScript codes;
        codes.then<CompanyCodesDialog>([&](CompanyCodesDialog &window) {
            auto *carriers = window.findChild<QTableWidget *>(QStringLiteral("grdNAIC"));
            carriers->setFocus();
            // Typing the start of the name into the grid moves its current row to the carrier.
            QTest::keyClicks(carriers, QStringLiteral("COASTAL"));
            QCOMPARE(carriers->item(carriers->currentRow(), 0)->text(), Carrier);
            typeOver(window.findChild<QLineEdit *>(QStringLiteral("edtMask")), QStringLiteral("###s###s####"));
            // The preview applies the new mask to sample digits, each s becoming a space.
            QCOMPARE(window.displayPreview(), QStringLiteral("123 456 7890"));
            // This command asks the one question, answered Yes by the queued answer, and then
            // reports Done!.
            QVERIFY(clickButton(window, QStringLiteral("Apply and Format")));
            QCOMPARE(demo.prompt.warnings.value(0), QStringLiteral("Done!"));

            auto *umbrellas = window.findChild<QComboBox *>(QStringLiteral("cbxUmbrellas"));
            QAction *add = nullptr;
            // The combo box's Add command is one of its widget actions, found by its text;
            // triggering it opens the edit dialog handled next.
            for (QAction *action : umbrellas->actions())
                if (action->text() == QLatin1String("Add"))
                    add = action;
            QVERIFY(add);
            add->trigger();
            umbrellas->setFocus();
            // Typing selects the new umbrella; startsWith allows for more text after its name in
            // the list entry.
            QTest::keyClicks(umbrellas, QStringLiteral("Branch"));
            QVERIFY2(umbrellas->currentText().startsWith(QStringLiteral("Branch Coastal")),
                     qPrintable(umbrellas->currentText()));
            saveShot(window, QStringLiteral("walkthrough-company-codes"));
            QVERIFY(clickButton(window, QStringLiteral("Close")));
        });
        codes.then<RecordEditDialog>([&](RecordEditDialog &edit) {
            QCOMPARE(edit.windowTitle(), QStringLiteral("Add/Edit Carrier"));
            const QList<QLineEdit *> boxes = edit.findChildren<QLineEdit *>();
            // Two edit boxes: the message address first, then the umbrella name.
            QCOMPARE(boxes.size(), 2);
            QTest::keyClicks(boxes[0], CarrierAddress.toLower()); // taken upper case
            QTest::keyClicks(boxes[1], QStringLiteral("Branch Coastal"));
            QVERIFY(clickButton(edit, QStringLiteral("Ok")));
        });
        QVERIFY(chooseMenuCommand(admin, QStringLiteral("Settings"), QStringLiteral("Company Codes")));
        QVERIFY2(codes.finished() && codes.problems.isEmpty(), qPrintable(codes.problems.join(u'\n')));
        QCOMPARE(demo.prompt.questions.size(), 1);
        QCOMPARE(demo.prompt.warnings, QStringList{QStringLiteral("Done!")});
        QVERIFY2(demo.prompt.errors.isEmpty(), qPrintable(demo.prompt.errors.join(u'\n')));
        // The umbrella row must hold the address in upper case.
        const int umbrellaId =
            demo.count(QStringLiteral("select id from carrierumbrellas where kav_umbrella_name='Branch Coastal' and "
                                      "message_address='%1'")
                           .arg(CarrierAddress));
        QVERIFY(umbrellaId > 0);
        // The carrier's code row now points at the new umbrella.
        QCOMPARE(demo.count(QStringLiteral("select umbrella_id from naiccodes where naic_code='%1'").arg(Carrier)),
                 umbrellaId);
        // Every earlier download of the carrier, and the agency's policies
        // assigned from them, carry the new display form; other carriers keep theirs.
        {
            Query q(c);
            q.open(QStringLiteral("select policy_number_raw, policy_number_masked from al3data\\al3transactions "
                                  "where naic='%1'")
                       .arg(Carrier));
            int rows = 0;
            // Every stored row of the carrier must be masked as spaced(raw); rows equal to the
            // earlier count means none were added or lost.
            for (; !q.eof(); q.next(), ++rows)
                QCOMPARE(q.text(QStringLiteral("policy_number_masked")),
                         spaced(q.text(QStringLiteral("policy_number_raw"))));
            QCOMPARE(rows, carrierTransactions);
        }
        // An agency policy assigned from this carrier's downloads now carries the spaced form.
        QCOMPARE(demo.scalar(QStringLiteral("select policyno from cpolicy where al3id='4410962237'")).toString(),
                 QStringLiteral("441 096 2237"));
        // A policy of another carrier is unchanged.
        QCOMPARE(demo.scalar(QStringLiteral("select policyno from cpolicy where al3id='HO5512038'")).toString(),
                 otherPolicy);

        // Settings > Users Rights: Tom Becker gets the umbrella and the branch
        // folder, and both kinds of rights are switched on.
        ModalScript rights;
        rights.then<UserRightsDialog>([&](UserRightsDialog &window) {
            auto *users = window.findChild<QTableWidget *>(QStringLiteral("grdUsers"));
            users->setFocus();
            // Typing the start of the user's name selects user 4, the one granted rights below.
            QTest::keyClicks(users, QStringLiteral("tom"));
            QCOMPARE(window.currentUserId(), 4);
            // Each right is added by selecting its list item and then pressing that list's Add
            // button.
            QVERIFY(clickItem(window.findChild<QListWidget *>(QStringLiteral("lstCarriers")),
                              QStringLiteral("Branch Coastal")));
            QVERIFY(clickNamed(window, QStringLiteral("btnAddCarrier")));
            QVERIFY(clickItem(window.findChild<QListWidget *>(QStringLiteral("lstDirectories")),
                              QStringLiteral("Branch office")));
            QVERIFY(clickNamed(window, QStringLiteral("btnAddDirectory")));
            QVERIFY(clickNamed(window, QStringLiteral("chkCarrierRights")));
            QVERIFY(clickNamed(window, QStringLiteral("chkDirectoryRights")));
            saveShot(window, QStringLiteral("walkthrough-user-rights"));
            QVERIFY(clickButton(window, QStringLiteral("Close")));
        });
        QVERIFY(chooseMenuCommand(admin, QStringLiteral("Settings"), QStringLiteral("Users Rights")));
        QVERIFY2(rights.finished() && rights.problems.isEmpty(), qPrintable(rights.problems.join(u'\n')));
        // Exactly two rights rows for user 4: one with link_type 0 pointing at the umbrella, and
        // one with link_type 1 pointing at the branch path.
        QCOMPARE(demo.count(QStringLiteral("select count(*) from al3data\\al3rights where user_id=4")), 2);
        QCOMPARE(demo.count(QStringLiteral("select count(*) from al3data\\al3rights where user_id=4 and "
                                           "link_type=0 and link_id=%1")
                                .arg(umbrellaId)),
                 1);
        QCOMPARE(demo.count(QStringLiteral("select count(*) from al3data\\al3rights where user_id=4 and "
                                           "link_type=1 and link_id=%1")
                                .arg(branchId)),
                 1);

        // Tom Becker starts the program on his workstation and logs in.
        RecordingPrompt prompt;
        Database dbs(prompt);
        dbs.dataModuleCreate(demo.files.programFolder());
        dbs.currentUserId = logInThroughDialog(dbs.cntAl3(), prompt, QStringLiteral("tbecker"), QStringLiteral("demo"));
        QCOMPARE(dbs.currentUserId, 4);
        MainWindow user(dbs, demo.zip, prompt);
        user.resize(900, 640);
        user.show();
        // QTRY polls until the user's list equals the branch folder's files, with none from the
        // mailbox.
        QTRY_COMPARE(listed(user), filesIn(branch));
        saveShot(user, QStringLiteral("walkthrough-restricted-user"));
        const QStringList mailbox = filesIn(demo.inbox);
        QVERIFY(clickButton(user, QStringLiteral("Step 1: Transfer")));
        QVERIFY2(!user.failed() && prompt.all().isEmpty(), qPrintable(prompt.all().join(u'\n')));
        // The user's transfer empties the branch folder.
        QVERIFY(filesIn(branch).isEmpty());
        QCOMPARE(filesIn(demo.inbox), mailbox); // not his folder: left alone

        // One settings row has both kinds of rights switched on.
        QCOMPARE(demo.count(QStringLiteral("select count(*) from al3data\\al3settings where use_carrier_rights=true "
                                           "and use_directory_rights=true")),
                 1);
        // Others wait too: the branch's other carriers, and the carrier's earlier downloads.
        const QString waiting =
            QStringLiteral("select count(*) from al3data\\al3transactions where \"current\"=true and "
                           "assigned=false and ");
        // There are waiting transactions of other carriers from the branch, and of the carrier
        // from other paths, so Step 2's list is only right if it leaves both out.
        QVERIFY(demo.count(waiting + QStringLiteral("naic<>'%1' and path_id=%2").arg(Carrier).arg(branchId)) > 0);
        QVERIFY(demo.count(waiting + QStringLiteral("naic='%1' and path_id<>%2").arg(Carrier).arg(branchId)) > 0);

        ModalScript assign;
        assign.then<AssignWindow>([&](AssignWindow &window) {
            // The list reads its candidates over time; QTRY waits for all of them before counting.
            QTRY_VERIFY(window.list().allCandidatesRead());
            QVERIFY(window.list().count() > 0);
            // Every listed transaction belongs to the carrier and came in through the branch path.
            for (int row = 0; row < window.list().count(); ++row) {
                const int id = window.list().at(row).transactionId;
                Query q(c);
                q.open(QStringLiteral("select naic, message_address, path_id from al3data\\al3transactions "
                                      "where transaction_id=%1")
                           .arg(id));
                QCOMPARE(q.text(QStringLiteral("naic")), Carrier);
                QCOMPARE(q.integer(QStringLiteral("path_id")), branchId);
            }
            // Every waiting transaction of the carrier from the branch folder is there.
            QCOMPARE(window.list().count(),
                     demo.count(QStringLiteral("select count(*) from al3data\\al3transactions where \"current\"=true "
                                               "and assigned=false and naic='%1' and path_id=%2")
                                    .arg(Carrier)
                                    .arg(branchId)));
            window.resize(1000, 640);
            saveShot(window, QStringLiteral("walkthrough-restricted-assign"));
            // Closing the window ends the handler and with it the script.
            window.close();
        });
        QVERIFY(clickButton(user, QStringLiteral("Step 2: Assign")));
        QVERIFY2(assign.finished() && assign.problems.isEmpty(), qPrintable(assign.problems.join(u'\n')));
        QVERIFY2(prompt.all().isEmpty(), qPrintable(prompt.all().join(u'\n')));
    }
};

QTEST_MAIN(TestSettingsWalkthrough)
#include "tst_db_ui_walkthrough_settings.moc"
