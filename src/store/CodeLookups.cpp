/*
 * Answers AL3 code look-ups with one statement each, run on the query the caller passes in.
 * openCodeRow opens the ddt row for a list and code and reads a single column. Each look-up has
 * its own fallback when no row comes back: an empty description, or the code or value exactly as
 * it was passed.
 */
#include "store/CodeLookups.h"

#include "store/Query.h"
#include "store/SqlLiterals.h"

namespace al3 {

namespace {

// Opens the ddt row of the code and answers whether there is one.
bool openCodeRow(Query &query, const QString &column, const QString &list, const QString &code)
{
    // List and code are trimmed before quoting, so a padded code finds the same row; only the
    // first row found is read.
    openQuery(query, QStringLiteral("select ") + column + QStringLiteral(" from al3data\\ddt where al3referenceid=") +
                         quoteSql(list.trimmed()) + QStringLiteral(" and al3codevalue=") + quoteSql(code.trimmed()));
    return !query.eof();
}

} // namespace

QString lookupCodeDescription(Query &query, const QString &list, const QString &code)
{
    if (!openCodeRow(query, QStringLiteral("al3codedescription"), list, code))
        return {};
    return query.text(QStringLiteral("al3codedescription")).trimmed();
}

QString lookupKavCode(Query &query, const QString &list, const QString &code)
{
    if (!openCodeRow(query, QStringLiteral("kav_code"), list, code))
        return code;
    const QString kavCode = query.text(QStringLiteral("kav_code")).trimmed();
    // A row whose kav_code is blank counts as none: code "X" with an empty kav_code returns "X".
    return kavCode.isEmpty() ? code : kavCode;
}

QString translateCarrierCode(Query &query, const QString &naic, const QString &cls, const QString &value)
{
    // Values of any other class go straight back and the query is never opened.
    if (cls != u"CD" && cls != u"IC" && cls != u"Y/N")
        return value;
    openQuery(query, QStringLiteral("select carrier_code from al3data\\al3codedefs where naic_code=") + quoteSql(naic) +
                         QStringLiteral(" and al3_code=") + quoteSql(value));
    if (query.eof())
        return value;
    // The naic and value are compared as passed, untrimmed, and a found carrier code is returned
    // trimmed even when that leaves it empty.
    return query.text(QStringLiteral("carrier_code")).trimmed();
}

} // namespace al3
