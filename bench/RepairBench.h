#pragma once

#include <QStringList>

// al3bench dupes [--data <URI>] [--small N] [--large M]
//   Remove History Dupes over N and M stored transactions (default 100,000 and
//   1,000,000), a tenth of them in duplicate sets of two; ends with the time
//   per duplicate set ratio large/small.
int runDupesBench(const QStringList &args);

// al3bench restore [--data <URI>] [--small N] [--large M]
//   Restore from File of every policy of an old policy file against N and M
//   live policies (default 20,000 and 200,000); ends with the time per old
//   row ratio and the peak memory ratio large/small.
int runRestoreBench(const QStringList &args);

// al3bench initial-import [--data <URI>] [--small N] [--large M]
//   Initial Import of N and M never-assigned client groups (default 10,000
//   and 100,000), one transaction each; ends with the time per group ratio.
int runInitialImportBench(const QStringList &args);
