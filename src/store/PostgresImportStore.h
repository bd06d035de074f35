#pragma once

#include "store/ImportRowStore.h"

#include <QHash>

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
    // Inside a transaction the carrier's row is read under a share lock at
    // once, so that the write of the same transaction needs no second read.
    CompanyPolicyFormat policyFormat(const QString &companyCode) override;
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
    // Formats read under a share lock, and the transaction they were read in.
    QHash<QString, CompanyPolicyFormat> sharedFormats_;
    quint64 sharedSerial_ = 0;
};

} // namespace al3
