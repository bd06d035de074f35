#pragma once

#include "store/DatabaseError.h"
#include "store/ImportBatch.h"

#include <memory>

namespace al3 {

class Connection;
class ImportRowStore;
class SqliteImportStore;
class Transaction;

// Stores batches of imported rows. Each batch is one database transaction
// taken under the record lock of the al3settings row, the lock every counter
// of that row is drawn under: the batch reads transaction_id and group_id
// once, numbers its rows in file order as drawing them one by one would, and
// writes the two final values back before it commits. Batches of several
// workstations therefore never overlap, and each sees the rows of the others.
//
// The current flags of the policies a batch marked are chosen again among the
// stored rows and the batch's own, with the rule of markCurrentTransaction:
// per policy number, the newest transaction of the company code it was last
// marked under is current and every other transaction with that number is not.
class ImportWriter {
public:
    explicit ImportWriter(Connection &connection);
    ~ImportWriter();
    ImportWriter(const ImportWriter &) = delete;
    ImportWriter &operator=(const ImportWriter &) = delete;

    // Numbers, stores and commits the batch (fills in its numbers and current
    // flags). With keep false everything is rolled back instead: a trial.
    // Throws DatabaseError; nothing of the batch stays then.
    void write(ImportBatch &batch, bool keep = true);

    // The SQLite statements of the writer; null on PostgreSQL.
    SqliteImportStore *sqliteStore() const { return sqlite_; }

    // How long write waits for another workstation's lock on the counters.
    static constexpr int LockWaitMilliseconds = 30000;
    // Thrown by write when that wait runs out.
    class LockTimeout : public DatabaseError {
    public:
        using DatabaseError::DatabaseError;
    };

private:
    void lockCounters();
    // SQLite: begins the batch's transaction holding the counters. lockRowTaken
    // tells whether a lock row was written, to be removed before the commit.
    std::unique_ptr<Transaction> beginLocked(bool &lockRowTaken);
    bool readCounters(int &transactionId, int &groupId);
    void resolveCurrent(ImportBatch &batch);
    void reconcileFormats(ImportBatch &batch);

    Connection &connection_;
    std::unique_ptr<ImportRowStore> store_;
    SqliteImportStore *sqlite_ = nullptr; // store_ on SQLite, for its own statements
};

} // namespace al3
