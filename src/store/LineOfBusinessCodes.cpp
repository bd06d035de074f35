/*
 * Lists and edits the host translations (kav_code) of the LOBCD code list in ddt and carries them
 * into the "type" column of cpolicy. apply takes a record lock keyed by the code, then saves the
 * translation and retypes policies in one transaction. clean applies a stored translation again,
 * matching policies by their al3line.
 */
#include "store/LineOfBusinessCodes.h"

#include "store/Connection.h"
#include "store/PreparedStatement.h"
#include "store/RecordLocks.h"

namespace al3 {

namespace {

const QString LockTable = QStringLiteral("ddt");

QString lockKey(const QString &code)
{
    // Example: code " AU " gives the key "LOBCD|AU"; apply builds the key twice, for the lock and
    // for the unlock, and both must match.
    return QStringLiteral("LOBCD|") + code.trimmed();
}

} // namespace

std::vector<LineOfBusinessCodes::Line> LineOfBusinessCodes::lines() const
{
    PreparedStatement s(connection_, QStringLiteral("select al3codevalue, kav_code from al3data\\ddt where "
                                                    "al3referenceid = 'LOBCD' and al3codevalue <> '' "
                                                    "order by al3codevalue"));
    s.run();
    std::vector<Line> list;
    while (s.next())
        list.push_back({s.value(0).toString().trimmed(), s.value(1).toString().trimmed()});
    return list;
}

LineOfBusinessCodes::Outcome LineOfBusinessCodes::apply(const QString &code, const QString &kavCode)
{
    // The lock is taken on table "ddt" under this key; any result other than Acquired returns
    // Locked without touching the database.
    if (connection_.locks().tryLock(LockTable, lockKey(code)) != LockResult::Acquired)
        return Outcome::Locked;
    // Declared before the transaction, so it is destroyed after it: the lock is released on every
    // return and on a thrown DatabaseError, only once the transaction object is gone.
    struct Unlock {
        Connection &c;
        QString key;
        ~Unlock() { c.locks().unlock(LockTable, key); }
    } unlock{connection_, lockKey(code)};
    const QString stored = kavCode.trimmed();
    Transaction transaction(connection_);
    PreparedStatement save(connection_, QStringLiteral("update al3data\\ddt set kav_code = ? where "
                                                       "al3referenceid = 'LOBCD' and al3codevalue = ?"));
    save.run({stored, code});
    // This returns before commit, so the update is not committed.
    if (save.rowsAffected() == 0)
        return Outcome::Missing;
    // A blank translation is saved but retypes nothing, so policies keep their current type.
    if (!stored.isEmpty()) {
        // Policies whose type still holds the raw code take the translation; for example, type
        // "AU" becomes "PA" when the kav_code is "PA".
        PreparedStatement retype(connection_, QStringLiteral("update cpolicy set \"type\" = ? where \"type\" = ?"));
        retype.run({stored, code});
    }
    transaction.commit();
    return Outcome::Saved;
}

int LineOfBusinessCodes::clean(const QString &code)
{
    PreparedStatement read(connection_, QStringLiteral("select kav_code from al3data\\ddt where "
                                                       "al3referenceid = 'LOBCD' and al3codevalue = ?"));
    read.run({code});
    const QString stored = read.next() ? read.value(0).toString().trimmed() : QString();
    // The read is ended before the update runs on the same connection.
    read.finish();
    if (stored.isEmpty())
        return 0;
    // This matches on al3line rather than type, so policies whose type was changed to another
    // value are set again. It runs without a lock or transaction of its own and returns the number
    // of policies updated.
    PreparedStatement retype(connection_, QStringLiteral("update cpolicy set \"type\" = ? where al3line = ?"));
    retype.run({stored, code});
    return retype.rowsAffected();
}

} // namespace al3
