#pragma once

#include "store/Connection.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace al3::test {

// The engine a database test runs on: AL3_TEST_ENGINE=postgres selects
// PostgreSQL at AL3_TEST_PG_URI (an administrative URI such as
// postgresql://postgres@127.0.0.1:5433/postgres); anything else SQLite.
Engine testEngine();
// True when the test must be skipped: PostgreSQL asked for but no server given.
bool skipEngine(QString *why);

// A fresh, empty database with every table, made for one test and dropped
// afterwards. On SQLite it is a temporary data folder; on PostgreSQL a new
// database on the test server.
class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    Engine engine() const { return engine_; }
    // The folder (SQLite) or URI (PostgreSQL) to open it again, e.g. from a second process.
    const QString &dataPath() const { return dataPath_; }
    // This test's own connection to it.
    Connection &connection() { return *connection_; }
    // Another, independent connection (a second workstation).
    std::unique_ptr<Connection> openAnother() const;

private:
    Engine engine_;
    QTemporaryDir folder_;
    QString dataPath_;
    QString pgDatabase_;
    std::unique_ptr<Connection> connection_;
};

} // namespace al3::test

// Put at the start of every database test function (or in initTestCase).
#define AL3_REQUIRE_ENGINE()                                                                                           \
    do {                                                                                                               \
        QString why_;                                                                                                  \
        if (al3::test::skipEngine(&why_))                                                                              \
            QSKIP(qPrintable(why_));                                                                                   \
    } while (false)
