/*
 * Reads and writes the carriers' display settings in naiccodes and their code translations in
 * al3codedefs. apply and setUmbrella first claim the carrier row with CarrierClaim, which takes
 * the record lock under the name naiccodes and releases it when it leaves scope. A row held
 * elsewhere gives Locked at once, with no wait. apply then saves the row, renames the carrier's
 * policies in slices and commits through commitReporting. On the local engine, commitReporting
 * moves the page flush and the log checkpoint onto worker threads while the progress sink is poked
 * every 50 ms. The translation methods run a single statement each and take no lock.
 */
#include "store/CompanyCodes.h"

#include "base/ProgressSink.h"
#include "store/Connection.h"
#include "store/DatabaseError.h"
#include "store/PreparedStatement.h"
#include "store/RecordLocks.h"
#include "store/SqlLiterals.h"

#include <sqlite3.h>

#include <QList>
#include <chrono>
#include <future>

namespace al3 {

namespace {

// Table name under which a carrier's naic code is claimed in RecordLocks.
const QString LockTable = QStringLiteral("naiccodes");
// Most policies one rename statement changes; a pass that changes fewer ends the loop in apply.
constexpr int PoliciesPerStatement = 2000;

// Holds a carrier row's record lock for one write.
class CarrierClaim {
public:
    // The key is trimmed, so " 12345" and "12345" claim the same lock; any result other than
    // Acquired counts as not held.
    CarrierClaim(Connection &connection, const QString &naicCode) : connection_(connection), key_(naicCode.trimmed())
    {
        held_ = connection_.locks().tryLock(LockTable, key_) == LockResult::Acquired;
    }
    // Only a lock this object took is released, so a failed claim never unlocks a lock held by
    // another workstation.
    ~CarrierClaim()
    {
        if (held_)
            connection_.locks().unlock(LockTable, key_);
    }
    // Copying is deleted because a copy would unlock the same key a second time.
    CarrierClaim(const CarrierClaim &) = delete;
    CarrierClaim &operator=(const CarrierClaim &) = delete;
    bool held() const { return held_; }

private:
    Connection &connection_;
    QString key_;
    bool held_ = false;
};

// Runs `work` on a thread of its own while the window is told to keep painting.
void whileReporting(ProgressSink &progress, std::function<void()> work)
{
    // std::launch::async starts a thread of its own; the calling thread only polls.
    auto done = std::async(std::launch::async, std::move(work));
    // Every 50 ms the position is set to its own value, which gives the sink a call on the
    // window's thread while the work runs.
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        progress.setPosition(progress.position());
    // get() rethrows on the calling thread any exception the work threw.
    done.get();
}

// Commits a carrier's save. On the local engine the end of a large re-format
// would write the cache's changed pages to the write-ahead log and then copy
// the whole log back into the database files, each as long a pause as the
// carrier is large. Both are done while the window keeps painting: the pages
// are written before the commit (the engine serialises calls on a
// connection, and this thread makes none meanwhile), and the log is copied by
// a connection of its own; should that not get through, the next automatic
// checkpoint does it.
void commitReporting(Connection &connection, Transaction &transaction, ProgressSink *progress)
{
    // With no SQLite handle (the server engine) or no sink, there is no window to keep painting,
    // so the commit runs directly.
    sqlite3 *handle = connection.sqliteHandle();
    if (!handle || !progress) {
        transaction.commit();
        return;
    }
    whileReporting(*progress, [handle] { sqlite3_db_cacheflush(handle); });
    // Automatic checkpoints are turned off around the commit so the commit does not copy the log
    // back on this thread; the old value is put back whether the commit succeeds or throws.
    const QVariant autoCheckpoint = connection.scalar(QStringLiteral("pragma wal_autocheckpoint"));
    connection.execute(QStringLiteral("pragma wal_autocheckpoint=0"));
    try {
        transaction.commit();
    } catch (...) {
        // The unfinished Transaction is rolled back later by its destructor in the caller.
        connection.execute(QStringLiteral("pragma wal_autocheckpoint=") + QString::number(autoCheckpoint.toInt()));
        throw;
    }
    connection.execute(QStringLiteral("pragma wal_autocheckpoint=") + QString::number(autoCheckpoint.toInt()));
    QList<QByteArray> files;
    // Each attached database file has its own log; a schema without a file name is skipped.
    for (const char *schema : {"main", "al3data"}) {
        const char *file = sqlite3_db_filename(handle, schema);
        if (file && *file)
            files << QByteArray(file);
    }
    whileReporting(*progress, [files] {
        for (const QByteArray &file : files) {
            sqlite3 *db = nullptr;
            // The new connection is opened and used only on the worker thread, so the main
            // connection receives no calls while the checkpoint runs.
            if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
                // A new connection finds the write-ahead log on its first read.
                sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
                // A passive checkpoint copies what it can without waiting on other connections;
                // whatever it leaves is copied by a later checkpoint.
                sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            }
            // Closed even when the open failed, because sqlite3_open_v2 can still return a handle
            // that must be closed; closing a null handle does nothing.
            sqlite3_close(db);
        }
    });
}

} // namespace

