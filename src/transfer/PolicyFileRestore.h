#pragma once

#include <QString>

namespace al3 {

class Connection;
class ProgressSink;

// Which fields of the old policy rows replace the live ones.
struct RestoreFields {
    bool lineOfBusiness = false; // type
    bool premium = false;
    bool quotedPremium = false;
    bool period = false; // periodstart and periodend
    bool active = false;
    bool terminationDate = false;
    bool terminationReason = false;
    bool any() const
    {
        return lineOfBusiness || premium || quotedPremium || period || active || terminationDate || terminationReason;
    }
};

// What a restore did.
struct RestoreOutcome {
    int read = 0;           // old rows with an AL3ID, walked
    int restored = 0;       // live policies written
    int skippedBlankId = 0; // rows whose AL3ID is blank
    int skippedMissing = 0; // no live policy with that id
    int stoppedAt = -1;     // the policy id the restore stopped at (locked elsewhere); -1 when it ran through
    QString stopReason;
};

// Copies chosen fields from an old copy of the policy table back into cpolicy
// by id. The old copy is an SQLite file holding one table named after the file
// (without its extension) in the cpolicy layout; it is opened read-only,
// whatever engine the agency's database uses. A file that is not such a table
// is refused (RepairError) before anything is written. Rows are written in
// short transactions; a policy another user has locked ends the restore there
// with the rows before it written.
RestoreOutcome restorePoliciesFromFile(Connection &connection, const QString &oldFile, const RestoreFields &fields,
                                       ProgressSink &progress);

// The table an old policy file is expected to hold: its name without the extension.
QString oldPolicyTableName(const QString &oldFile);

} // namespace al3
