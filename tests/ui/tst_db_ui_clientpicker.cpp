/*
 * Qt Test cases that drive ClientPickerDialog and ClientListModel against a fresh TestDatabase
 * filled by addClients. Each case builds its own database, constructs a picker with a
 * RecordingPrompt and calls prepare, which decides the client the picker opens on, before it
 * checks the grid, the panes or the search state. Results are read through resultClientId and
 * resultKeyfield, which stay at -1 until accept. The last case works on the paging model alone,
 * with 450 rows, and needs no dialog.
 */
#include "../assign/AssignFixture.h"
#include "RecordingPrompt.h"
#include "TestDatabase.h"
#include "UiShots.h"
#include "ui/ClientListModel.h"
#include "ui/ClientPickerDialog.h"
#include "ui/IndexStrip.h"

#include <QLabel>
#include <QScrollBar>
#include <QTableView>
#include <QTextBrowser>
#include <QtTest>

using namespace al3;
using namespace al3::test;

namespace {

// Clients 1-4 in name order (upper-cased), a contact filed under client 1
// that is no client row proper, and two transactions to open the picker on.
void addClients(Connection &c)
{
    // The nine-digit zip is stored without a dash; panesShowBothAddressesEscaped expects the
    // client pane to show it as 19901-1234.
    addClient(c, 1, QStringLiteral("Adams, Amy"), QStringLiteral("1 Elm St"), QString(), QStringLiteral("Dover"),
              QStringLiteral("DE"), QStringLiteral("199011234"));
    // The address holds <, > and &, so the pane test can check that they come through as text.
    addClient(c, 2, QStringLiteral("Smith, John"), QStringLiteral("2 <Oak> & Co"));
    // The lower-case surname lets the type-ahead test show that matching ignores case.
    addClient(c, 3, QStringLiteral("smithers, Wayland"));
    addClient(c, 4, QStringLiteral("Zed Co"));
    // Row 5 shares groupid 1 with Adams, so it is a contact of client 1 and not a client; opening
    // with client 5 must fall back to the insured's name.
    c.execute(QStringLiteral("insert into cinfo(id, groupid, keyfield) values (5, 1, 'Aaron Contact')"));
    addCarrier(c, QStringLiteral("11111"), QStringLiteral("Acme"), QString());
    Txn smithers;
    smithers.id = 100;
    smithers.keyfield = QStringLiteral("SMITHERS, WAYLAND X");
    // Transaction 100 names the insured as smithers, so a picker opened on it with no client link
    // lands on client 3.
    addTransaction(c, smithers);
    // Group 1 of transaction 100 carries the insured's address, which the AL3 pane shows in mixed
    // case as 12 High St.
    addGroup(c, 100, 1,
             addressRecord(QStringLiteral("12 HIGH ST"), QString(), QStringLiteral("SPRINGFIELD"), QStringLiteral("IL"),
                           QStringLiteral("62701")));
    // A typo in the first letter: the name alone would lead elsewhere, the
    // address backs the suggestion of Adams.
    Txn typo;
    typo.id = 102;
    typo.keyfield = QStringLiteral("SDAMS, AMY");
    addTransaction(c, typo);
    // This address equals client 1's street and city, and its zip equals the first five digits of
    // client 1's zip.
    addGroup(c, 102, 2,
             addressRecord(QStringLiteral("1 ELM ST"), QString(), QStringLiteral("DOVER"), QStringLiteral("DE"),
                           QStringLiteral("19901")));
    Txn shortName;
    shortName.id = 101;
    // A two-letter name; the data table expects client 4, Zed Co, the client under its first
    // letter.
    shortName.keyfield = QStringLiteral("ZZ");
    addTransaction(c, shortName);
}

// Sends each character as its own key click to the grid, so every keystroke passes through the
// picker's search handling; toLatin1 limits it to Latin-1 text.
void type(ClientPickerDialog &picker, const QString &keys)
{
    for (const QChar ch : keys)
        QTest::keyClick(picker.clientGrid(), ch.toLatin1());
}

} // namespace

class TestClientPicker : public QObject {
    Q_OBJECT
private slots:
    // Qt calls init before each test function, so every case first runs the AL3_REQUIRE_ENGINE
    // check.
    void init() { AL3_REQUIRE_ENGINE(); }

