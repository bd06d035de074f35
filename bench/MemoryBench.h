#pragma once

#include <QStringList>

// al3bench memory [--data <postgresql://host:port/db>] [--small-mb N] [--large-mb M] [--bomb-mb B]
// Peak memory of importing one download of about N MB (20) and one of M MB
// (200), and of a run-length bomb of B MB (60), each in a process of its own
// (al3bench memory-probe) into a fresh database, read from that process's
// VmHWM; prints the peaks, the large/small ratio (goal <= 2) and what the
// bomb ended with (goal: a format error, under 200 MB).
int runMemoryBench(const QStringList &args);
// The child: imports one file as the transfer run does (claim, then the
// import with its record) and prints its outcome and its own peak memory.
int runMemoryProbe(const QStringList &args);
