#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace al3 {

class Connection;
class PreparedStatement;

// Reading and rewriting the stored policy numbers of one company code's
// transactions and of the host policies assigned from them, a slice at a
// time, with statements prepared once (several rows per statement on
// PostgreSQL). Runs inside the caller's transaction; throws DatabaseError.
class StoredPolicyNumbers {
public:
    struct Transaction {
        int id = 0;
        bool current = false;
        QString policyNumber;
        QString policyNumberMasked;
        QString raw;
    };
    struct Policy {
        int id = 0;
        QString al3id;
    };
    struct PolicyRewrite {
        int id = 0;
        QString policyno;
        QString al3id;
    };

    StoredPolicyNumbers(Connection &connection, const QString &companyCode);
    ~StoredPolicyNumbers();

    // The numbers of the company code's transactions, in order; `tick` runs
    // every few thousand rows read.
    std::vector<int> ids(const std::function<void()> &tick = nullptr);
    // The transactions of these numbers, found by the number's index (at
    // most RowsPerStatement at a time).
    std::vector<Transaction> read(const std::vector<int> &ids);
    // Sets policy_number and policy_number_masked of each given transaction.
    void rewrite(const std::vector<Transaction> &rows);
    // The host policies whose al3id is exactly one of these numbers.
    std::vector<Policy> policiesByAl3id(const QStringList &numbers);
    void rewritePolicies(const std::vector<PolicyRewrite> &rows);

    static constexpr int RowsPerStatement = 200;

private:
    Connection &connection_;
    QString companyCode_;
    std::unique_ptr<PreparedStatement> readMany_;
    std::unique_ptr<PreparedStatement> rewriteOne_;
    std::unique_ptr<PreparedStatement> rewriteMany_;
    std::unique_ptr<PreparedStatement> policyOne_;
    std::unique_ptr<PreparedStatement> policyMany_;
};

} // namespace al3