    // Columns: whether the AL3 pane is wanted, the linked client id (0 for none), the transaction
    // id (0 for none) and the client expected to be current.
    void opensOnTheRightClient_data()
    {
        QTest::addColumn<bool>("al3");
        QTest::addColumn<int>("client");
        QTest::addColumn<int>("transaction");
        QTest::addColumn<int>("expected");
        QTest::newRow("ASSIGN link: by the insured's name") << true << 0 << 100 << 3;
        QTest::newRow("client link: on that client") << true << 4 << 100 << 4;
        QTest::newRow("a contact is no client: the name decides") << true << 5 << 100 << 3;
        QTest::newRow("short name: its first letter") << true << 0 << 101 << 4;
        QTest::newRow("ASSIGN link: on a confident suggestion") << true << 0 << 102 << 1;
        QTest::newRow("client link: on that client, whatever is suggested") << true << 3 << 102 << 3;
        QTest::newRow("no name, no client: the first client") << false << 0 << 0 << 1;
    }
    void opensOnTheRightClient()
    {
        QFETCH(bool, al3);
        QFETCH(int, client);
        QFETCH(int, transaction);
        QFETCH(int, expected);
        TestDatabase db;
        addClients(db.connection());
        RecordingPrompt prompt;
        ClientPickerDialog picker(db.connection(), sourceHtmlFolder(), prompt);
        picker.prepare(al3, client, transaction);
        QCOMPARE(picker.currentClientId(), expected);
        // The AL3 pane is hidden exactly when prepare was told there is no AL3 data.
        QCOMPARE(picker.al3Pane()->isHidden(), !al3);
        // Before accept or reject no client is chosen, and opening must raise no prompt at all.
        QCOMPARE(picker.resultClientId(), -1);
        QVERIFY(prompt.all().isEmpty());
    }

    void panesShowBothAddressesEscaped()
    {
        TestDatabase db;
        addClients(db.connection());
        RecordingPrompt prompt;
        ClientPickerDialog picker(db.connection(), sourceHtmlFolder(), prompt);
        picker.prepare(true, 1, 100);
        const QString client = picker.clientPane()->toPlainText();
        QVERIFY2(client.contains(QStringLiteral("Adams, Amy")) && client.contains(QStringLiteral("19901-1234")),
                 qPrintable(client));
        const QString insured = picker.al3Pane()->toPlainText();
        QVERIFY2(insured.contains(QStringLiteral("Smithers, Wayland X")) &&
                     insured.contains(QStringLiteral("12 High St")) && insured.contains(QStringLiteral("62701")),
                 qPrintable(insured));
        // Row 1 in name order is Smith, John; moving the current index must refill the client
        // pane.
        picker.clientGrid()->setCurrentIndex(picker.clientGrid()->model()->index(1, 0));
        QVERIFY(picker.clientPane()->toPlainText().contains(QStringLiteral("2 <Oak> & Co")));

        // The dialog is shown before saveShot so the grab has a laid-out window.
        picker.show();
        saveShot(picker, QStringLiteral("client-picker"));
    }

