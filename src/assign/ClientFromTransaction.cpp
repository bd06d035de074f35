/*
 * Builds and keeps up client rows from the insured data of imported transactions.
 * fillClientFromTransaction fills a fresh cinfo row from the transaction's name and type plus its
 * first 9BIS group (address and phones) and first 5ISI group (years employed, title, ssn, birth
 * date), each read at fixed offsets. checkClientAddress raises a transaction's sync_flag when its
 * client's address differs; openAddressChanges lists the flagged ones, and applyAddressChange
 * copies the address over and clears the flag through setSyncFlag, so the flag is the state these
 * steps share. confirmNewClientAddress asks before an address already on file is stored again.
 * Values enter statements as text, through quoteSql or N.
 */
#include "assign/ClientFromTransaction.h"

#include "base/Prompt.h"
#include "format/AL3Record.h"
#include "format/NameRules.h"
#include "format/NameSplit.h"
#include "format/RecordValues.h"
#include "store/Connection.h"
#include "store/LiveTable.h"
#include "store/Query.h"
#include "store/SqlLiterals.h"

namespace al3 {

namespace {

QString N(int value)
{
    return QString::number(value);
}

// Writes a text column cut to the column's width, and gives back what it holds.
QString setText(LiveTable &table, const QString &column, const QString &value)
{
    // A column unknown to the table definition, or one without a positive width, takes the value
    // uncut; a width of 30 keeps the first 30 characters of a 40-character street.
    const ColumnDef *def = table.definition().column(column);
    const QString held = def && def->width > 0 ? value.left(def->width) : value;
    table.setValue(column, held);
    // Callers build later values, such as the keyfield, from this returned text, so those values
    // agree with what was actually stored.
    return held;
}

} // namespace

InsuredAddress InsuredAddress::fromRecord(const QString &record)
{
    InsuredAddress a;
    // Each call passes a start and a width within the 9BIS record, as they stand, to
    // AL3Record::readField.
    a.address1 = AL3Record::readField(record, 31, 30);
    a.address2 = AL3Record::readField(record, 61, 30);
    a.city = AL3Record::readField(record, 91, 19);
    a.state = AL3Record::readField(record, 110, 2);
    a.postalCode = AL3Record::readField(record, 112, 9);
    a.phone1 = AL3Record::readField(record, 121, 14);
    a.phone2 = AL3Record::readField(record, 135, 14);
    return a;
}

void fillClientFromTransaction(LiveTable &client, Query &query, int transactionId, int userId,
                               const QString &clientType, const QString &name, const QDateTime &now)
{
    // Any type other than exactly "P", an empty one included, is treated as a business.
    const bool business = clientType != QLatin1String("P");
    // A person's two phones go to the home phone and the first work phone; a business's go to its
    // two work phones.
    const QString phoneColumn1 = business ? QStringLiteral("workphone1") : QStringLiteral("homephone");
    const QString phoneColumn2 = business ? QStringLiteral("workphone2") : QStringLiteral("workphone1");

    if (business) {
        const QString company = setText(client, QStringLiteral("company"), name);
        // The person columns are blanked so that a business row never carries name parts.
        for (const char *column : {"lastname", "firstname", "salutation", "mi", "sufix"})
            client.setValue(QLatin1String(column), QString());
        // The keyfield is the company text as cut to its column, then trimmed.
        setText(client, QStringLiteral("keyfield"), company.trimmed());
    } else {
        // The keyfield is rebuilt from the parts as cut to their own columns, with the initial
        // trimmed, so the keyfield and the name columns agree.
        const SplitName split = splitKeyfieldName(name);
        const QString last = setText(client, QStringLiteral("lastname"), split.lastName);
        const QString first = setText(client, QStringLiteral("firstname"), split.firstName);
        const QString suffix = setText(client, QStringLiteral("sufix"), split.suffix);
        const QString initial = setText(client, QStringLiteral("mi"), split.initial);
        // The salutation takes the first name, cut to the salutation column's own width.
        setText(client, QStringLiteral("salutation"), split.firstName);
        client.setValue(QStringLiteral("company"), QString());
        setText(client, QStringLiteral("keyfield"), formClientKeyfield(last, suffix, first, initial.trimmed()));
    }

    // File order, so "the first" group of a kind is the one the carrier sent first.
    openQuery(query, QStringLiteral("select \"group\", transaction_id, al3_line from al3data\\al3groups where "
                                    "transaction_id=%1 order by group_id")
                         .arg(N(transactionId)));
    // Only the first 9BIS and the first 5ISI group are kept: the isEmpty checks stop later groups
    // of the same code from overwriting them. Codes are compared trimmed and ignoring case.
    QString address, identity;
    for (; !query.eof(); query.next()) {
        const QString group = query.text(QStringLiteral("group")).trimmed();
        if (address.isEmpty() && group.compare(QLatin1String("9BIS"), Qt::CaseInsensitive) == 0)
            address = query.text(QStringLiteral("al3_line"));
        else if (identity.isEmpty() && group.compare(QLatin1String("5ISI"), Qt::CaseInsensitive) == 0)
            identity = query.text(QStringLiteral("al3_line"));
    }
    query.close();

    // The "line" column holds the business flag, whether or not an address was found.
    client.setValue(QStringLiteral("line"), business);
    // Without a 9BIS group, the address, country and phone columns stay as the appended row had
    // them.
    if (!address.isEmpty()) {
        const InsuredAddress a = InsuredAddress::fromRecord(address);
        // Street, second line and city go through properCaseName; state and zip are stored as
        // read.
        setText(client, QStringLiteral("address1"), properCaseName(a.address1));
        setText(client, QStringLiteral("address2"), properCaseName(a.address2));
        setText(client, QStringLiteral("city"), properCaseName(a.city));
        setText(client, QStringLiteral("state"), a.state);
        setText(client, QStringLiteral("zip"), a.postalCode);
        setText(client, QStringLiteral("country"), QStringLiteral("USA"));
        // Phones keep only their digits, and are then cut to the column's width.
        setText(client, phoneColumn1, digitsOnly(a.phone1));
        setText(client, phoneColumn2, digitsOnly(a.phone2));
    }
    if (!identity.isEmpty()) {
        // yearsofemp is a number column: a field that is no number stays null like an empty one.
        bool numeric = false;
        // Two characters at offset 40: "07" gives 7, while "  " or "A1" fail toInt and leave the
        // column null.
        const int years = AL3Record::readField(identity, 40, 2).toInt(&numeric);
        client.setValue(QStringLiteral("yearsofemp"), numeric ? QVariant(years) : QVariant());
        setText(client, QStringLiteral("title"), AL3Record::readField(identity, 54, 15));
        setText(client, QStringLiteral("ssn"), AL3Record::readField(identity, 85, 9));
        // An invalid date from readDateField stores null instead of a date.
        const QDate dob = readDateField(identity, 128, 8, 6, 31);
        client.setValue(QStringLiteral("dob"), dob.isValid() ? QVariant(dob) : QVariant());
    }

    // Defaults for a new client: active, mailed to, no warning, not primary, gender -1. The same
    // user is recorded as owner, creator and last changer, with the server's date.
    client.setValue(QStringLiteral("active"), true);
    client.setValue(QStringLiteral("warning"), false);
    client.setValue(QStringLiteral("mailto"), true);
    client.setValue(QStringLiteral("userid"), userId);
    client.setValue(QStringLiteral("entryid"), userId);
    client.setValue(QStringLiteral("changeid"), userId);
    client.setValue(QStringLiteral("entrydate"), now.date());
    client.setValue(QStringLiteral("changedate"), now.date());
    client.setValue(QStringLiteral("primary"), false);
    client.setValue(QStringLiteral("gender"), -1);
    client.setValue(QStringLiteral("ira"), false);
}

void checkClientAddress(Connection &connection, int clientId, int transactionId)
{
    // One query object serves both statements. Reopening it on cinfo replaces the 9BIS result,
    // which is why the record text is copied out first.
    const auto query = createQuery(connection);
    openQuery(*query, QStringLiteral("select al3_line from al3data\\al3groups where transaction_id=%1 and "
                                     "\"group\"='9BIS'")
                          .arg(N(transactionId)));
    // When there is no 9BIS group, the record is empty and the insured fields are read from the
    // empty text.
    const QString record = query->eof() ? QString() : query->text(QStringLiteral("al3_line"));
    openQuery(*query, QStringLiteral("select * from cinfo where id=") + N(clientId));
    // A client id with no row, -1 included, leaves the flag untouched.
    if (query->eof())
        return;
    const InsuredAddress a = InsuredAddress::fromRecord(record);
    const QList<QPair<const char *, QString>> pairs = {{"address1", a.address1},
                                                       {"address2", a.address2},
                                                       {"city", a.city},
                                                       {"state", a.state},
                                                       {"zip", a.postalCode}};
    // Each stored column is trimmed and upper-cased before it is compared with the 9BIS field. The
    // first difference sets the flag and ends the check.
    for (const auto &[column, insured] : pairs) {
        if (query->text(QLatin1String(column)).trimmed().toUpper() != insured) {
            // This only ever sets the flag; applyAddressChange is what clears it.
            setSyncFlag(*query, transactionId, true);
            return;
        }
    }
}

bool confirmNewClientAddress(Query &query, Prompt &prompt, const QString &address1, const QString &city,
                             const QString &postalCode, const QString &state)
{
    // All four values must match exactly; the postal code first passes through
    // normalisePostalCode.
    openQuery(query,
              QStringLiteral("select keyfield from cinfo where address1=%1 and city=%2 and state=%3 and "
                             "zip=%4")
                  .arg(quoteSql(address1), quoteSql(city), quoteSql(state), quoteSql(normalisePostalCode(postalCode))));
    // When no client has this address, the new client goes ahead without a question.
    if (query.eof())
        return true;
    // Only the first matching client's keyfield is named in the question.
    const QString keyfield = query.text(QStringLiteral("keyfield"));
    query.close();
    return prompt.confirm(QStringLiteral("This address is already in the system under: ") + keyfield +
                          QLatin1Char('\n') + QStringLiteral("Do you wish to continue with this address?"));
}

void openAddressChanges(Query &query)
{
    // Only transactions that are flagged and assigned to an existing client appear. The join gives
    // one row per 9BIS group, so a transaction with several such groups appears more than once.
    openQuery(query, QStringLiteral(
                         "select t.transaction_id, c.id, c.keyfield, c.address1, c.address2, c.city, c.state, c.zip, "
                         "g.al3_line from al3data\\al3transactions t, al3data\\al3groups g, cinfo c where "
                         "t.assigned_to=c.id and t.sync_flag=true and t.transaction_id=g.transaction_id and "
                         "g.\"group\"='9BIS' order by keyfield"));
}

void applyAddressChange(Query &query, int clientId, int transactionId, const QString &insuredAddressRecord,
                        const QString &dateText, int userId)
{
    const InsuredAddress a = InsuredAddress::fromRecord(insuredAddressRecord);
    // Street, second line and city go through properCaseName, as when a client is filled; state
    // and zip are stored as read, and country and phones are not touched. changedate is written as
    // a {d '...'} date literal holding dateText.
    executeSql(query, QStringLiteral("update cinfo set address1=") + quoteSql(properCaseName(a.address1)) +
                          QStringLiteral(", address2=") + quoteSql(properCaseName(a.address2)) +
                          QStringLiteral(", city=") + quoteSql(properCaseName(a.city)) + QStringLiteral(", state=") +
                          quoteSql(a.state) + QStringLiteral(", zip=") + quoteSql(a.postalCode) +
                          QStringLiteral(", changeid=") + N(userId) + QStringLiteral(", changedate={d ") +
                          quoteSql(dateText) + QStringLiteral("} where id=") + N(clientId));
    // Clearing the flag removes the transaction from what openAddressChanges lists.
    setSyncFlag(query, transactionId, false);
}

void setSyncFlag(Query &query, int transactionId, bool flag)
{
    QString sql = QStringLiteral("update al3data\\al3transactions set sync_flag=") +
                  (flag ? QStringLiteral("true") : QStringLiteral("false"));
    // With -1 the where clause is left off, so every transaction's flag is set at once.
    if (transactionId != -1)
        sql += QStringLiteral(" where transaction_id=") + N(transactionId);
    executeSql(query, sql);
}

} // namespace al3
