/*
 * Checks how ClientSuggestions ranks existing clients for a waiting transaction. forTransaction
 * weighs how alike the names are, a shared postal code and street number, a matching phone, and a
 * policy number containing the transaction's number. It returns suggestions best first, each with
 * a score, a confident flag, a reason and the client's keyfield. Later suggestions are shown to
 * follow client and policy writes made from another connection, and a ClientMatchIndex is left
 * with no queued work and no entries for deleted rows. judge and rank are also called directly to
 * check scoring without a database.
 */
#include "AssignFixture.h"
#include "TestDatabase.h"
#include "assign/ClientSuggestions.h"
#include "store/ClientMatchIndex.h"

#include <QtTest>

using namespace al3;
using namespace al3::test;

namespace {

// Sets one client's phones as quoted SQL strings; an omitted work phone writes an empty string.
void setPhones(Connection &c, int client, const QString &home, const QString &work = QString())
{
    c.execute(QStringLiteral("update cinfo set homephone=%1, workphone1=%2 where id=%3")
                  .arg(quoteSql(home), quoteSql(work))
                  .arg(client));
}

// A waiting transaction for an insured at an address.
void addInsured(Connection &c, int id, const QString &name, const QString &street, const QString &zip,
                const QString &phone = QString(), const QString &policy = QStringLiteral("X1"))
{
    Txn t;
    t.id = id;
    t.keyfield = name;
    t.policy = policy;
    t.masked = policy;
    addTransaction(c, t);
    // Each insured gets one address group at sequence id*10, 100 for transaction 10, in MADISON WI
    // with the given zip and phone.
    addGroup(c, id, id * 10,
             addressRecord(street, QString(), QStringLiteral("MADISON"), QStringLiteral("WI"), zip, phone));
}

// Renders suggestions as space-separated client ids, a confident one marked with !, as in 1! 2; no
// suggestions give an empty string.
QString ids(const QList<ClientSuggestion> &list)
{
    QStringList out;
    for (const ClientSuggestion &s : list)
        out << QString::number(s.clientId) + (s.confident ? QStringLiteral("!") : QString());
    return out.join(u' ');
}

// Clients of a small agency, two of them namesakes, and one contact row.
struct Agency {
    TestDatabase db;
    Agency()
    {
        Connection &c = db.connection();
        // Clients 1 and 2 are namesakes told apart by the initial and the address; client 3 owns
        // policy HFH-0731946; client 4 is a business with only a work phone.
        addClient(c, 1, QStringLiteral("Holloway, Margaret A"), QStringLiteral("1418 Birchwood Ln"), QString(),
                  QStringLiteral("Madison"), QStringLiteral("WI"), QStringLiteral("53711"));
        setPhones(c, 1, QStringLiteral("6085550142"));
        addClient(c, 2, QStringLiteral("Holloway, Margaret"), QStringLiteral("77 Quarry Rd"), QString(),
                  QStringLiteral("Middleton"), QStringLiteral("WI"), QStringLiteral("53562"));
        addClient(c, 3, QStringLiteral("Kowalczyk, Linda"), QStringLiteral("3020 Elm St"), QString(),
                  QStringLiteral("Sun Prairie"), QStringLiteral("WI"), QStringLiteral("53590"));
        addPolicy(c, 3, QStringLiteral("HFH-0731946"));
        addClient(c, 4, QStringLiteral("Summit Plumbing & Roofing Inc"), QStringLiteral("400 Dock St"), QString(),
                  QStringLiteral("Madison"), QStringLiteral("WI"), QStringLiteral("53703"));
        setPhones(c, 4, QString(), QStringLiteral("6085550200"));
        // A contact of client 3: never suggested on its own.
        c.execute(QStringLiteral("insert into cinfo(id, groupid, keyfield, address1, zip) values (6, 3, "
                                 "'Kowalczyk, Peter', '3020 Elm St', '53590')"));
    }
    Connection &c() { return db.connection(); }
};

} // namespace

class TestClientSuggestions : public QObject {
    Q_OBJECT
private slots:
    void init() { AL3_REQUIRE_ENGINE(); }