    void typeAheadAndIndexStrip()
    {
        TestDatabase db;
        addClients(db.connection());
        RecordingPrompt prompt;
        ClientPickerDialog picker(db.connection(), sourceHtmlFolder(), prompt);
        picker.prepare(false, 0, 0);
        picker.show();

        type(picker, QStringLiteral("smi"));
        // The search text is upper-cased, and the strip shows it after one leading space.
        QCOMPARE(picker.searchText(), QStringLiteral("SMI"));
        QCOMPARE(picker.searchStrip()->text(), QStringLiteral(" SMI"));
        // SMI matches both SMITH, JOHN and SMITHERS; the comma (0x2C) sorts before E (0x45), so
        // Smith, John comes first.
        QCOMPARE(picker.currentClientId(), 2);
        // Now SMITHE, which only smithers matches.
        type(picker, QStringLiteral("the"));
        QCOMPARE(picker.currentClientId(), 3); // "smithers" in any case
        QVERIFY(!picker.notFoundShown());

        // SMITHEQ matches nobody: the not-found sign shows and the selection does not move.
        type(picker, QStringLiteral("q"));
        QVERIFY(picker.notFoundShown());
        QCOMPARE(picker.currentClientId(), 3); // stays where it was
        // Backspace drops the Q, giving a text that matches again, and the sign goes away.
        QTest::keyClick(picker.clientGrid(), Qt::Key_Backspace);
        QVERIFY(!picker.notFoundShown());
        QTest::keyClick(picker.clientGrid(), Qt::Key_Apostrophe); // not a search key
        QCOMPARE(picker.searchText(), QStringLiteral("SMITHE"));
        // Return ends the search, leaving an empty text and a strip of one space.
        QTest::keyClick(picker.clientGrid(), Qt::Key_Return);
        QCOMPARE(picker.searchText(), QString());
        QCOMPARE(picker.searchStrip()->text(), QStringLiteral(" "));
        QTest::keyClick(picker.clientGrid(), Qt::Key_Backspace); // on an empty search: nothing
        QCOMPARE(picker.searchText(), QString());

        // Looks up the button whose jump character is S instead of counting positions, so the test
        // does not depend on the strip's layout.
        IndexStrip *strip = picker.indexStrip();
        int sButton = -1;
        for (int k = 0; k < strip->buttonCount(); ++k)
            if (IndexStrip::jumpCharacter(strip->caption(k)) == QLatin1Char('S'))
                sButton = k;
        QVERIFY(sButton > 0);
        // The first client from the button's first letter on, in any case.
        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->buttonRect(sButton).center());
        // The S button goes to the first client from S on, which is Smith, John (2) and not
        // smithers (3).
        QCOMPARE(picker.currentClientId(), 2);
        // Button 1 lands on Adams, the first client in name order.
        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->buttonRect(1).center());
        QCOMPARE(picker.currentClientId(), 1);
    }

    void okAndCancel()
    {
        TestDatabase db;
        addClients(db.connection());
        RecordingPrompt prompt;
        {
            ClientPickerDialog picker(db.connection(), sourceHtmlFolder(), prompt);
            picker.prepare(true, 2, 100);
            // Accepting returns both the id and the stored keyfield of the current client.
            picker.accept();
            QCOMPARE(picker.resultClientId(), 2);
            QCOMPARE(picker.resultKeyfield(), QStringLiteral("Smith, John"));
        }
        {
            ClientPickerDialog picker(db.connection(), sourceHtmlFolder(), prompt);
            picker.prepare(true, 2, 100);
            picker.reject();
            QCOMPARE(picker.resultClientId(), -1);
        }
        // Re-read on every opening: a client stored meanwhile elsewhere is there.
        auto other = db.openAnother();
        addClient(*other, 6, QStringLiteral("Newcomer, Nell"));
        ClientPickerDialog picker(db.connection(), sourceHtmlFolder(), prompt);
        picker.prepare(false, 6, 0);
        QCOMPARE(picker.currentClientId(), 6);
    }

    // A long list is read in pages around where it stands, in both directions.
    void longListPagesBothWays()
    {
        // Builds a list large enough that the model has to load it in pages.
        TestDatabase db;
        Connection &c = db.connection();
        QStringList values;
        for (int i = 1; i <= 450; ++i)
            values << QStringLiteral("(%1, %1, 'Client %2')").arg(i).arg(i, 4, 10, QLatin1Char('0'));
        c.execute(QStringLiteral("insert into cinfo(id, groupid, keyfield) values ") + values.join(QLatin1Char(',')));
        ClientDirectory directory(c);
        ClientListModel model(directory);
        // positionOn loads a window around client 300 and returns its row. For the counts below to
        // agree with a window centred on 300, pageSize has to be 100, giving rows 0200 to 0400.
        const int row = model.positionOn(*directory.byId(300));
        QCOMPARE(model.entry(row).keyfield, QStringLiteral("Client 0300"));
        QCOMPARE(model.rowCount(), 2 * ClientListModel::pageSize + 1);
        QVERIFY(!model.atStart());
        // One earlier page is prepended and its size returned; the top row is now Client 0100.
        QCOMPARE(model.fetchEarlier(), ClientListModel::pageSize);
        QCOMPARE(model.entry(0).keyfield, QStringLiteral("Client 0100"));
        // The next earlier page holds fewer than pageSize rows and reaches Client 0001, so atStart
        // turns true.
        model.fetchEarlier();
        QVERIFY(model.atStart());
        QCOMPARE(model.entry(0).keyfield, QStringLiteral("Client 0001"));
        // canFetchMore and fetchMore are the standard QAbstractItemModel calls for loading later
        // rows; the loop runs until the last of the 450 is in.
        while (model.canFetchMore({}))
            model.fetchMore({});
        QCOMPARE(model.rowCount(), 450);
        QCOMPARE(model.entry(449).keyfield, QStringLiteral("Client 0450"));
    }
};

QTEST_MAIN(TestClientPicker)
#include "tst_db_ui_clientpicker.moc"
