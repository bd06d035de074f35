/*
 * Reads and rewrites the policy number columns of one company code's stored transactions and of
 * host cpolicy rows, with at most RowsPerStatement rows per statement. ids lists a company's
 * transaction ids in order, read fetches their numbers slice by slice, and rewrite and
 * rewritePolicies store new values: row by row through one cached statement on SQLite, and on
 * PostgreSQL with one update joined to a values list per slice. Statements for a full slice are
 * prepared once and kept in members; a shorter last slice gets a statement of its own that is
 * dropped after use.
 */
#include "store/StoredPolicyNumbers.h"

#include "store/Connection.h"
#include "store/PreparedStatement.h"

namespace al3 {

namespace {

// `rows` copies of `row`, separated by commas.
QString valueRows(int rows, const QString &row)
{
    // valueRows(3, "?") gives ?, ?, ?; zero rows gives an empty string.
    QStringList all;
    for (int i = 0; i < rows; ++i)
        all << row;
    return all.join(QStringLiteral(", "));
}

} // namespace

StoredPolicyNumbers::StoredPolicyNumbers(Connection &connection, const QString &companyCode)
    : connection_(connection), companyCode_(companyCode)
{
}

StoredPolicyNumbers::~StoredPolicyNumbers() = default;

std::vector<int> StoredPolicyNumbers::ids(const std::function<void()> &tick)
{
    PreparedStatement s(connection_, QStringLiteral("select transaction_id from al3data\\al3transactions where "
                                                    "naic = ? order by transaction_id"));
    s.run({companyCode_});
    std::vector<int> list;
    while (s.next()) {
        list.push_back(s.value(0).toInt());
        // tick runs once for every 10000 ids read; the ids after the last multiple of 10000
        // trigger no tick.
        if (tick && list.size() % 10000 == 0)
            tick();
    }
    return list;
}

std::vector<StoredPolicyNumbers::Transaction> StoredPolicyNumbers::read(const std::vector<int> &ids)
{
    std::vector<Transaction> rows;
    rows.reserve(ids.size());
    // If the ids are ascending, each slice ordered by id returns its rows in ascending order too;
    // an id with no row is simply missing.
    for (std::size_t from = 0; from < ids.size(); from += RowsPerStatement) {
        const int n = int(qMin<std::size_t>(RowsPerStatement, ids.size() - from));
        const QString sql = QStringLiteral("select transaction_id, \"current\", policy_number, policy_number_masked, "
                                           "policy_number_raw from al3data\\al3transactions where transaction_id "
                                           "in (%1) order by transaction_id")
                                .arg(valueRows(n, QStringLiteral("?")));
        std::unique_ptr<PreparedStatement> local;
        PreparedStatement *s = nullptr;
        // Only a full slice matches the placeholder count of the cached statement; a shorter last
        // slice needs its own.
        if (n == RowsPerStatement) {
            if (!readMany_)
                readMany_ = std::make_unique<PreparedStatement>(connection_, sql);
            s = readMany_.get();
        } else {
            local = std::make_unique<PreparedStatement>(connection_, sql);
            s = local.get();
        }
        QVariantList values;
        values.reserve(n);
        for (int i = 0; i < n; ++i)
            values << ids.at(from + i);
        s->run(values);
        while (s->next())
            rows.push_back({s->value(0).toInt(), s->value(1).toBool(), s->value(2).toString(), s->value(3).toString(),
                            s->value(4).toString()});
        // finish is called once the rows are read, before the statement runs for the next slice.
        s->finish();
    }
    return rows;
}

void StoredPolicyNumbers::rewrite(const std::vector<Transaction> &rows)
{
    // SQLite takes one update per row through a cached statement, binding policy number, masked
    // number and id in that order.
    if (connection_.engine() == Engine::Sqlite) {
        if (!rewriteOne_)
            rewriteOne_ = std::make_unique<PreparedStatement>(
                connection_, QStringLiteral("update al3data\\al3transactions set policy_number = ?, "
                                            "policy_number_masked = ? where transaction_id = ?"));
        for (const Transaction &t : rows)
            rewriteOne_->run({t.policyNumber, t.policyNumberMasked, t.id});
        return;
    }
    // One statement for a slice of rows saves the server's round trips.
    for (std::size_t from = 0; from < rows.size(); from += RowsPerStatement) {
        const int n = int(qMin<std::size_t>(RowsPerStatement, rows.size() - from));
        // The casts give each placeholder in the values list a type, and the triples go in as id,
        // number and masked number to match v(id, pn, pm).
        const QString sql =
            QStringLiteral("update al3data.al3transactions t set policy_number = v.pn, policy_number_masked = v.pm "
                           "from (values %1) as v(id, pn, pm) where t.transaction_id = v.id")
                .arg(valueRows(n, QStringLiteral("(cast(? as integer), cast(? as text), cast(? as text))")));
        std::unique_ptr<PreparedStatement> local;
        PreparedStatement *s = nullptr;
        if (n == RowsPerStatement) {
            if (!rewriteMany_)
                rewriteMany_ = std::make_unique<PreparedStatement>(connection_, sql);
            s = rewriteMany_.get();
        } else {
            local = std::make_unique<PreparedStatement>(connection_, sql);
            s = local.get();
        }
        QVariantList values;
        values.reserve(n * 3);
        for (int i = 0; i < n; ++i) {
            const Transaction &t = rows.at(from + i);
            values << t.id << t.policyNumber << t.policyNumberMasked;
        }
        s->run(values);
    }
}

std::vector<StoredPolicyNumbers::Policy> StoredPolicyNumbers::policiesByAl3id(const QStringList &numbers)
{
    std::vector<Policy> found;
    // A number with no cpolicy row adds nothing, and within each slice the pairs come in the order
    // the engine returns them.
    for (qsizetype from = 0; from < numbers.size(); from += RowsPerStatement) {
        const int n = int(qMin<qsizetype>(RowsPerStatement, numbers.size() - from));
        const QString sql =
            QStringLiteral("select id, al3id from cpolicy where al3id in (%1)").arg(valueRows(n, QStringLiteral("?")));
        std::unique_ptr<PreparedStatement> local;
        PreparedStatement *s = nullptr;
        if (n == RowsPerStatement) {
            if (!policyMany_)
                policyMany_ = std::make_unique<PreparedStatement>(connection_, sql);
            s = policyMany_.get();
        } else {
            local = std::make_unique<PreparedStatement>(connection_, sql);
            s = local.get();
        }
        QVariantList values;
        for (int i = 0; i < n; ++i)
            values << numbers.at(from + i);
        s->run(values);
        while (s->next())
            found.push_back({s->value(0).toInt(), s->value(1).toString()});
        s->finish();
    }
    return found;
}

void StoredPolicyNumbers::rewritePolicies(const std::vector<PolicyRewrite> &rows)
{
    // An empty list returns before any statement is prepared.
    if (rows.empty())
        return;
    if (connection_.engine() == Engine::Sqlite) {
        if (!policyOne_)
            policyOne_ = std::make_unique<PreparedStatement>(
                connection_, QStringLiteral("update cpolicy set policyno = ?, al3id = ? where id = ?"));
        for (const PolicyRewrite &p : rows)
            policyOne_->run({p.policyno, p.al3id, p.id});
        return;
    }
    for (std::size_t from = 0; from < rows.size(); from += RowsPerStatement) {
        const int n = int(qMin<std::size_t>(RowsPerStatement, rows.size() - from));
        // On PostgreSQL every slice, full or not, prepares its own update; none is cached.
        PreparedStatement s(connection_,
                            QStringLiteral("update cpolicy p set policyno = v.pn, al3id = v.al3id from (values %1) as "
                                           "v(id, pn, al3id) where p.id = v.id")
                                .arg(valueRows(n, QStringLiteral("(cast(? as integer), cast(? as text), cast(? as "
                                                                 "text))"))));
        QVariantList values;
        values.reserve(n * 3);
        for (int i = 0; i < n; ++i) {
            const PolicyRewrite &p = rows.at(from + i);
            values << p.id << p.policyno << p.al3id;
        }
        s.run(values);
    }
}

} // namespace al3
