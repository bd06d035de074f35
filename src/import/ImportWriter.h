#pragma once

#include "store/DatabaseError.h"
#include "store/ImportBatch.h"

#include <memory>

namespace al3 {

class Connection;
class CounterReservation;
class ImportRowStore;

// Stores batches of imported rows. Each batch is one database transaction
// that begins by reserving its transaction and group numbers from the
// counters of the al3settings row (CounterReservation), and numbers its rows
// in file order as drawing them one by one would. The reservation keeps every
// other drawer waiting until the batch ends, so batches of several
// workstations never overlap, and each sees the rows of the others.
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
    // Inside the caller's open transaction the batch becomes part of it, and
    // the caller commits or rolls it back (keep is then of no use).
    // Throws DatabaseError; nothing of the batch stays then.
    void write(ImportBatch &batch, bool keep = true);

    // The row statements of the writer, for the engine of its connection.
    ImportRowStore &rowStore() const { return *store_; }

    // How long write waits for another workstation's lock on the counters.
    static constexpr int LockWaitMilliseconds = 30000;
    // Thrown by write when that wait runs out.
    class LockTimeout : public DatabaseError {
    public:
        using DatabaseError::DatabaseError;
    };

private:
    void resolveCurrent(ImportBatch &batch);
    void reconcileFormats(ImportBatch &batch);

    std::unique_ptr<ImportRowStore> store_;
    std::unique_ptr<CounterReservation> counters_;
};

} // namespace al3
