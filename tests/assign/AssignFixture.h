/*
 * Builds rows for the assignment tests by formatting SQL insert statements and running them on a
 * Connection: transactions, carriers, code rows, policies, clients and fixed-width AL3 group
 * records. Text goes through quoteSql and dates through dateSql. A Txn's defaults describe a
 * current, unassigned transaction on carrier 11111 and path 1, so a test sets only the fields it
 * varies. addPolicy returns the new row's id, which tests use for later lookups and checks.
 */
#pragma once

// Rows for the assignment tests, written straight into the tables with SQL.

#include "store/Connection.h"
#include "store/SqlLiterals.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace al3::test {

// Writes a date escape in month/day/year order: QDate(2026, 3, 2) becomes {d '03/02/2026'}, and an
// invalid QDate gives an empty literal {d ''}.
inline QString dateSql(const QDate &date)
{
    return QStringLiteral("{d '") + (date.isValid() ? date.toString(QStringLiteral("MM/dd/yyyy")) : QString()) +
           QStringLiteral("'}");
}

// Only a null QString becomes SQL null. An empty but non-null string is still quoted, so a test
// can tell null and empty apart.
inline QString textOrNull(const QString &text)
{
    return text.isNull() ? QStringLiteral("null") : quoteSql(text);
}

// Field defaults for one al3transactions row. The naic matches the carrier that most tests add,
// and premium is a QVariant so a test can store SQL null.
struct Txn {
    int id = 0;
    QString policy;
    QString masked;
    QString keyfield = QStringLiteral("Smith, John ");
    QString naic = QStringLiteral("11111");
    QString messageAddress = QStringLiteral("MSGA");
    int pathId = 1;
    QString type = QStringLiteral("P");
    QString transactionType = QStringLiteral("RWL");
    QVariant premium = 500.25;
    bool current = true;
    bool assigned = false;
    QString lob = QStringLiteral("HOME");
    QString line = QStringLiteral("HOME");
    QString reason;
    QDate importDate = QDate(2026, 3, 2);
    QDate effective = QDate(2026, 2, 15);
    QDate start = QDate(2026, 2, 15);
    QDate end = QDate(2027, 2, 15);
    int importBy = 3;
};

// QString::arg with several strings fills the lowest free placeholders in order: t.id is %1, the
// four texts are %2..%5, importBy %6, pathId %7, the next nine values %8..%16 and the last five
// %17..%21. %15 appears twice, so the policy number fills both policy_number and
// policy_number_raw, and the effective date fills %9 and %10. session_id is fixed at 1, active at
// true, sync_flag at false and assigned_to at 0.
inline void addTransaction(Connection &c, const Txn &t)
{
    c.execute(QStringLiteral(
                  "insert into al3data\\al3transactions(transaction_id, message_address, line, \"type\", "
                  "transaction_type, import_by, path_id, session_id, import_date, transaction_date, "
                  "transaction_effective_date, assigned, active, \"current\", sync_flag, keyfield_search, naic, "
                  "policy_number, policy_number_masked, policy_number_raw, lob_code, premium, period_start_date, "
                  "period_end_date, termination_reason, assigned_to) values(%1, %2, %3, %4, %5, %6, %7, 1, %8, %9, "
                  "%10, %11, true, %12, false, %13, %14, %15, %16, %15, %17, %18, %19, %20, %21, 0)")
                  .arg(t.id)
                  .arg(quoteSql(t.messageAddress), quoteSql(t.line), quoteSql(t.type), quoteSql(t.transactionType))
                  .arg(t.importBy)
                  .arg(t.pathId)
                  .arg(dateSql(t.importDate), dateSql(t.effective), dateSql(t.effective),
                       t.assigned ? QStringLiteral("true") : QStringLiteral("false"),
                       t.current ? QStringLiteral("true") : QStringLiteral("false"), quoteSql(t.keyfield),
                       quoteSql(t.naic), quoteSql(t.policy), quoteSql(t.masked))
                  .arg(quoteSql(t.lob), t.premium.isNull() ? QStringLiteral("null") : t.premium.toString(),
                       dateSql(t.start), dateSql(t.end), quoteSql(t.reason)));
}

