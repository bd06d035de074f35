/*
 * Checks the functions that build and update client rows in cinfo from AL3 transaction data.
 * fillClientFromTransaction fills a new LiveTable row from the insured's name, the client type and
 * the transaction's stored groups. checkClientAddress compares addresses by setting a
 * transaction's sync_flag, and confirmNewClientAddress does it by asking through a prompt.
 * setSyncFlag, openAddressChanges and applyAddressChange carry a flagged change onto the client.
 * Each test seeds its own TestDatabase with the fixture helpers and reads results back with plain
 * SQL through clientRow and isFlagged.
 */
#include "AssignFixture.h"
#include "RecordingPrompt.h"
#include "TestDatabase.h"
#include "assign/ClientFromTransaction.h"
#include "store/LiveTable.h"
#include "store/Query.h"

#include <QtTest>

using namespace al3;
using namespace al3::test;

namespace {

// Builds a 5ISI group record through record(), each value placed at the offset paired with it; the
// birth date can be given in an eight-digit and a six-digit form.
QString identityRecord(const QString &years, const QString &title, const QString &ssn, const QString &dob8,
                       const QString &dob6)
{
    return record(QStringLiteral("5ISI"), {{31, dob6}, {40, years}, {54, title}, {85, ssn}, {128, dob8}});
}

// Returns the whole cinfo row for id, or an empty record when the query fails or finds no row,
// which callers test with isEmpty.
QSqlRecord clientRow(Connection &c, int id)
{
    QSqlQuery q(c.database());
    if (!q.exec(QStringLiteral("select * from cinfo where id=%1").arg(id)) || !q.next())
        return {};
    return q.record();
}

// Reads one transaction's sync_flag as a bool straight from the transactions table.
bool isFlagged(Connection &c, int transactionId)
{
    return c
        .scalar(
            QStringLiteral("select sync_flag from al3data\\al3transactions where transaction_id=%1").arg(transactionId))
        .toBool();
}

} // namespace

class TestClientFromTransaction : public QObject {
    Q_OBJECT
private slots:
    void init() { AL3_REQUIRE_ENGINE(); }