    void suggestions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("street");
        QTest::addColumn<QString>("zip");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("policy");
        QTest::addColumn<QString>("expected"); // client ids best first, "!" when confident
        QTest::addColumn<QString>("reason");   // of the first
        // Margret is a typo; the nine-digit 537111234 starts with client 1's 53711 and 1418
        // matches its street number, so client 1 is confident and namesake 2 is only listed.
        QTest::newRow("typo, address decides between namesakes")
            << "Holloway, Margret A"
            << "1418 BIRCHWOOD LANE"
            << "537111234"
            << ""
            << ""
            << "1! 2"
            << "same postal code and street number; name 93% alike";
        // Spaces in the phone are ignored against client 4's 6085550200, and and/LLC against &/Inc
        // still count as the same name.
        QTest::newRow("phone, other legal form") << "Summit Plumbing and Roofing LLC"
                                                 << "9 OTHER RD"
                                                 << "53704"
                                                 << "608 555 0200"
                                                 << ""
                                                 << "4!"
                                                 << "phone matches; same name";
        // The transaction's HFH0731946 has core 0731946, found inside client 3's HFH-0731946; the
        // initial L against Linda gives 98%.
        QTest::newRow("policy number, initial") << "Kowalczyk, L"
                                                << "1 NEW ST"
                                                << "53704"
                                                << ""
                                                << "HFH0731946"
                                                << "3!"
                                                << "has policy HFH-0731946, which contains this number; name 98% alike";
        // Reversed name order still counts as the same name, but with no address neither namesake
        // is confident.
        QTest::newRow("namesakes without address: no confidence") << "Margaret Holloway"
                                                                  << ""
                                                                  << ""
                                                                  << ""
                                                                  << ""
                                                                  << "1 2"
                                                                  << "same name";
        QTest::newRow("new insured") << "Garcia, Roberto"
                                     << "5 NOWHERE"
                                     << "99999"
                                     << ""
                                     << ""
                                     << ""
                                     << "";
        // A matching address with names only 55% alike lists client 1 without confidence.
        QTest::newRow("same address, other person: not confident")
            << "Holloway, Peter"
            << "1418 BIRCHWOOD LN"
            << "53711"
            << ""
            << ""
            << "1"
            << "same postal code and street number; name 55% alike";
    }
    void suggestions()
    {
        QFETCH(QString, name);
        QFETCH(QString, street);
        QFETCH(QString, zip);
        QFETCH(QString, phone);
        QFETCH(QString, policy);
        Agency agency;
        // An empty policy column falls back to X1, the addInsured default.
        addInsured(agency.c(), 10, name, street, zip, phone, policy.isEmpty() ? QStringLiteral("X1") : policy);
        const QList<ClientSuggestion> found = ClientSuggestions(agency.c()).forTransaction(10);
        QTEST(ids(found), "expected");
        QFETCH(QString, reason);
        // value(0) gives a default suggestion when none were found, so the reason is compared only
        // when one is expected.
        if (!reason.isEmpty())
            QCOMPARE(found.value(0).reason, reason);
        // Each suggestion's name is the client's current keyfield.
        for (const ClientSuggestion &s : found)
            QCOMPARE(
                s.name,
                agency.c().scalar(QStringLiteral("select keyfield from cinfo where id=%1").arg(s.clientId)).toString());
    }

    // The index follows every write to the clients, also another workstation's.
    void indexFollowsClientWrites()
    {
        Agency agency;
        addInsured(agency.c(), 10, QStringLiteral("Brandt, Kevin"), QStringLiteral("610 N MAIN ST"),
                   QStringLiteral("53597"));
        addInsured(agency.c(), 11, QStringLiteral("Holloway, Margaret"), QStringLiteral("1418 BIRCHWOOD LN"),
                   QStringLiteral("53711"));
        ClientSuggestions suggestions(agency.c());
        // No client Brandt exists yet, so nothing is suggested.
        QCOMPARE(ids(suggestions.forTransaction(10)), QString());

        // A second connection stands for another workstation; its insert has to show up in the
        // suggestions made through the first connection.
        auto other = agency.db.openAnother();
        addClient(*other, 20, QStringLiteral("Brandt, Kevin"), QStringLiteral("610 N Main St"), QString(),
                  QStringLiteral("Waunakee"), QStringLiteral("WI"), QStringLiteral("53597"));
        QCOMPARE(ids(suggestions.forTransaction(10)), QStringLiteral("20!"));

        // Renaming and moving client 20 removes all of its evidence, so the suggestion goes.
        agency.c().execute(QStringLiteral("update cinfo set keyfield='Okafor, Daniel', address1='77 Quarry Rd' "
                                          "where id=20"));
        QCOMPARE(ids(suggestions.forTransaction(10)), QString());

        // A policy given to a client makes the client's number a key.
        addInsured(agency.c(), 12, QStringLiteral("Someone Else"), QStringLiteral("5 NEW RD"), QStringLiteral("10001"),
                   QString(), QStringLiteral("PA7730415"));
        QCOMPARE(ids(suggestions.forTransaction(12)), QString());
        // Once the other connection gives the policy to client 2, the number match lists client 2
        // alone, not confident, since the names share nothing.
        addPolicy(*other, 2, QStringLiteral("PA 7730415"));
        QCOMPARE(ids(suggestions.forTransaction(12)), QStringLiteral("2"));
        QCOMPARE(suggestions.forTransaction(12).value(0).reason,
                 QStringLiteral("has policy PA 7730415, which contains this number; name 0% alike"));

        // Deleting client 1 leaves only namesake 2 for the insured at client 1's old address.
        agency.c().execute(QStringLiteral("delete from cinfo where id=1"));
        QCOMPARE(ids(suggestions.forTransaction(11)), QStringLiteral("2"));
        // A fresh ClientMatchIndex sees no queued work and no index rows for deleted client 1 or
        // contact 6; the structure name's dots become backslashes for this SQL.
        ClientMatchIndex index(agency.c());
        QCOMPARE(index.queuedCount(), 0);
        QCOMPARE(agency.c()
                     .scalar(QStringLiteral("select count(*) from %1 where client_id in (1, 6)")
                                 .arg(ClientMatchIndex::structureName(agency.c().engine()).replace(u'.', u'\\')))
                     .toInt(),
                 0);
    }

    void pageOfTransactions()
    {
        Agency agency;
        addInsured(agency.c(), 10, QStringLiteral("Kowalczyk, Linda"), QStringLiteral("3020 ELM ST"),
                   QStringLiteral("53590"));
        addInsured(agency.c(), 11, QStringLiteral("Nobody, Known"), QStringLiteral("1 X"), QStringLiteral("10001"));
        // forTransactions returns a map holding only transactions with suggestions: 11 matches
        // nobody and 99 does not exist.
        const auto all = ClientSuggestions(agency.c()).forTransactions({10, 11, 99});
        QCOMPARE(all.keys(), QList<int>{10});
        QCOMPARE(ids(all.value(10)), QStringLiteral("3!"));
    }

    void judgeAndRank()
    {
        ClientSuggestions::Evidence weak;
        weak.nameAlike = 0.5;
        // Half-alike names alone are judged too weak for rank to keep.
        QVERIFY(ClientSuggestions::rank({ClientSuggestions::judge(weak)}).isEmpty());
        ClientSuggestions::Evidence strong;
        strong.nameAlike = 1;
        strong.sameAddress = true;
        strong.samePhone = true;
        strong.policyNumber = QStringLiteral("HO 1234567");
        const ClientSuggestion best = ClientSuggestions::judge(strong);
        // Full evidence scores 100, and the reason lists policy, address, phone and name in that
        // order.
        QCOMPARE(best.score, 100);
        QCOMPARE(best.reason, QStringLiteral("has policy HO 1234567, which contains this number; same postal code and "
                                             "street number; phone matches; same name"));
        // policyCore keeps digits: the dashes drop out of 220-718-4450 and the HFH prefix out of
        // HFH0731946, while AB-12-34 yields nothing.
        QCOMPARE(MatchSubject::policyCore(QStringLiteral("AB-12-34")), QString());
        QCOMPARE(MatchSubject::policyCore(QStringLiteral("220-718-4450")), QStringLiteral("2207184450"));
        QCOMPARE(MatchSubject::policyCore(QStringLiteral("HFH0731946")), QStringLiteral("0731946"));
    }
};

QTEST_GUILESS_MAIN(TestClientSuggestions)
#include "tst_db_clientsuggestions.moc"