// Text columns are trimmed, and a null umbrella_id becomes -1; ordering by name uses the naic code
// to order carriers that share a name.
std::vector<CompanyCodes::Carrier> CompanyCodes::carriers(Order order) const
{
    PreparedStatement s(connection_,
                        QStringLiteral("select naic_code, al3_company_name, kav_company_name, policy_mask, "
                                       "base_policy_mask, remove_last, umbrella_id from naiccodes "
                                       "order by ") +
                            (order == Order::CarrierName ? QStringLiteral("al3_company_name, naic_code")
                                                         : QStringLiteral("naic_code")));
    s.run();
    std::vector<Carrier> list;
    while (s.next())
        list.push_back({s.value(0).toString().trimmed(), s.value(1).toString().trimmed(),
                        s.value(2).toString().trimmed(), s.value(3).toString().trimmed(),
                        s.value(4).toString().trimmed(), s.value(5).toInt(),
                        s.value(6).isNull() ? -1 : s.value(6).toInt()});
    return list;
}

CompanyCodes::Outcome CompanyCodes::apply(const QString &naicCode, const DisplaySettings &settings,
                                          const std::function<void()> &alsoDo, ProgressSink *progress)
{
    // The record lock is taken before the transaction: on the local engine it
    // is a row that others only see once committed.
    CarrierClaim claim(connection_, naicCode);
    // Returned before any transaction is opened, so nothing is written.
    if (!claim.held())
        return Outcome::Locked;
    Transaction transaction(connection_);
    const QString name = settings.kavName.trimmed();
    PreparedStatement save(connection_, QStringLiteral("update naiccodes set kav_company_name = ?, policy_mask = ?, "
                                                       "base_policy_mask = ?, remove_last = ? where naic_code = ?"));
    save.run({name, settings.policyMask, settings.basePolicyMask, settings.removeLast, naicCode});
    // An early return leaves the Transaction uncommitted, so its destructor rolls the update back.
    if (save.rowsAffected() == 0)
        return Outcome::Missing;
    // A blank name leaves every policy's company as it is.
    if (!name.isEmpty()) {
        // Policies that have the name already are left alone.
        PreparedStatement company(
            connection_, QStringLiteral("update cpolicy set company = ? where id in (select id from cpolicy where "
                                        "naic = ? and (company is null or company <> ?) limit %1)")
                             .arg(PoliciesPerStatement));
        if (progress)
            progress->setLabel(QStringLiteral("renaming policies..."));
        // Renamed policies no longer match company <> name, so the same statement finds the next
        // slice each pass. Example: 4,500 policies give passes of 2,000, 2,000 and 500, and the
        // last pass ends the loop. An exact multiple such as 4,000 ends on one extra pass that
        // changes 0.
        do {
            company.run({name, naicCode, name});
            if (progress)
                progress->setPosition(progress->position());
        } while (company.rowsAffected() == PoliciesPerStatement);
        if (progress)
            progress->setLabel(QString());
    }
    // Runs inside the same transaction, so if it throws the destructor rolls back both the
    // settings and the renames.
    if (alsoDo)
        alsoDo();
    commitReporting(connection_, transaction, progress);
    return Outcome::Saved;
}

