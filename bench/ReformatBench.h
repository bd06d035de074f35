#pragma once

#include <QStringList>

// al3bench reformat [--data <postgresql://host:port/db>] [--small N] [--large M] [--rounds R]
// Times Apply and Format on a carrier with N stored transactions (default
// 20,000) and on one with M (default 200,000) in the same database, a third
// of them current with a policy assigned from each; R rounds (default 2), the
// best of each size counting. Prints the per-transaction time ratio M/N and
// the longest gap between two progress reports, which is how long a window
// would go without painting.
int runReformatBench(const QStringList &args);
