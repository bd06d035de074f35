#pragma once

#include "store/ImportRowStore.h"

namespace al3 {

class Connection;

// The import's statements for a PostgreSQL server: rows go in as multi-row
// inserts of a few hundred rows each, so a batch costs a handful of round
// trips rather than one per row.
class PostgresImportStore : public ImportRowStore {
public:
    explicit PostgresImportStore(Connection &connection) : ImportRowStore(connection) {}

    std::vector<PolicyRow> policyRows(const QStringList &policyNumbers) override;
    void setCurrent(const QList<int> &transactionIds, bool current) override;
    void insertTransactions(const std::vector<ImportBatch::Transaction> &rows) override;
    void insertGroups(const std::vector<ImportBatch::Group> &rows) override;
    CompanyPolicyFormat policyFormatForWrite(const QString &companyCode) override;

private:
    void run(const QString &sql);
};

} // namespace al3
