/*
 * Takes one record lock, a fixed key in al3maintenance, on construction and releases it on
 * destruction, so every command holding one contends for that single key.
 */
#include "transfer/MaintenanceLock.h"

#include "store/Connection.h"
#include "store/DatabaseError.h"
#include "store/RecordLocks.h"
#include "transfer/RepairError.h"

namespace al3 {

namespace {
const QString LockTable = QStringLiteral("al3maintenance");
const QString LockKey = QStringLiteral("1");
} // namespace

MaintenanceLock::MaintenanceLock(Connection &connection) : connection_(connection)
{
    if (connection_.locks().tryLock(LockTable, LockKey) == LockResult::HeldByOther)
        throw RepairError(QStringLiteral("Another workstation is running a repair or maintenance command. "
                                         "Nothing was changed; try again when it has finished."));
}

MaintenanceLock::~MaintenanceLock()
{
    try {
        // Unlock errors are swallowed so the destructor never throws.
        connection_.locks().unlock(LockTable, LockKey);
    } catch (const DatabaseError &) {
        // The lock goes with the connection at the latest.
    }
}

} // namespace al3
