#pragma once

#include "store/ImportBatch.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

namespace al3 {

// The statements of the import's hot path, written for one engine: prepared
// statements through SQLite's own interface, or multi-row statements that save
// round trips to a PostgreSQL server. All run inside the writer's transaction
// and throw DatabaseError.
class ImportRowStore {
public:
    struct PolicyRow {
        int transactionId = 0;
        QString naic;
        QString policyNumber;
        QDate transactionDate;
        QDate effectiveDate;
        bool current = false;
    };

    virtual ~ImportRowStore() = default;
    // Every stored transaction whose policy_number is one of these.
    virtual std::vector<PolicyRow> policyRows(const QStringList &policyNumbers) = 0;
    virtual void setCurrent(const QList<int> &transactionIds, bool current) = 0;
    virtual void insertTransactions(const std::vector<ImportBatch::Transaction> &rows) = 0;
    virtual void insertGroups(const std::vector<ImportBatch::Group> &rows) = 0;
    // The company code's format as it stands, read inside the writer's
    // transaction under a lock that a re-format of the carrier holds
    // exclusively: what is read here stays true until the batch commits.
    virtual CompanyPolicyFormat policyFormatForWrite(const QString &companyCode) = 0;
};

} // namespace al3
