#pragma once

#include <QStringList>

// The assignment step's lists at two sizes each, in one run; the best of R
// rounds (default 5) counts and the last line gives the ratio large/small.
//
// al3bench assign-window [--data <URI>] [--rounds R]
//   20,000 and 200,000 waiting transactions: the first page shown (the first
//   candidates' ids read and a page's rows read by id), the rest of the ids
//   read in parts, and a page change.
// al3bench clients [--data <URI>] [--rounds R]
//   10,000 and 100,000 clients: the picker's list opened on a client, and a
//   type-ahead keystroke to the row it finds.
// al3bench full-view [--data <URI>] [--rounds R]
//   a transaction of 200 and one of 2,000 groups rendered.
int runAssignWindowBench(const QStringList &args);
int runClientsBench(const QStringList &args);
int runFullViewBench(const QStringList &args);
