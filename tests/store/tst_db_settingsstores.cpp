/*
 * Tests the stores behind the settings screens: installation settings, download paths, carrier
 * umbrellas, user rights, company codes and line-of-business codes. Each test uses a fresh
 * TestDatabase. It writes through a store, then checks the result with that store's own readers or
 * with direct SQL through count or Connection::scalar, so both the API and the stored rows are
 * checked. Raw inserts set up states directly, such as an umbrella with no id or a lock held from
 * a second connection. rightsNarrowTheCandidates links the rights to openUnassignedTransactions in
 * the assignment engine.
 */
#include "TestDatabase.h"

#include "assign/AssignmentEngine.h"
#include "store/CarrierUmbrellas.h"
#include "store/CompanyCodes.h"
#include "store/Connection.h"
#include "store/DatabaseError.h"
#include "store/DownloadPaths.h"
#include "store/InstallationSettings.h"
#include "store/LineOfBusinessCodes.h"
#include "store/Query.h"
#include "store/RecordLocks.h"
#include "store/UserRights.h"

#include <QTest>

using namespace al3;

namespace {

// Reduces store rows to their names, keeping the store's order, so comparisons also check sorting.
QStringList names(const std::vector<UserRights::Item> &items)
{
    QStringList list;
    for (const auto &i : items)
        list << i.name;
    return list;
}

// Reads the first column of a one-value query as an int; used both for counts and for single
// stored ids.
int count(Connection &c, const QString &sql)
{
    return c.scalar(sql).toInt();
}

} // namespace

class TestSettingsStores : public QObject {
    Q_OBJECT
private slots:
    void init() { AL3_REQUIRE_ENGINE(); }