// Registers an NAIC code with its AL3 name and its kav name.
inline void addCarrier(Connection &c, const QString &naic, const QString &al3Name, const QString &kavName)
{
    c.execute(QStringLiteral("insert into naiccodes(naic_code, al3_company_name, kav_company_name) values(%1, %2, %3)")
                  .arg(quoteSql(naic), quoteSql(al3Name), quoteSql(kavName)));
}

// A code row in list `list`. An omitted kavCode is passed to quoteSql, not textOrNull.
inline void addCode(Connection &c, const QString &list, const QString &code, const QString &description,
                    const QString &kavCode = QString())
{
    c.execute(QStringLiteral("insert into al3data\\ddt(al3referenceid, al3codevalue, al3codedescription, kav_code) "
                             "values(%1, %2, %3, %4)")
                  .arg(quoteSql(list), quoteSql(code), quoteSql(description), quoteSql(kavCode)));
}

// A policy row; al3id null when not given. Returns its id.
inline int addPolicy(Connection &c, int client, const QString &policyno, const QString &al3id = QString(),
                     const QDate &periodEnd = QDate(2026, 6, 1), bool active = true,
                     const QString &company = QStringLiteral("Acme Mutual"), const QString &type = QStringLiteral("HO"),
                     double premium = 100)
{
    // .arg(client) fills %1. The six strings fill %2..%7 in order, and premium fills %8.
    c.execute(QStringLiteral("insert into cpolicy(groupid, policyno, al3id, periodend, active, company, \"type\", "
                             "premium) values(%1, %2, %3, %4, %5, %6, %7, %8)")
                  .arg(client)
                  .arg(quoteSql(policyno), textOrNull(al3id), dateSql(periodEnd),
                       active ? QStringLiteral("true") : QStringLiteral("false"), quoteSql(company), quoteSql(type))
                  .arg(premium));
    // Reads the new id back as max(id), so this returns the row just inserted only while ids grow
    // with each insert.
    return c.scalar(QStringLiteral("select max(id) from cpolicy")).toInt();
}

inline void addClient(Connection &c, int id, const QString &keyfield, const QString &address1 = QString(),
                      const QString &address2 = QString(), const QString &city = QString(),
                      const QString &state = QString(), const QString &zip = QString())
{
    // The id is written to both id and groupid through %1, so the client number a test passes to
    // addPolicy as groupid is this id.
    c.execute(QStringLiteral("insert into cinfo(id, groupid, keyfield, address1, address2, city, state, zip) "
                             "values(%1, %1, %2, %3, %4, %5, %6, %7)")
                  .arg(id)
                  .arg(quoteSql(keyfield), quoteSql(address1), quoteSql(address2), quoteSql(city), quoteSql(state),
                       quoteSql(zip)));
}

// A fixed-width AL3 record: the group code at 1 and each text at its 1-based position.
inline QString record(const QString &group, const QList<QPair<int, QString>> &fields, int width = 160)
{
    // Pads the group code with spaces to width and overwrites text.size() characters at each
    // position. For example {31, "1 MAIN ST"} fills indexes 30..38. An empty text replaces nothing
    // and leaves blanks.
    QString line = group.leftJustified(width, QLatin1Char(' '));
    for (const auto &[position, text] : fields)
        line.replace(position - 1, text.size(), text);
    return line;
}

inline void addGroup(Connection &c, int transactionId, int groupId, const QString &record)
{
    // The group column gets the record's first four characters, which is the group code that
    // record puts at position 1.
    c.execute(QStringLiteral("insert into al3data\\al3groups(transaction_id, group_id, \"group\", al3_line) "
                             "values(%1, %2, %3, %4)")
                  .arg(transactionId)
                  .arg(groupId)
                  .arg(quoteSql(record.left(4)), quoteSql(record)));
}

// The 9BIS record of an insured's address.
inline QString addressRecord(const QString &line1, const QString &line2, const QString &city, const QString &state,
                             const QString &zip, const QString &phone1 = QString(), const QString &phone2 = QString())
{
    return record(QStringLiteral("9BIS"),
                  {{31, line1}, {61, line2}, {91, city}, {110, state}, {112, zip}, {121, phone1}, {135, phone2}});
}

} // namespace al3::test
