#pragma once

#include <QStringList>

// al3bench suggest [--data <URI>] [--known N] [--new M] [--rounds R]
//   Client suggestions on a generated agency of 10,000 and of 100,000 clients
//   (LookalikeAgency: N waiting transactions, default 1,000, of known clients
//   written with typos, other word order, abbreviations and changed addresses,
//   and M, default 200, of insureds the agency has never seen). For each size:
//   how often the right client is first and among the three, how often a new
//   insured gets no confident suggestion, and the time to suggest for a page
//   of 50 rows (the best of R passes, default 3). Ends with the time ratio
//   100k/10k.
int runSuggestBench(const QStringList &args);
