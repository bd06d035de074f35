#pragma once

#include "store/ImportRowStore.h"

namespace al3 {

class Connection;

// The import's statements for a PostgreSQL server. Transaction and group rows
// go in through COPY on the connection's own session, so they share the
// batch's transaction; the multi-row inserts (a few hundred rows a statement)
// remain as the plain SQL way of storing the same rows.
class PostgresImportStore : public ImportRowStore {
public:
    enum class RowWriting { Copy, MultiRowInsert };

    explicit PostgresImportStore(Connection &connection, RowWriting writing = RowWriting::Copy)
        : ImportRowStore(connection), writing_(writing)
    {
    }

    std::vector<PolicyRow> policyRows(const QStringList &policyNumbers) override;
    void setCurrent(const QList<int> &transactionIds, bool current) override;
    void insertTransactions(const std::vector<ImportBatch::Transaction> &rows) override;
    void insertGroups(const std::vector<ImportBatch::Group> &rows) override;
    CompanyPolicyFormat policyFormatForWrite(const QString &companyCode) override;

    // The rows in COPY's text form, one line a row, in the column order of
    // TransactionCopy and GroupCopy.
    static void appendCopyRows(QByteArray &out, const std::vector<ImportBatch::Transaction> &rows);
    static void appendCopyRows(QByteArray &out, const std::vector<ImportBatch::Group> &rows);
    static const char *const TransactionCopy;
    static const char *const GroupCopy;
    // Sends text (COPY lines) through the statement on the connection's session.
    static void copyRows(Connection &connection, const char *copyStatement, const QByteArray &text);

private:
    void run(const QString &sql);
    void insertTransactionsByStatements(const std::vector<ImportBatch::Transaction> &rows);
    void insertGroupsByStatements(const std::vector<ImportBatch::Group> &rows);

    RowWriting writing_;
};

} // namespace al3
