#pragma once

#include <QStringList>

// al3bench report [--data <postgresql://host:port/db>] [--small N] [--large M] [--rounds R]
// Fills two databases with N (default 100,000) and M (default 1,000,000)
// transactions and prints, for each size, the time to the first page of the
// report (rows fetched and the page painted) with nothing ticked, with an
// import date range and with a policy number part, and the peak memory added
// while the whole report is written as a PDF (by a process of its own, as
// "al3bench report-pdf-probe <data path> sqlite|postgres" prints it in kB);
// then the large/small ratios.
int runReportBench(const QStringList &args);
int runReportPdfProbe(const QStringList &args);
