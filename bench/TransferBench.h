#pragma once

#include <QStringList>

// al3bench transfer [--data <postgresql://host:port/db>] [--small N] [--large M] [--rounds R]
// The whole transfer run without windows (claims, the day's archive, the
// import, deleting, summary rows, the automatic pass) over N small sample
// downloads (200) and over M (2,000), the first N being among the M; prints
// the time per file of each and their ratio, then the large run against
// importing the same files as "al3admin import" does (no archive, no delete,
// no pass). The best of R rounds (1) counts.
int runTransferBench(const QStringList &args);
