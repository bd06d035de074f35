#pragma once

#include "store/CompanyPolicyFormat.h"
#include "store/ImportRowStore.h"

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace al3 {

class Connection;

// The import's statements prepared once on the connection's own SQLite handle;
// Qt's per-statement cost would be most of the import's time otherwise.
class SqliteImportStore : public ImportRowStore {
public:
    explicit SqliteImportStore(Connection &connection);
    ~SqliteImportStore() override;
    SqliteImportStore(const SqliteImportStore &) = delete;
    SqliteImportStore &operator=(const SqliteImportStore &) = delete;

    std::vector<PolicyRow> policyRows(const QStringList &policyNumbers) override;
    void setCurrent(const QList<int> &transactionIds, bool current) override;
    void insertTransactions(const std::vector<ImportBatch::Transaction> &rows) override;
    void insertGroups(const std::vector<ImportBatch::Group> &rows) override;

    // By a prepared statement.
    CompanyPolicyFormat policyFormat(const QString &companyCode) override;
    // Inside the writer's transaction, which holds the database's write lock.
    CompanyPolicyFormat policyFormatForWrite(const QString &companyCode) override { return policyFormat(companyCode); }

private:
    class Statement;
    sqlite3 *db_;
    std::unique_ptr<Statement> insertTransaction_;
    std::unique_ptr<Statement> insertGroup_;
    std::unique_ptr<Statement> selectPolicy_;
    std::unique_ptr<Statement> updateCurrent_;
    std::unique_ptr<Statement> selectFormat_;
};

} // namespace al3
