#pragma once

#include "samples/SampleDownloadWriter.h"
#include "store/Connection.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

// An empty database with every table for one measurement: a temporary SQLite
// folder, or, given a server URI, a scratch PostgreSQL database of the given
// name that is dropped again afterwards.
class BenchDatabase {
public:
    BenchDatabase(const QString &serverUri, const QString &databaseName);
    ~BenchDatabase();
    BenchDatabase(const BenchDatabase &) = delete;
    BenchDatabase &operator=(const BenchDatabase &) = delete;

    const QString &path() const { return path_; }
    al3::Engine engine() const { return serverUri_.isEmpty() ? al3::Engine::Sqlite : al3::Engine::Postgres; }
    std::unique_ptr<al3::Connection> open() const { return al3::Connection::open(path_, engine()); }

private:
    QString serverUri_;
    QString name_;
    QTemporaryDir folder_;
    QString path_;
};

// The sample writer's carriers as naiccodes rows, with their policy masks.
void addSampleCarriers(al3::Connection &connection, const QList<al3::SampleCarrier> &carriers);
