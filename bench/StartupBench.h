#pragma once

#include <QStringList>

// al3bench startup [--data <postgresql://host:port/db>] [--clients N] [--policies M] [--rounds R]
// Times the data module's create (Data.INI, the connection, the shared tables)
// and measures the peak memory of a process doing it, against an empty host
// database and one with N clients (default 150,000) and M policies (default
// 200,000). Each start-up runs in a fresh process, R rounds per size (default
// 15, the sizes taking turns); the median time and the lowest peak of each size
// count, and the last two lines give the ratios loaded/empty.
int runStartupBench(const QStringList &args);

// The child process of the bench: starts the data module of the program folder
// once and prints "<microseconds> <peak kB>".
int runStartupProbe(const QStringList &args);
