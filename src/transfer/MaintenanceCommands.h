#pragma once

#include <QList>
#include <QString>

// The bulk repairs of the Tools menu: creating clients and policies for a
// backlog of never-assigned transactions, unassigning everything, and removing
// transactions stored more than once. Each runs under the maintenance lock
// (one at a time across workstations) and reports on the progress sink it is
// given; database errors end it as DatabaseError with what was committed kept.
namespace al3 {

class Connection;
class ProgressSink;
class Prompt;

// A client group Initial Import could not handle.
struct SkippedClientGroup {
    QString companyInsuredId;
    QString messageAddress;
    QString reason;
};

struct InitialImportOutcome {
    int groups = 0; // client groups found
    int clientsCreated = 0;
    int clientsReused = 0;
    int policiesCreated = 0;
    int emptyGroups = 0; // no current transaction of a known carrier left to import
    QList<SkippedClientGroup> skipped;
};

// Creates a client per never-assigned insured (per company_insured_id and
// sender), or reuses the existing client an earlier transaction of that
// insured was assigned to, and a policy per current unassigned transaction.
// Each client group is one database transaction, so a run that stops leaves
// no client without its policies and a re-run creates no second client.
// counterWaitMs bounds the wait for the client number counter; a group that
// cannot get a number is skipped and reported.
InitialImportOutcome initialImport(Connection &connection, Prompt &prompt, ProgressSink &progress, int userId,
                                   int counterWaitMs = 30000);

// Marks every stored transaction as not assigned; returns how many rows changed.
int unassignAll(Connection &connection);

struct DupesOutcome {
    int sets = 0;    // duplicate sets found
    int deleted = 0; // transactions deleted
};

// Deletes all but one transaction of each set with the same (non-blank)
// policy number, effective date and transaction type. The one kept is the
// current transaction of the set, else an assigned one, else the lowest id.
DupesOutcome removeHistoryDupes(Connection &connection, ProgressSink &progress);

} // namespace al3
