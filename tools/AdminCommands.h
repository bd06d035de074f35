#pragma once

#include "store/SqlDialect.h"

#include <QStringList>

// The commands of al3admin. Each takes its own arguments (without the command
// word), prints what it did and returns the process exit status.
int RunInitDb(const QStringList &args);
int RunLoadDictionary(const QStringList &args);
int RunSampleDownloads(const QStringList &args);
int RunImport(const QStringList &args);
int RunAssignAuto(const QStringList &args);
int RunAddPath(const QStringList &args);

// A postgresql:// address names a PostgreSQL database; anything else is a SQLite data folder.
inline al3::Engine EngineOfDataPath(const QString &dataPath)
{
    return dataPath.startsWith(QLatin1String("postgresql://")) || dataPath.startsWith(QLatin1String("postgres://"))
               ? al3::Engine::Postgres
               : al3::Engine::Sqlite;
}
