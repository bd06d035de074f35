/*
 * Qt Test cases for the settings windows for download paths, user rights, company codes and line
 * codes, and for the developer-mode switch in MainWindow. The tests reach widgets by object name
 * through child, which warns when a name is missing, and read grid and list texts with column and
 * items. Dialog hooks such as the folder chooser and the fields asker are replaced by lambdas that
 * take the next queued answer, so each click uses up one entry and std::nullopt stands for a
 * cancelled dialog. Two cases run OtherImport, an al3admin import into the same database, while a
 * window is open and then closed. They then check that all 400 transactions arrived, that no
 * prompt was raised and that the window's settings were stored. Every window is saved as
 * screenshots at 100% and 150%.
 */
#include "RecordingPrompt.h"
#include "TestDatabase.h"

#include "samples/SampleDownloadWriter.h"
#include "store/CarrierUmbrellas.h"
#include "store/Connection.h"
#include "store/Database.h"
#include "store/DownloadPaths.h"
#include "store/InstallationSettings.h"
#include "store/RecordLocks.h"
#include "store/SqlLiterals.h"
#include "transfer/ZipArchive.h"
#include "ui/CompanyCodesDialog.h"
#include "ui/DownloadPathsDialog.h"
#include "ui/GridSearch.h"
#include "ui/IndexStrip.h"
#include "ui/LineCodesDialog.h"
#include "ui/MainWindow.h"
#include "ui/UserRightsDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace al3;

