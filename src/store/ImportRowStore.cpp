/*
 * Chooses the engine-specific row store for a connection and supplies the one statement both
 * engines share: the naiccodes lookup of a company's policy number format. policyFormat reads it
 * with no lock clause; callers that need a lock pass their own clause to readPolicyFormat.
 */
#include "store/ImportRowStore.h"

#include "store/Connection.h"
#include "store/PostgresImportStore.h"
#include "store/Query.h"
#include "store/SqlLiterals.h"
#include "store/SqliteImportStore.h"

namespace al3 {

std::unique_ptr<ImportRowStore> ImportRowStore::create(Connection &connection)
{
    // Any engine other than SQLite gets the PostgreSQL statements.
    if (connection.engine() == Engine::Sqlite)
        return std::make_unique<SqliteImportStore>(connection);
    return std::make_unique<PostgresImportStore>(connection);
}

CompanyPolicyFormat ImportRowStore::policyFormat(const QString &companyCode)
{
    return readPolicyFormat(connection_, companyCode);
}

CompanyPolicyFormat ImportRowStore::readPolicyFormat(Connection &connection, const QString &companyCode,
                                                     const QString &lockClause)
{
    Query q(connection);
    // The company code is inserted as a quoted literal rather than bound, and lockClause is
    // appended after the where clause exactly as given.
    q.open(QStringLiteral("select policy_mask, base_policy_mask, remove_last, kav_company_name from naiccodes "
                          "where naic_code = ") +
           quoteSql(companyCode) + lockClause);
    CompanyPolicyFormat format;
    // When no row matches, the default-constructed format is returned, with empty masks.
    if (!q.eof()) {
        format.policyMask = q.text(QStringLiteral("policy_mask"));
        format.basePolicyMask = q.text(QStringLiteral("base_policy_mask"));
        format.removeLast = q.integer(QStringLiteral("remove_last"));
        format.kavCompanyName = q.text(QStringLiteral("kav_company_name"));
    }
    return format;
}

} // namespace al3
