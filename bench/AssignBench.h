#pragma once

#include <QStringList>

// al3bench assign [--data <postgresql://host:port/db>] [--candidates N] [--rounds R]
// Times the automatic assignment pass over N candidates (default 1,000)
// against 20,000 and 80,000 KAV policies, R rounds each (default 5, the sizes
// taking turns); the best round of each size counts, and the last line gives
// the per-candidate time ratio 80k/20k.
int runAssignBench(const QStringList &args);