    void installationSettingsAreWrittenColumnByColumn()
    {
        test::TestDatabase db;
        Connection &c = db.connection();
        // Each save updates its own column of the single settings row, so later saves must not
        // undo earlier ones.
        InstallationSettings::saveIvansPath(c, QStringLiteral("C:\\IVANS\\TransMan"));
        InstallationSettings::saveAutoDownload(c, true);
        InstallationSettings::saveUseCarrierRights(c, true);
        InstallationSettings::saveUseDirectoryRights(c, false);
        // The counters an import keeps in the same row stay as they were.
        c.execute(QStringLiteral("update al3data\\al3settings set transaction_id = 41"));
        InstallationSettings::saveAutoDownload(c, false);
        // Read through a second connection, so the values checked are the ones stored in the
        // database.
        const InstallationSettings s = InstallationSettings::read(*db.openAnother());
        QCOMPARE(s.ivansPath, QStringLiteral("C:\\IVANS\\TransMan"));
        QCOMPARE(s.autoDownload, false);
        QCOMPARE(s.useCarrierRights, true);
        QCOMPARE(s.useDirectoryRights, false);
        QCOMPARE(count(c, QStringLiteral("select transaction_id from al3data\\al3settings")), 41);

        // With the settings row gone there is nothing to update, and the save throws instead of
        // creating a row.
        c.execute(QStringLiteral("delete from al3data\\al3settings"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, InstallationSettings::saveAutoDownload(c, true));
    }

    void downloadPaths()
    {
        test::TestDatabase db;
        DownloadPaths paths(db.connection());
        paths.add(QStringLiteral("C:\\Downloads\\B"), QStringLiteral("Beta"));
        paths.add(QStringLiteral("C:\\Downloads\\A"), QStringLiteral("Alpha"));
        auto list = paths.list();
        QCOMPARE(list.size(), std::size_t(2));
        // Alpha was added second but is listed first, so list is not in insertion order; sorting
        // by either description or path puts it first.
        QCOMPARE(list.at(0).description, QStringLiteral("Alpha"));
        paths.update(list.at(0).id, QStringLiteral("D:\\A"), QStringLiteral("Alpha 2"));
        QCOMPARE(paths.list().at(0).path, QStringLiteral("D:\\A"));
        // list still holds the ids from before the update; entry 1 is Beta.
        paths.remove(list.at(1).id);
        QCOMPARE(paths.list().size(), std::size_t(1));
        // Editing a path deleted on another workstation says so.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, paths.update(list.at(1).id, QStringLiteral("x"), QStringLiteral("y")));
    }

    void umbrellasHaveTheirOwnIds()
    {
        test::TestDatabase db;
        Connection &c = db.connection();
        CarrierUmbrellas umbrellas(c);
        // Two umbrellas of one name: each keeps its id, and edits or deletes act on one.
        const int first = umbrellas.add(QStringLiteral("Mutual"), QStringLiteral("MUT1"));
        const int second = umbrellas.add(QStringLiteral("Mutual"), QStringLiteral("MUT2"));
        QVERIFY(first > 0);
        // Ids are assigned in sequence, so a second umbrella with the same name still gets its own
        // id.
        QCOMPARE(second, first + 1);
        // Links one carrier to each umbrella so that unlink and update can be checked per id.
        c.execute(QStringLiteral("insert into naiccodes (naic_code, al3_company_name, umbrella_id) values "
                                 "('11111', 'One', %1), ('22222', 'Two', %2)")
                      .arg(first)
                      .arg(second));
        umbrellas.update(second, QStringLiteral("Mutual West"), QStringLiteral("MUTW"));
        // Carriers are unlinked before the umbrella is removed, leaving carrier 11111 with
        // umbrella_id -1 (checked below) instead of a dangling id.
        umbrellas.unlinkCarriers(first);
        umbrellas.remove(first);
        const auto list = umbrellas.list();
        QCOMPARE(list.size(), std::size_t(1));
        QCOMPARE(list.at(0).id, second);
        QCOMPARE(list.at(0).name, QStringLiteral("Mutual West"));
        QCOMPARE(count(c, QStringLiteral("select umbrella_id from naiccodes where naic_code = '11111'")), -1);
        QCOMPARE(count(c, QStringLiteral("select umbrella_id from naiccodes where naic_code = '22222'")), second);
        // Updating the removed umbrella throws instead of silently changing nothing.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, umbrellas.update(first, QStringLiteral("x"), QStringLiteral("y")));
    }

    void userRights()
    {
        test::TestDatabase db;
        Connection &c = db.connection();
        c.execute(QStringLiteral("insert into users (id, keyfield) values (1, 'BOB'), (2, 'ANN')"));
        CarrierUmbrellas umbrellas(c);
        const int north = umbrellas.add(QStringLiteral("North"), QStringLiteral("N1"));
        const int south = umbrellas.add(QStringLiteral("South"), QStringLiteral("S1"));
        // An umbrella stored without an id (by older versions) must not empty the lists.
        c.execute(QStringLiteral("insert into carrierumbrellas (kav_umbrella_name) values ('Nameless')"));
        // A rights row with a null link_id; the lists below must skip it.
        c.execute(QStringLiteral("insert into al3data\\al3rights (user_id, link_id, link_type) values (1, null, 0)"));
        DownloadPaths(c).add(QStringLiteral("C:\\A"), QStringLiteral("Path A"));
        UserRights rights(c);
        // Users are listed by keyfield, so ANN comes before BOB.
        QCOMPARE(names(rights.users()), (QStringList{"ANN", "BOB"}));

        // The nameless umbrella never appears, only umbrellas that have an id.
        QCOMPARE(names(rights.notGranted(1, UserRights::Kind::Carrier)), (QStringList{"North", "South"}));
        rights.grant(1, UserRights::Kind::Carrier, south);
        rights.grant(1, UserRights::Kind::Carrier, south); // granted once
        rights.grant(1, UserRights::Kind::Carrier, 999);   // no such umbrella: nothing
        QCOMPARE(names(rights.granted(1, UserRights::Kind::Carrier)), QStringList{"South"});
        QCOMPARE(names(rights.notGranted(1, UserRights::Kind::Carrier)), QStringList{"North"});
        // Only one row exists for south, even though it was granted twice.
        QCOMPARE(count(c, QStringLiteral("select count(*) from al3data\\al3rights where link_id = %1").arg(south)), 1);

        // All, then one removed by its own id; the other user and kind untouched.
        rights.grant(2, UserRights::Kind::Carrier, north);
        // grantAll adds every umbrella not yet granted to user 1, and each kind is granted
        // separately.
        rights.grantAll(1, UserRights::Kind::Carrier);
        rights.grantAll(1, UserRights::Kind::Directory);
        QCOMPARE(names(rights.granted(1, UserRights::Kind::Carrier)), (QStringList{"North", "South"}));
        QCOMPARE(names(rights.granted(1, UserRights::Kind::Directory)), QStringList{"Path A"});
        // revoke takes the right's own id, not the umbrella id; entry 0 is North.
        rights.revoke(rights.granted(1, UserRights::Kind::Carrier).at(0).id);
        QCOMPARE(names(rights.granted(1, UserRights::Kind::Carrier)), QStringList{"South"});
        QCOMPARE(names(rights.granted(2, UserRights::Kind::Carrier)), QStringList{"North"});
        rights.revokeAll(1, UserRights::Kind::Carrier);
        QCOMPARE(names(rights.granted(1, UserRights::Kind::Carrier)), QStringList{});
        QCOMPARE(names(rights.granted(1, UserRights::Kind::Directory)), QStringList{"Path A"});

        // The database itself refuses a second copy of a right.
        QVERIFY_THROWS_EXCEPTION(
            DatabaseError,
            c.execute(QStringLiteral("insert into al3data\\al3rights (user_id, link_id, link_type) values (2, %1, 0)")
                          .arg(north)));
    }

    // Rights granted here narrow what Step 2 offers the user.
    void rightsNarrowTheCandidates()
    {
        test::TestDatabase db;
        Connection &c = db.connection();
        c.execute(QStringLiteral("insert into naiccodes (naic_code, al3_company_name) values ('11111', 'One')"));
        int id = 0;
        // Four unassigned transactions: ids 1 and 2 from N1, 3 and 4 from S1, each pair with path
        // -1 then path 5.
        for (const char *address : {"N1", "S1"})
            for (int path : {-1, 5})
                c.execute(QStringLiteral("insert into al3data\\al3transactions (transaction_id, message_address, "
                                         "naic, path_id, \"current\", assigned) values (%1, '%2', '11111', %3, true, "
                                         "false)")
                              .arg(++id)
                              .arg(QLatin1String(address))
                              .arg(path));
        UserRights rights(c);
        // Only umbrella North, with address N1, is granted to user 1, and no directory is granted.
        const int north = CarrierUmbrellas(c).add(QStringLiteral("North"), QStringLiteral("N1"));
        rights.grant(1, UserRights::Kind::Carrier, north);
        const auto candidates = [&](bool directories, bool carriers) {
            Query q(c);
            openUnassignedTransactions(q, 1, directories, carriers);
            QList<int> ids;
            for (; !q.eof(); q.next())
                ids << q.integer(QStringLiteral("transaction_id"));
            std::sort(ids.begin(), ids.end());
            return ids;
        };
        // With neither filter, all four transactions are candidates.
        QCOMPARE(candidates(false, false), (QList<int>{1, 2, 3, 4}));
        // Filtering by carriers keeps only N1's ids 1 and 2.
        QCOMPARE(candidates(false, true), (QList<int>{1, 2}));
        // Filtering by directories also drops id 2, because path 5 is not granted to user 1.
        QCOMPARE(candidates(true, true), QList<int>{1}); // files added by hand only
    }

    void companyCodesApply()
    {
        test::TestDatabase db;
        Connection &c = db.connection();
        c.execute(QStringLiteral("insert into naiccodes (naic_code, al3_company_name, kav_company_name, remove_last, "
                                 "umbrella_id) values ('11111', 'Beta', 'Old', 0, -1), ('22222', 'Alpha', 'Old', 0, "
                                 "-1)"));
        c.execute(QStringLiteral("insert into cpolicy (id, naic, company) values (1, '11111', 'Old'), "
                                 "(2, '22222', 'Old')"));
        CompanyCodes codes(c);
        // Ordered by name, Alpha (22222) comes first; ordered by code, 11111 comes first.
        QCOMPARE(codes.carriers(CompanyCodes::Order::CarrierName).at(0).naicCode, QStringLiteral("22222"));
        QCOMPARE(codes.carriers(CompanyCodes::Order::NaicCode).at(0).naicCode, QStringLiteral("11111"));

        // The name, the two policy masks and the remove-last count; the surrounding spaces in the
        // name are trimmed on save.
        const CompanyCodes::DisplaySettings settings{QStringLiteral(" New Co "), QStringLiteral("###-###"),
                                                     QStringLiteral("######"), 1};
        // Saving carrier 11111 also renames the company on its policies only; policy 2 of carrier
        // 22222 keeps Old.
        QCOMPARE(codes.apply(QStringLiteral("11111"), settings), CompanyCodes::Outcome::Saved);
        const auto stored = codes.carriers(CompanyCodes::Order::NaicCode).at(0);
        QCOMPARE(stored.kavName, QStringLiteral("New Co"));
        QCOMPARE(stored.policyMask, QStringLiteral("###-###"));
        QCOMPARE(stored.basePolicyMask, QStringLiteral("######"));
        QCOMPARE(stored.removeLast, 1);
        QCOMPARE(c.scalar(QStringLiteral("select company from cpolicy where id = 1")).toString(),
                 QStringLiteral("New Co"));
        QCOMPARE(c.scalar(QStringLiteral("select company from cpolicy where id = 2")).toString(),
                 QStringLiteral("Old"));

        // A blank name is stored blank and leaves the policies' company alone.
        QCOMPARE(codes.apply(QStringLiteral("22222"), {}), CompanyCodes::Outcome::Saved);
        QCOMPARE(c.scalar(QStringLiteral("select company from cpolicy where id = 2")).toString(),
                 QStringLiteral("Old"));

        // A row another workstation is editing is not written.
        auto other = db.openAnother();
        QCOMPARE(other->locks().tryLock(QStringLiteral("naiccodes"), QStringLiteral("11111")), LockResult::Acquired);
        // Both apply and setUmbrella report Locked and write nothing, as the unchanged name below
        // shows.
        QCOMPARE(codes.apply(QStringLiteral("11111"), {}), CompanyCodes::Outcome::Locked);
        QCOMPARE(codes.setUmbrella(QStringLiteral("11111"), 3), CompanyCodes::Outcome::Locked);
        QCOMPARE(codes.carriers(CompanyCodes::Order::NaicCode).at(0).kavName, QStringLiteral("New Co"));
        // An unknown carrier code is reported as Missing, not raised.
        QCOMPARE(codes.apply(QStringLiteral("99999"), {}), CompanyCodes::Outcome::Missing);
        QCOMPARE(codes.setUmbrella(QStringLiteral("22222"), 3), CompanyCodes::Outcome::Saved);
        // In code order, entry 1 is 22222.
        QCOMPARE(codes.carriers(CompanyCodes::Order::NaicCode).at(1).umbrellaId, 3);
    }

    void codeTranslations()
    {
        test::TestDatabase db;
        CompanyCodes codes(db.connection());
        const QString a = QStringLiteral("11111");
        const QString b = QStringLiteral("22222");
        codes.addTranslation(a, {QStringLiteral("hom"), QStringLiteral("Homeowners")});
        codes.addTranslation(a, {QStringLiteral("AUTOP"), QStringLiteral("Auto")});
        codes.addTranslation(b, {QStringLiteral("BOAT"), QStringLiteral("Boat")});
        // Stored as HOM; it sits at index 1 after AUTOP, which was added later, so the list is
        // sorted, not kept in insertion order.
        QCOMPARE(codes.translations(a).at(1).al3Code, QStringLiteral("HOM")); // upper case
        codes.updateTranslation(a, {QStringLiteral("HOM"), QStringLiteral("Homeowners")},
                                {QStringLiteral("HOME"), QStringLiteral("Home")});
        // HOM was just renamed to HOME, so updating HOM finds no row and throws.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, codes.updateTranslation(a, {QStringLiteral("HOM"), QString()},
                                                                        {QStringLiteral("X"), QString()}));
        // A translation is stored once: adding, pasting or editing into one
        // the carrier has changes nothing.
        codes.addTranslation(a, {QStringLiteral("autop"), QStringLiteral("Auto")});
        QCOMPARE(codes.translations(a).size(), std::size_t(2));
        // Renaming HOME to the existing AUTOP would create a second copy and throws.
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 codes.updateTranslation(a, {QStringLiteral("HOME"), QStringLiteral("Home")},
                                                         {QStringLiteral("AUTOP"), QStringLiteral("Auto")}));
        // Copies HOME and AUTOP to carrier b; pasting again finds both present and copies none, so
        // b ends with BOAT plus two.
        QCOMPARE(codes.pasteTranslations(a, b), 2);
        QCOMPARE(codes.pasteTranslations(a, b), 0);
        QCOMPARE(codes.translations(b).size(), std::size_t(3));
        // A translation is removed by its code and carrier code; only HOME remains.
        codes.removeTranslation(a, {QStringLiteral("AUTOP"), QStringLiteral("Auto")});
        QCOMPARE(codes.translations(a).size(), std::size_t(1));
        QCOMPARE(codes.translations(a).at(0).carrierCode, QStringLiteral("Home"));
    }

    void lineOfBusinessCodes()
    {
        test::TestDatabase db;
        Connection &c = db.connection();
        // Only the two non-blank LOBCD codes count as lines; the blank value and the OTHER
        // reference are left out.
        c.execute(QStringLiteral("insert into al3data\\ddt (al3referenceid, al3codevalue, kav_code) values "
                                 "('LOBCD', 'AUTOP', ''), ('LOBCD', 'HOME', 'HO'), ('LOBCD', '', ''), "
                                 "('OTHER', 'AUTOP', '')"));
        // Policy 1 is typed and lined AUTOP; policy 2 is typed PA on line AUTOP; policy 3 is typed
        // AUTOP on line HOME.
        c.execute(QStringLiteral("insert into cpolicy (id, \"type\", al3line) values (1, 'AUTOP', 'AUTOP'), "
                                 "(2, 'PA', 'AUTOP'), (3, 'AUTOP', 'HOME')"));
        LineOfBusinessCodes lob(c);
        QCOMPARE(lob.lines().size(), std::size_t(2));
        const auto type = [&](int id) {
            return c.scalar(QStringLiteral("select \"type\" from cpolicy where id = %1").arg(id)).toString();
        };
        // Apply retypes only policies still typed by the AL3 code.
        QCOMPARE(lob.apply(QStringLiteral("AUTOP"), QStringLiteral(" AU ")), LineOfBusinessCodes::Outcome::Saved);
        QCOMPARE(lob.lines().at(0).kavCode, QStringLiteral("AU"));
        QCOMPARE(type(1), QStringLiteral("AU"));
        QCOMPARE(type(2), QStringLiteral("PA"));
        QCOMPARE(type(3), QStringLiteral("AU"));
        // Clean retypes the line's policies, whatever their type.
        QCOMPARE(lob.clean(QStringLiteral("AUTOP")), 2);
        QCOMPARE(type(2), QStringLiteral("AU"));
        QCOMPARE(type(3), QStringLiteral("AU"));
        // A blank code is stored and retypes nothing; Clean then does nothing.
        QCOMPARE(lob.apply(QStringLiteral("AUTOP"), QString()), LineOfBusinessCodes::Outcome::Saved);
        // With the stored code now blank, clean changes nothing and earlier types remain.
        QCOMPARE(lob.clean(QStringLiteral("AUTOP")), 0);
        QCOMPARE(type(1), QStringLiteral("AU"));
        // An AL3 code with no row in the table is reported as Missing.
        QCOMPARE(lob.apply(QStringLiteral("NOPE"), QStringLiteral("X")), LineOfBusinessCodes::Outcome::Missing);
    }
};

QTEST_GUILESS_MAIN(TestSettingsStores)
#include "tst_db_settingsstores.moc"
