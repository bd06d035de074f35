#pragma once

#include <QDateTime>
#include <QString>

namespace al3 {

class Connection;
class ProgressSink;
class Prompt;

// What the transfer run gives every file it imports.
struct ImportOptions {
    int sessionId = 0;
    int pathId = -1; // -1: a file added by hand
    int importBy = 0;
    // The import date; when invalid, the server's current date and time is
    // read once just before the file is imported.
    QDateTime importDate;
};

struct ImportResult {
    int transactions = 0; // "2TRG" records stored
    int groups = 0;       // data groups stored
    // Records other than "1MHG" met before the file's first "2TRG": there is
    // no transaction to attach them to, so they are passed over.
    int skippedRecords = 0;
};

// Imports one download file: normalises it in place (decompressDownloadFile),
// then stores a transaction row for every "2TRG" record and a group row for
// every data group, copies the insured, policy and termination values into
// the transaction rows, normalises the policy numbers and marks each policy's
// current transaction. Rows are written in batches, each one database
// transaction.
//
// Progress: the label "decompressing..." then "importing...", one step per
// record. Errors end the import at the failing record, and everything stored
// before that record stays stored:
//   DownloadFormatError  a record that cannot be read (a group length, run
//                        count or header number that is not a number, a
//                        transaction header without a valid date);
//   ImportError          a database error, naming the record it happened at;
//   DownloadFileError    the file cannot be read or rewritten.
// All three are DownloadFileError and name the file. The connection must not
// be inside a transaction of its own: every batch is one.
ImportResult importDownloadFile(Connection &connection, const QString &path, const ImportOptions &options,
                                ProgressSink &progress, Prompt &prompt);

} // namespace al3