CompanyCodes::Outcome CompanyCodes::setUmbrella(const QString &naicCode, int umbrellaId)
{
    // Same claim as apply, but this is a single statement with no explicit transaction.
    CarrierClaim claim(connection_, naicCode);
    if (!claim.held())
        return Outcome::Locked;
    PreparedStatement s(connection_, QStringLiteral("update naiccodes set umbrella_id = ? where naic_code = ?"));
    s.run({umbrellaId, naicCode});
    return s.rowsAffected() == 0 ? Outcome::Missing : Outcome::Saved;
}

std::vector<CompanyCodes::CodeTranslation> CompanyCodes::translations(const QString &naicCode) const
{
    PreparedStatement s(connection_, QStringLiteral("select al3_code, carrier_code from al3data\\al3codedefs where "
                                                    "naic_code = ? order by al3_code, carrier_code"));
    s.run({naicCode});
    std::vector<CodeTranslation> list;
    while (s.next())
        list.push_back({s.value(0).toString().trimmed(), s.value(1).toString().trimmed()});
    return list;
}

void CompanyCodes::addTranslation(const QString &naicCode, const CodeTranslation &code)
{
    // A translation is stored once: adding it again changes nothing.
    PreparedStatement s(connection_,
                        QStringLiteral("insert into al3data\\al3codedefs (naic_code, al3_code, carrier_code) select ?, "
                                       "?, ? where not exists (select 1 from al3data\\al3codedefs where naic_code = ? "
                                       "and al3_code = ? and carrier_code = ?)"));
    // The upper-cased code is used both to insert and in the existence test, so adding "ab" when
    // "AB" is stored changes nothing.
    const QString al3Code = code.al3Code.toUpper();
    s.run({naicCode, al3Code, code.carrierCode, naicCode, al3Code, code.carrierCode});
}

void CompanyCodes::updateTranslation(const QString &naicCode, const CodeTranslation &was, const CodeTranslation &now)
{
    const QString statement = QStringLiteral("update al3data\\al3codedefs set al3_code = ?, carrier_code = ? where "
                                             "naic_code = ? and al3_code = ? and carrier_code = ?");
    const QString al3Code = now.al3Code.toUpper();
    // The duplicate test runs only when the row would actually change, so saving a translation
    // unchanged does not clash with itself.
    if ((al3Code != was.al3Code || now.carrierCode != was.carrierCode) &&
        connection_
                .scalar(QStringLiteral("select count(*) from al3data\\al3codedefs where naic_code = ") +
                        quoteSql(naicCode) + QStringLiteral(" and al3_code = ") + quoteSql(al3Code) +
                        QStringLiteral(" and carrier_code = ") + quoteSql(now.carrierCode))
                .toInt() > 0)
        throw DatabaseError(QStringLiteral("The carrier has this code translation already."), statement);
    PreparedStatement s(connection_, statement);
    // The where clause matches the old values exactly, so a row another user changed or removed
    // meanwhile affects no rows and raises the second error.
    s.run({al3Code, now.carrierCode, naicCode, was.al3Code, was.carrierCode});
    if (s.rowsAffected() == 0)
        throw DatabaseError(QStringLiteral("This code has been changed or deleted by another user."), statement);
}

void CompanyCodes::removeTranslation(const QString &naicCode, const CodeTranslation &code)
{
    PreparedStatement s(connection_, QStringLiteral("delete from al3data\\al3codedefs where naic_code = ? and "
                                                    "al3_code = ? and carrier_code = ?"));
    // Removing a translation that is already gone raises no error, because rowsAffected is not
    // checked.
    s.run({naicCode, code.al3Code, code.carrierCode});
}

int CompanyCodes::pasteTranslations(const QString &from, const QString &to)
{
    // One statement copies every row of from that to lacks; pasting twice adds nothing the second
    // time, and pasting a carrier onto itself adds 0.
    PreparedStatement s(
        connection_, QStringLiteral("insert into al3data\\al3codedefs (naic_code, al3_code, carrier_code) select "
                                    "?, c.al3_code, c.carrier_code from al3data\\al3codedefs c where c.naic_code = ? "
                                    "and not exists (select 1 from al3data\\al3codedefs k where k.naic_code = ? and "
                                    "k.al3_code = c.al3_code and k.carrier_code = c.carrier_code)"));
    s.run({to, from, to});
    return s.rowsAffected();
}

} // namespace al3
