#pragma once

#include <QStringList>

// al3bench import [--data <postgresql://host:port/db>] [--transactions N] [--per-file M] [--rounds R]
// Writes sample downloads of N transactions (10,000 by default, at most M = 50 a file), inserts
// their transaction and group rows at the engine's raw speed, imports the
// files with importDownloadFile, and prints groups per second for both; the
// last line gives the import/raw ratio. The best of R rounds (3) counts.
int runImportBench(const QStringList &args);
