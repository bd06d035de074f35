#pragma once

#include <QStringList>

// The commands of al3admin. Each takes its own arguments (without the command
// word), prints what it did and returns the process exit status.
int RunInitDb(const QStringList &args);
int RunLoadDictionary(const QStringList &args);
int RunSampleDownloads(const QStringList &args);
int RunImport(const QStringList &args);
int RunAssignAuto(const QStringList &args);
