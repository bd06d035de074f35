#pragma once

#include "store/CompanyPolicyFormat.h"
#include "store/ImportBatch.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace al3 {

class Connection;

// The statements of the import's hot path, written for one engine: prepared
// statements through SQLite's own interface, or multi-row statements that save
// round trips to a PostgreSQL server. All run inside the writer's transaction
// and throw DatabaseError. The importer knows only this interface.
class ImportRowStore {
public:
    // The statements for the connection's engine.
    static std::unique_ptr<ImportRowStore> create(Connection &connection);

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
    // The policy number format of a company code (its naiccodes row); empty
    // masks when it has none.
    virtual CompanyPolicyFormat policyFormat(const QString &companyCode);

    // policyFormat by a plain query, for callers without a row store.
    // lockClause, such as " for share", is appended to the statement as it stands.
    static CompanyPolicyFormat readPolicyFormat(Connection &connection, const QString &companyCode,
                                                const QString &lockClause = {});
    // The company code's format as it stands, read inside the writer's
    // transaction under a lock that a re-format of the carrier holds
    // exclusively: what is read here stays true until the batch commits.
    virtual CompanyPolicyFormat policyFormatForWrite(const QString &companyCode) = 0;

protected:
    explicit ImportRowStore(Connection &connection) : connection_(connection) {}
    Connection &connection_;
};

} // namespace al3
