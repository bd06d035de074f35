#pragma once

#include "store/SqlDialect.h"

#include <QStringList>

// The commands of al3admin. Each takes its own arguments (without the command
// word), prints what it did and returns the process exit status.
int runInitDb(const QStringList &args);
int runLoadDictionary(const QStringList &args);
int runSampleDownloads(const QStringList &args);
int runImport(const QStringList &args);
int runAssignAuto(const QStringList &args);
int runAddPath(const QStringList &args);
int runTransfer(const QStringList &args);

// A postgresql:// address names a PostgreSQL database; anything else is a SQLite data folder.
inline al3::Engine engineOfDataPath(const QString &dataPath)
{
    return dataPath.startsWith(QLatin1String("postgresql://")) || dataPath.startsWith(QLatin1String("postgres://"))
               ? al3::Engine::Postgres
               : al3::Engine::Sqlite;
}