    void fillClient_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("withGroups");
        QTest::addColumn<QStringList>("expected"); // column=value pairs
        // The name splits at the comma into last name and suffix, then first name and initial; the
        // salutation repeats the first name and the keyfield drops the trailing blank. Capital AL3
        // text comes back title-cased with McDonald kept, phones lose punctuation and the X5
        // extension, 07 years become 7, and 19700412 becomes 04/12/1970.
        QTest::newRow("person with suffix and initial") << "P"
                                                        << "Smith Jr, John Q " << true
                                                        << QStringList{"lastname=Smith",
                                                                       "sufix=Jr",
                                                                       "firstname=John",
                                                                       "salutation=John",
                                                                       "mi=Q",
                                                                       "keyfield=Smith Jr, John Q",
                                                                       "company=",
                                                                       "line=false",
                                                                       "homephone=2175551234",
                                                                       "workphone1=2175559876",
                                                                       "workphone2=",
                                                                       "address1=12 McDonald Ln",
                                                                       "address2=Apt 3",
                                                                       "city=Springfield",
                                                                       "state=IL",
                                                                       "zip=627011234",
                                                                       "country=USA",
                                                                       "yearsofemp=7",
                                                                       "title=OWNER",
                                                                       "ssn=123456789",
                                                                       "dob=04/12/1970"};
        // Without groups, address, country, phones and birth date are empty, and no suffix or
        // initial is invented.
        QTest::newRow("person without suffix and initial")
            << "P"
            << "Smith, John " << false
            << QStringList{"lastname=Smith", "sufix=",   "mi=",        "keyfield=Smith, John",
                           "address1=",      "country=", "homephone=", "dob="};
        // The 26-letter last name is cut to 20 characters, and the keyfield is rebuilt from the
        // cut value rather than from the name as given.
        QTest::newRow("long last name cut to the column, keyfield from the cut value")
            << "P"
            << "Abcdefghijklmnopqrstuvwxyz, Ann " << false
            << QStringList{"lastname=Abcdefghijklmnopqrst", "keyfield=Abcdefghijklmnopqrst, Ann"};
        // A C client keeps the whole name as company and keyfield, leaves the person fields empty,
        // sets line, and puts the two phones in workphone1 and workphone2 instead of home and
        // work.
        QTest::newRow("business") << "C"
                                  << "Acme Widgets & Sons" << true
                                  << QStringList{"company=Acme Widgets & Sons",
                                                 "keyfield=Acme Widgets & Sons",
                                                 "lastname=",
                                                 "firstname=",
                                                 "salutation=",
                                                 "line=true",
                                                 "homephone=",
                                                 "workphone1=2175551234",
                                                 "workphone2=2175559876"};
    }
    void fillClient()
    {
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(bool, withGroups);
        QFETCH(QStringList, expected);
        TestDatabase db;
        Connection &c = db.connection();
        if (withGroups) {
            // A 5BIS record is stored first; its text appears nowhere in the expected columns, and
            // neither does the second address at sequence 4.
            addGroup(c, 1, 1, record(QStringLiteral("5BIS"), {{31, QStringLiteral("SOMETHING ELSE")}}));
            addGroup(c, 1, 2,
                     addressRecord(QStringLiteral("12 MCDONALD LN"), QStringLiteral("APT 3"),
                                   QStringLiteral("SPRINGFIELD"), QStringLiteral("IL"), QStringLiteral("627011234"),
                                   QStringLiteral("(217)555-1234"), QStringLiteral("217-555-9876 X5")));
            addGroup(c, 1, 3,
                     identityRecord(QStringLiteral("07"), QStringLiteral("OWNER"), QStringLiteral("123456789"),
                                    QStringLiteral("19700412"), QString()));
            addGroup(c, 1, 4,
                     addressRecord(QStringLiteral("SECOND ADDRESS"), QString(), QStringLiteral("X"),
                                   QStringLiteral("XX"), QStringLiteral("1")));
        }
        // The row is opened and appended with id and groupid set before the fill; post writes it
        // so clientRow can read it back.
        LiveTable client(c, QStringLiteral("cinfo"));
        client.open();
        client.append();
        client.setValue(QStringLiteral("id"), 500);
        client.setValue(QStringLiteral("groupid"), 500);
        Query q(c);
        const QDateTime now(QDate(2026, 4, 1), QTime(10, 30));
        // Transaction 1 and user 12: the user id lands in userid, entryid and changeid, and now
        // supplies entrydate and changedate.
        fillClientFromTransaction(client, q, 1, 12, type, name, now);
        client.post();

        const QSqlRecord r = clientRow(c, 500);
        QVERIFY(!r.isEmpty());
        for (const QString &pair : expected) {
            // section splits at the first =, so an empty value such as company= yields an empty
            // expectation.
            const QString column = pair.section(QLatin1Char('='), 0, 0);
            const QString want = pair.section(QLatin1Char('='), 1);
            const QVariant v = r.value(column);
            QString got = v.toString();
            // Dates are compared as MM/dd/yyyy text and line as true or false, matching the form
            // written in the table.
            if (column == QLatin1String("dob"))
                got = dateFromVariant(v).toString(QStringLiteral("MM/dd/yyyy"));
            else if (column == QLatin1String("line"))
                got = v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
            QVERIFY2(got == want, qPrintable(column + QStringLiteral(": ") + got));
        }
        // These defaults are checked for every case whatever the type: active and mailto set,
        // warning, primary and ira clear, gender -1 and no clientsince.
        QVERIFY(r.value("active").toBool());
        QVERIFY(!r.value("warning").toBool());
        QVERIFY(r.value("mailto").toBool());
        QVERIFY(!r.value("primary").toBool());
        QVERIFY(!r.value("ira").toBool());
        QCOMPARE(r.value("gender").toInt(), -1);
        for (const char *column : {"userid", "entryid", "changeid"})
            QCOMPARE(r.value(column).toInt(), 12);
        QCOMPARE(dateFromVariant(r.value("entrydate")), QDate(2026, 4, 1));
        QCOMPARE(dateFromVariant(r.value("changedate")), QDate(2026, 4, 1));
        QVERIFY(r.value("clientsince").isNull());
    }

    void identityDateFallbackAndEmptyYears()
    {
        TestDatabase db;
        Connection &c = db.connection();
        // The eight-digit date is all zeros, so the six-digit 850307 supplies the birth date,
        // expected as 1985-03-07, and the years field is empty.
        addGroup(c, 2, 1,
                 identityRecord(QString(), QString(), QString(), QStringLiteral("00000000"), QStringLiteral("850307")));
        LiveTable client(c, QStringLiteral("cinfo"));
        client.open();
        client.append();
        client.setValue(QStringLiteral("id"), 501);
        Query q(c);
        fillClientFromTransaction(client, q, 2, 1, QStringLiteral("P"), QStringLiteral("Doe, Jane "),
                                  QDateTime(QDate(2026, 4, 1), QTime()));
        client.post();
        const QSqlRecord r = clientRow(c, 501);
        QCOMPARE(dateFromVariant(r.value("dob")), QDate(1985, 3, 7));
        // An empty years field stores null rather than zero.
        QVERIFY(r.value("yearsofemp").isNull());
    }

    void checkClientAddress_data()
    {
        QTest::addColumn<QStringList>("client"); // address1, address2, city, state, zip
        QTest::addColumn<QString>("insuredLine1");
        QTest::addColumn<bool>("withAddress");
        QTest::addColumn<bool>("flagged");
        const QStringList stored{"1 Main St", "", "Springfield", "IL", "62701"};
        // The rows fit a comparison of the trimmed stored values, taken in capitals, against the
        // AL3 text as it stands: 1 MAIN ST matches, mixed-case 1 Main St does not and sets the
        // flag.
        QTest::newRow("same address, AL3 in capitals") << stored << "1 MAIN ST" << true << false;
        QTest::newRow("blanks around the stored values")
            << QStringList{"  1 Main St ", " ", " Springfield", "IL ", " 62701"} << "1 MAIN ST" << true << false;
        QTest::newRow("AL3 address in mixed case") << stored << "1 Main St" << true << true;
        QTest::newRow("other street") << stored << "2 MAIN ST" << true << true;
        // With no address group for the transaction the address counts as changed and the
        // transaction is flagged.
        QTest::newRow("transaction without 9BIS") << stored << "" << false << true;
    }
    void checkClientAddress()
    {
        QFETCH(QStringList, client);
        QFETCH(QString, insuredLine1);
        QFETCH(bool, withAddress);
        QFETCH(bool, flagged);
        TestDatabase db;
        Connection &c = db.connection();
        addClient(c, 20, QStringLiteral("Client"), client[0], client[1], client[2], client[3], client[4]);
        Txn t;
        t.id = 1;
        t.policy = QStringLiteral("P1");
        addTransaction(c, t);
        if (withAddress)
            addGroup(c, 1, 1,
                     addressRecord(insuredLine1, QString(), QStringLiteral("SPRINGFIELD"), QStringLiteral("IL"),
                                   QStringLiteral("62701")));
        // Compares client 20 with transaction 1 and sets or leaves that transaction's sync_flag.
        al3::checkClientAddress(c, 20, 1);
        QCOMPARE(isFlagged(c, 1), flagged);
        al3::checkClientAddress(c, -1, 1); // no such client: nothing changes
        QCOMPARE(isFlagged(c, 1), flagged);
    }

    void confirmNewClientAddress()
    {
        TestDatabase db;
        Connection &c = db.connection();
        addClient(c, 30, QStringLiteral("Holder, Hal"), QStringLiteral("5 Elm St"), QString(),
                  QStringLiteral("Springfield"), QStringLiteral("IL"), QStringLiteral("627011234"));
        Query q(c);
        RecordingPrompt prompt;
        // The prompt answers in turn: no to the first question, yes to the second.
        prompt.answers = {false, true};
        const auto ask = [&](const char *city, const char *zip) {
            return al3::confirmNewClientAddress(q, prompt, QStringLiteral("5 Elm St"), QLatin1String(city),
                                                QLatin1String(zip), QStringLiteral("IL"));
        };
        // The zip is compared by its digits, so 62701-1234 with a leading blank matches the stored
        // 627011234; the question names the holder and the answer no makes the call return false.
        QVERIFY(!ask("Springfield", " 62701-1234"));
        QCOMPARE(prompt.questions,
                 QStringList{QStringLiteral("This address is already in the system under: Holder, Hal\n"
                                            "Do you wish to continue with this address?")});
        // The same match asks again, and the answer yes returns true.
        QVERIFY(ask("Springfield", "62701-1234"));
        QCOMPARE(prompt.questions.size(), 2);
        // Address, city and state are compared exactly as given.
        QVERIFY(ask("SPRINGFIELD", "62701-1234"));
        // A five-digit 62701 does not match the nine-digit stored zip, so no question is asked and
        // the address is accepted.
        QVERIFY(ask("Springfield", "62701"));
        QCOMPARE(prompt.questions.size(), 2);
    }

    void addressChanges()
    {
        TestDatabase db;
        Connection &c = db.connection();
        addClient(c, 40, QStringLiteral("Mover, Mo"), QStringLiteral("Old Rd"), QString(), QStringLiteral("Oldtown"),
                  QStringLiteral("IL"), QStringLiteral("60000"));
        for (int id : {1, 2}) {
            Txn t;
            t.id = id;
            t.policy = QStringLiteral("P%1").arg(id);
            addTransaction(c, t);
        }
        // Assigns both transactions to client 40 at once so openAddressChanges can join them to
        // the client.
        c.execute(QStringLiteral("update al3data\\al3transactions set assigned=true, assigned_to=40"));
        const QString record = addressRecord(QStringLiteral("7 O'NEIL MCKAY RD"), QStringLiteral("UNIT II"),
                                             QStringLiteral("NEWTOWN"), QStringLiteral("WI"), QStringLiteral("53001"));
        addGroup(c, 1, 1, record);
        addGroup(c, 2, 2, record);

        Query q(c);
        // Transaction id -1 flags every transaction; a real id then changes only that one, here
        // clearing transaction 2.
        setSyncFlag(q, -1, true);
        QVERIFY(isFlagged(c, 1) && isFlagged(c, 2));
        setSyncFlag(q, 2, false);
        QVERIFY(isFlagged(c, 1) && !isFlagged(c, 2));

        // Only flagged, assigned transactions come back, each with its client's current address
        // and the raw al3_line, so transaction 1 is the single row.
        openAddressChanges(q);
        QVERIFY(!q.eof());
        QCOMPARE(q.integer(QStringLiteral("transaction_id")), 1);
        QCOMPARE(q.integer(QStringLiteral("id")), 40);
        QCOMPARE(q.text(QStringLiteral("address1")), QStringLiteral("Old Rd"));
        const QString line = q.text(QStringLiteral("al3_line"));
        q.next();
        QVERIFY(q.eof());

        // Applies the line to client 40 by user 8, with the change date as MM/dd/yyyy text;
        // capital AL3 text becomes 7 O'Neil McKay Rd and Unit II, and transaction 1's flag is
        // cleared.
        applyAddressChange(q, 40, 1, line, QStringLiteral("04/02/2026"), 8);
        const QSqlRecord r = clientRow(c, 40);
        QCOMPARE(r.value("address1").toString(), QStringLiteral("7 O'Neil McKay Rd"));
        QCOMPARE(r.value("address2").toString(), QStringLiteral("Unit II"));
        QCOMPARE(r.value("city").toString(), QStringLiteral("Newtown"));
        QCOMPARE(r.value("state").toString(), QStringLiteral("WI"));
        QCOMPARE(r.value("zip").toString(), QStringLiteral("53001"));
        QCOMPARE(r.value("changeid").toInt(), 8);
        QCOMPARE(dateFromVariant(r.value("changedate")), QDate(2026, 4, 2));
        QVERIFY(!isFlagged(c, 1));
    }
};

QTEST_GUILESS_MAIN(TestClientFromTransaction)
#include "tst_db_clientfromtransaction.moc"