namespace {

// Saves the window as it looks at 100% and at 150%, for a person to look at.
void screenshot(QWidget &window, const QString &name)
{
    // Shows the window and handles pending events so that it is laid out before it is grabbed.
    window.show();
    QCoreApplication::processEvents();
    const QString folder = QStringLiteral(AL3_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    window.grab().save(QStringLiteral("%1/%2-100.png").arg(folder, name));
    // The pixmap is 1.5 times the window's size with a device pixel ratio of 1.5, so render paints
    // at the logical size in higher density.
    QPixmap large(window.size() * 1.5);
    large.setDevicePixelRatio(1.5);
    // A new QPixmap has undefined contents, so it is filled white as the background for render.
    large.fill(Qt::white);
    window.render(&large);
    large.save(QStringLiteral("%1/%2-150.png").arg(folder, name));
}

// Looks up a descendant of type T by object name; when none is found it warns with the name and
// returns nullptr.
template <typename T> T *child(QWidget &window, const char *name)
{
    T *found = window.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qWarning("no child %s", name);
    return found;
}

// Reads the texts of one column row by row; every row must have an item in that column.
QStringList column(const QTableWidget *grid, int col)
{
    QStringList texts;
    for (int i = 0; i < grid->rowCount(); ++i)
        texts << grid->item(i, col)->text();
    return texts;
}

QStringList items(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Another workstation importing download files into the same database.
class OtherImport {
public:
    // Adds each sample carrier to naiccodes, quoting the values as SQL literals, before the import
    // starts.
    OtherImport(const test::TestDatabase &db, Connection &c)
    {
        SampleDownloadOptions options;
        options.transactions = 400;
        // 400 transactions with at most 100 per file give at least four download files.
        options.maxTransactionsPerFile = 100;
        const SampleDownloadWriter writer(options);
        for (const auto &carrier : writer.carriers())
            c.execute(QStringLiteral("insert into naiccodes (naic_code, al3_company_name) values (%1, %2)")
                          .arg(quoteSql(carrier.naic), quoteSql(carrier.name)));
        // The files go into the temporary folder, which lives as long as the object does.
        const QStringList files = writer.writeTo(folder_.path());
        // The process starts asynchronously with the database path and every file name; started()
        // waits for it to be running.
        process_.start(QStringLiteral(AL3_BINARY_DIR "/tools/al3admin"),
                       QStringList{QStringLiteral("import"), QStringLiteral("--data"), db.dataPath()} + files);
    }
    bool started() { return process_.waitForStarted(10000); }
    // True when the import ended well.
    bool finished()
    {
        // Waits up to two minutes; a timeout counts as failure.
        if (!process_.waitForFinished(120000))
            return false;
        if (process_.exitCode() != 0)
            qWarning("%s", process_.readAllStandardError().constData());
        return process_.exitCode() == 0;
    }

private:
    // Declared before process_ so it is destroyed after it, which keeps the files in place while
    // the process object is torn down.
    QTemporaryDir folder_;
    QProcess process_;
};

int transactions(Connection &c)
{
    // Counts every transaction in the database, including those another process imported.
    return c.scalar(QStringLiteral("select count(*) from al3data\\al3transactions")).toInt();
}

} // namespace

class TestSettingsWindows : public QObject {
    Q_OBJECT
private slots:
    void init() { AL3_REQUIRE_ENGINE(); }

    void downloadPaths()
    {
        // The import in this case runs the built al3admin tool.
        QVERIFY2(QFile::exists(QStringLiteral(AL3_BINARY_DIR "/tools/al3admin")), "build the al3admin target first");
        test::TestDatabase db;
        Connection &c = db.connection();
        test::RecordingPrompt prompt;
        DownloadPathsDialog window(c, prompt);
        QList<std::optional<QString>> folders;
        QList<std::optional<QStringList>> answers;
        window.setFolderChooser([&](QWidget *, const QString &) { return folders.takeFirst(); });
        window.setFieldsAsker(
            [&](QWidget *, const QString &caption, const QString &, const QList<RecordEditDialog::Field> &fields) {
                // QCOMPARE returns without a value when it fails, so it is put in an immediately
                // called void lambda, as the outer lambda has to return an answer.
                [&] { QCOMPARE(caption, QStringLiteral("Add/Edit Path")); }();
                Q_UNUSED(fields);
                return answers.takeFirst();
            });
        auto *grid = child<QTableWidget>(window, "grdPaths");
        auto *edit = child<QPushButton>(window, "btnEdit");
        auto *remove = child<QPushButton>(window, "btnDelete");
        // With no rows, Edit and Delete are disabled.
        QVERIFY(!edit->isEnabled() && !remove->isEnabled());

        // Add, then an add whose folder dialog is cancelled, which stores nothing.
        answers << QStringList{"Carrier downloads"} << QStringList{"Forgotten"};
        // The first Add takes Carrier downloads and a folder. The second takes Forgotten and a
        // cancelled folder choice, so it leaves a single row.
        folders << QString("C:\\Downloads\\Carriers") << std::nullopt;
        QTest::mouseClick(child<QPushButton>(window, "btnAdd"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(window, "btnAdd"), Qt::LeftButton);
        QCOMPARE(column(grid, 0), QStringList{"Carrier downloads"});
        QVERIFY(edit->isEnabled() && remove->isEnabled());
        // An edit whose folder dialog is cancelled leaves the row as it was.
        answers << QStringList{"Renamed"};
        folders << std::nullopt;
        QTest::mouseClick(edit, Qt::LeftButton);
        QCOMPARE(column(grid, 0), QStringList{"Carrier downloads"});
        answers << QStringList{"Renamed"};
        // This edit does get a folder, which lands in column 1.
        folders << QString("D:\\AL3");
        QTest::mouseClick(edit, Qt::LeftButton);
        QCOMPARE(column(grid, 1), QStringList{"D:\\AL3"});

        // Another workstation imports while the window is open and its
        // settings are changed; closing by the close box writes them.
        OtherImport other(db, c);
        QVERIFY(other.started());
        // The text is only typed into the field, not confirmed through the browse button.
        child<QLineEdit>(window, "edtIvans")->setText("C:\\typed only");
        child<QCheckBox>(window, "chkAutoDownload")->setChecked(true);
        screenshot(window, "download-paths");
        // reject stands for the close box here.
        window.reject();
        QVERIFY(other.finished());
        // The import ran while the window was open and closing it, and all 400 transactions
        // arrived.
        QCOMPARE(transactions(c), 400);
        QVERIFY2(prompt.all().isEmpty(), qPrintable(prompt.all().join('\n')));
        InstallationSettings stored = InstallationSettings::read(c);
        QCOMPARE(stored.autoDownload, true);
        QCOMPARE(stored.ivansPath, QString()); // typed by hand, never confirmed

        // A second window on the same database, with only the folder chooser hooked.
        DownloadPathsDialog again(c, prompt);
        again.setFolderChooser([&](QWidget *, const QString &) { return folders.takeFirst(); });
        folders << QString("C:\\IVANS");
        // Browsing uses the queued C:\IVANS; unlike typing, this is what gets stored.
        QTest::mouseClick(child<QWidget>(again, "btnIvansBrowse"), Qt::LeftButton);
        // Deleting the only row leaves an empty grid, so Edit is disabled again.
        QTest::mouseClick(child<QPushButton>(again, "btnDelete"), Qt::LeftButton);
        QCOMPARE(child<QTableWidget>(again, "grdPaths")->rowCount(), 0);
        QVERIFY(!child<QPushButton>(again, "btnEdit")->isEnabled());
        QTest::mouseClick(child<QPushButton>(again, "btnClose"), Qt::LeftButton);
        // The Close button stores the browsed path as well.
        QCOMPARE(InstallationSettings::read(c).ivansPath, QStringLiteral("C:\\IVANS"));
    }

    void userRights()
    {
        test::TestDatabase db;
        Connection &c = db.connection();
        c.execute(QStringLiteral("insert into users (id, keyfield) values (1, 'BOB'), (2, 'ANN')"));
        CarrierUmbrellas(c).add(QStringLiteral("North"), QStringLiteral("N1"));
        CarrierUmbrellas(c).add(QStringLiteral("South"), QStringLiteral("S1"));
        DownloadPaths(c).add(QStringLiteral("C:\\A"), QStringLiteral("Path A"));
        test::RecordingPrompt prompt;
        UserRightsDialog window(c, prompt);
        auto *users = child<QTableWidget>(window, "grdUsers");
        // Users are listed in keyfield order, so ANN comes before BOB.
        QCOMPARE(column(users, 0), (QStringList{"ANN", "BOB"}));
        // Typing finds a user; a search that matches nobody says so.
        QTest::keyClicks(users, "bo");
        QCOMPARE(users->currentRow(), 1);
        // BOX matches nobody, so the not-found sign shows.
        QTest::keyClick(users, Qt::Key_X);
        QVERIFY(window.search().notFoundShown());
        QTest::keyClick(users, Qt::Key_Return);
        QVERIFY(!window.search().notFoundShown());
        QVERIFY(window.search().searchText().isEmpty());
        // Emitting the strip's signal directly stands for a click on button 1 with caption A.
        emit window.search().strip()->buttonClicked(1, QStringLiteral("A"));
        QCOMPARE(users->currentRow(), 0);
        auto *granted = child<QListWidget>(window, "lstCarrierRights");
        auto *free = child<QListWidget>(window, "lstCarriers");
        auto *remove = child<QPushButton>(window, "btnRemoveCarrier");
        auto *add = child<QPushButton>(window, "btnAddCarrier");
        // The free list holds every umbrella: North and South.
        QCOMPARE(items(free), (QStringList{"North", "South"}));
        QVERIFY(!remove->isEnabled()); // nothing to remove

        // Adds the first free umbrella, North.
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(items(granted), QStringList{"North"});
        QTest::mouseClick(child<QPushButton>(window, "btnAddAllCarriers"), Qt::LeftButton);
        QCOMPARE(items(granted), (QStringList{"North", "South"}));
        // Once every umbrella is granted, Add is disabled.
        QVERIFY(!add->isEnabled());
        QTest::mouseClick(child<QPushButton>(window, "btnAddAllDirectories"), Qt::LeftButton);
        QCOMPARE(items(child<QListWidget>(window, "lstDirectoryRights")), QStringList{"Path A"});

        // The other user has rights of his own.
        window.selectUser(1);
        QCOMPARE(items(granted), QStringList{});
        QCOMPARE(items(free), (QStringList{"North", "South"}));
        // Back on ANN, whose grants were kept while BOB was shown; removing row 1, South, leaves
        // North.
        window.selectUser(0);
        granted->setCurrentRow(1);
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(items(granted), QStringList{"North"});

        OtherImport other(db, c);
        QVERIFY(other.started());
        child<QCheckBox>(window, "chkCarrierRights")->setChecked(true);
        screenshot(window, "user-rights");
        // Closing writes the ticked carrier-rights box, while directory rights stay off.
        window.reject();
        QVERIFY(other.finished());
        QCOMPARE(transactions(c), 400);
        QVERIFY2(prompt.all().isEmpty(), qPrintable(prompt.all().join('\n')));
        QCOMPARE(InstallationSettings::read(c).useCarrierRights, true);
        QCOMPARE(InstallationSettings::read(c).useDirectoryRights, false);
    }

    void companyCodes()
    {
        test::TestDatabase db;
        Connection &c = db.connection();
        // Two carriers with empty masks and umbrella_id -1.
        c.execute(QStringLiteral("insert into naiccodes (naic_code, al3_company_name, kav_company_name, policy_mask, "
                                 "base_policy_mask, remove_last, umbrella_id) values ('11111', 'Beta Mutual', '', "
                                 "'', '', 0, -1), ('22222', 'Alpha Insurance', '', '', '', 0, -1)"));
        c.execute(QStringLiteral("insert into codes (groupid, code) values (4, 'ALPHA INS'), (4, 'BETA')"));
        // The one transaction belongs to carrier 11111 and holds its raw policy number, so Apply
        // and Format has a number to reformat.
        c.execute(QStringLiteral("insert into al3data\\al3transactions (transaction_id, naic, policy_number, "
                                 "policy_number_masked, policy_number_raw, \"current\", assigned) values "
                                 "(1, '11111', 'AB123456', 'AB123456', 'AB-123456', false, false)"));
        test::RecordingPrompt prompt(true);
        CompanyCodesDialog window(c, prompt);
        QList<std::optional<QStringList>> answers;
        window.setFieldsAsker([&](QWidget *, const QString &, const QString &, const QList<RecordEditDialog::Field> &) {
            return answers.takeFirst();
        });
        auto *grid = child<QTableWidget>(window, "grdNAIC");
        // Column 1 is the carrier name, listed in name order.
        QCOMPARE(column(grid, 1), (QStringList{"Alpha Insurance", "Beta Mutual"}));
        QTest::keyClicks(grid, "BE");
        // Under the first search order, typing BE finds Beta Mutual.
        QCOMPARE(grid->currentRow(), 1); // by carrier name
        // Order 1 sorts by NAIC code, which also swaps the rows: row 0 becomes 11111 and row 1
        // 22222.
        window.setSearchOrder(1);
        QCOMPARE(column(grid, 0), (QStringList{"11111", "22222"}));
        QTest::keyClicks(grid, "22");
        QCOMPARE(grid->currentRow(), 1); // by NAIC code
        window.selectCarriers({0, 1});   // a carrier chosen shows its stored settings

        // The previews follow the masks as they are typed.
        auto *baseMask = child<QLineEdit>(window, "edtBaseMask");
        auto *mask = child<QLineEdit>(window, "edtMask");
        // The mask field upper-cases what is typed: x becomes X.
        QTest::keyClicks(mask, "###-###x##");
        QCOMPARE(mask->text(), QStringLiteral("###-###X##"));
        QCOMPARE(child<QLabel>(window, "txtMask")->text(), QStringLiteral("123-45689"));
        QTest::keyClicks(baseMask, "XX######?");
        // The ? is refused, and the rest of the typed text stays.
        QCOMPARE(baseMask->text(), QStringLiteral("XX######")); // not a mask character
        child<QSpinBox>(window, "spnRemoveLast")->setValue(2);
        QCOMPARE(child<QLabel>(window, "txtBaseMask")->text(), QStringLiteral("3456"));

        // Apply and Format on the first carrier; the second is held elsewhere.
        child<QComboBox>(window, "edtKAVDisplay")->setEditText(QStringLiteral("BETA"));
        auto other = db.openAnother();
        // The second connection locks carrier 22222's row in naiccodes before Apply and Format
        // runs on both selected carriers.
        QCOMPARE(other->locks().tryLock(QStringLiteral("naiccodes"), QStringLiteral("22222")), LockResult::Acquired);
        QTest::mouseClick(child<QPushButton>(window, "btnApplyFormat"), Qt::LeftButton);
        // One question is asked. The first warning names the locked carrier 22222 and the last
        // says Done!.
        QCOMPARE(prompt.questions.size(), 1);
        QVERIFY(prompt.warnings.at(0).contains(QStringLiteral("22222")));
        QCOMPARE(prompt.warnings.last(), QStringLiteral("Done!"));
        // The transaction of carrier 11111 is rewritten by the new masks: policy_number 1234 and
        // policy_number_masked AB1-23.
        QCOMPARE(c.scalar(QStringLiteral("select policy_number from al3data\\al3transactions")).toString(),
                 QStringLiteral("1234"));
        QCOMPARE(c.scalar(QStringLiteral("select policy_number_masked from al3data\\al3transactions")).toString(),
                 QStringLiteral("AB1-23"));
        // Carrier 22222 was locked, so its KAV name stays empty.
        QCOMPARE(c.scalar(QStringLiteral("select kav_company_name from naiccodes where naic_code='22222'")).toString(),
                 QString());
        QCOMPARE(mask->text(), QStringLiteral("###-###X##")); // what was typed stays

        // Code translations, copied to the other carrier.
        answers << QStringList{"HOM", "Homeowners"};
        // Row 0 is carrier 11111, so the new code belongs to Beta Mutual.
        window.selectCarriers({0});
        QTest::mouseClick(child<QPushButton>(window, "btnAddCode"), Qt::LeftButton);
        QCOMPARE(column(child<QTableWidget>(window, "grdCodes"), 1), QStringList{"Homeowners"});
        auto *paste = child<QPushButton>(window, "btnPasteCodes");
        QTest::mouseClick(child<QPushButton>(window, "btnCopyCodes"), Qt::LeftButton);
        QCOMPARE(child<QLabel>(window, "lblCopied")->text(), QStringLiteral("Beta Mutual(11111)"));
        // Paste is disabled while the carrier copied from is the one selected.
        QVERIFY(!paste->isEnabled());
        window.selectCarriers({1});
        // Paste is enabled once another carrier is selected.
        QVERIFY(paste->isEnabled());
        QTest::mouseClick(paste, Qt::LeftButton);
        QCOMPARE(column(child<QTableWidget>(window, "grdCodes"), 0), QStringList{"HOM"});
        QCOMPARE(mask->text(), QStringLiteral("###-###X##"));

        // An umbrella added from the drop-down gets an id and can be chosen.
        other.reset();
        answers << QStringList{"MUTUAL", "Mutual Group"};
        window.addUmbrella();
        auto *umbrellas = child<QComboBox>(window, "cbxUmbrellas");
        // The new umbrella becomes the second entry of the drop-down.
        QCOMPARE(umbrellas->count(), 2);
        // With carrier 22222 selected, choosing entry 1 stores its item data as that carrier's
        // umbrella_id.
        window.chooseUmbrella(1);
        QCOMPARE(c.scalar(QStringLiteral("select umbrella_id from naiccodes where naic_code='22222'")).toInt(),
                 umbrellas->itemData(1).toInt());
        QVERIFY(umbrellas->itemData(1).toInt() > 0);
        screenshot(window, "company-codes");
        QVERIFY2(prompt.errors.isEmpty(), qPrintable(prompt.errors.join('\n')));
    }

    void lineCodes()
    {
        test::TestDatabase db;
        Connection &c = db.connection();
        // Two AL3 line codes, neither mapped to a KAV code yet.
        c.execute(QStringLiteral("insert into al3data\\ddt (al3referenceid, al3codevalue, kav_code) values "
                                 "('LOBCD', 'AUTOP', ''), ('LOBCD', 'HOME', '')"));
        c.execute(QStringLiteral("insert into codes (groupid, code) values (3, 'AUTO'), (3, 'HO')"));
        // A policy on line AUTOP, which Apply should retype.
        c.execute(QStringLiteral("insert into cpolicy (id, \"type\", al3line) values (1, 'AUTOP', 'AUTOP')"));
        test::RecordingPrompt prompt(true);
        LineCodesDialog window(c, prompt);
        auto *grid = child<QTableWidget>(window, "grdLOB");
        QCOMPARE(column(grid, 0), (QStringList{"AUTOP", "HOME"}));
        // The code AUTO is assigned to the current row, AUTOP.
        window.setAssignedTo(QStringLiteral("AUTO"));
        QTest::mouseClick(child<QPushButton>(window, "btnApply"), Qt::LeftButton);
        // The grid shows the mapping, and the policy's type follows it.
        QCOMPARE(column(grid, 1), (QStringList{"AUTO", ""}));
        QCOMPARE(c.scalar(QStringLiteral("select \"type\" from cpolicy where id = 1")).toString(),
                 QStringLiteral("AUTO"));
        QTest::mouseClick(child<QPushButton>(window, "btnClean"), Qt::LeftButton);
        // Clean asks exactly one question.
        QCOMPARE(prompt.questions.size(), 1);
        screenshot(window, "line-codes");
        QVERIFY2(prompt.errors.isEmpty(), qPrintable(prompt.errors.join('\n')));
    }

    void developerModeEnablesTheSettingsMenu()
    {
        test::TestDatabase db;
        QTemporaryDir root;
        QDir(root.path()).mkpath(QStringLiteral("Program"));
        QFile ini(root.path() + QStringLiteral("/Program/Data.INI"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The INI selects the server type (1 for Sqlite, else 0), the data path and the HTML
        // folder, for Database to read from the Program folder.
        ini.write(QStringLiteral("[SERVER]\nCONTYPE=%1\n[PATHS]\nDATA=%2\nHTML=%3\n")
                      .arg(db.engine() == Engine::Sqlite ? 1 : 0)
                      .arg(db.dataPath(), QStringLiteral(AL3_SOURCE_DIR "/resources/html"))
                      .toUtf8());
        ini.close();
        test::RecordingPrompt prompt;
        Database dbs(prompt);
        // The connection is set up from the INI written above, before MainWindow is built on it.
        dbs.dataModuleCreate(root.path() + QStringLiteral("/Program"));
        ZipArchive zip;
        MainWindow window(dbs, zip, prompt);
        const QStringList names{"actCompanyCodes", "actLineCodes", "actDownloadPaths", "actUsersRights"};
        for (const QString &name : names)
            QVERIFY(!window.findChild<QAction *>(name)->isEnabled());
        // actDeveloperExecute toggles the mode: the first call enables the actions and marks the
        // title.
        window.actDeveloperExecute();
        for (const QString &name : names)
            QVERIFY(window.findChild<QAction *>(name)->isEnabled());
        QVERIFY(window.windowTitle().endsWith(QStringLiteral(" (Developer Mode)")));
        // The second call turns the mode off again and restores the plain title.
        window.actDeveloperExecute();
        QVERIFY(!window.findChild<QAction *>(QStringLiteral("actCompanyCodes"))->isEnabled());
        QCOMPARE(window.windowTitle(), QStringLiteral("AL3 Import Utility"));
    }
};

QTEST_MAIN(TestSettingsWindows)
#include "tst_db_ui_settingswindows.moc"
