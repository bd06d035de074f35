/*
 * Writes imported transactions and groups into the al3data tables on PostgreSQL. It does so either
 * as multi-row insert statements with literal values or through COPY FROM STDIN on the libpq
 * session under the Qt connection, and writing_ picks the path for both kinds of row. Both paths
 * write the same columns in the same order, and both store a NUL as a blank. It also reads
 * transactions by policy number and sets their current flag by id, in chunks of RowsPerStatement.
 * Company policy formats read under a share lock are cached for the life of one transaction.
 */
#include "store/PostgresImportStore.h"

#include "store/Connection.h"
#include "store/DatabaseError.h"
#include "store/Query.h"
#include "store/SqlLiterals.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <libpq-fe.h>

namespace al3 {

namespace {

// Rows per statement: large enough to save round trips, small enough to keep
// each statement's text around a megabyte at most.
constexpr std::size_t RowsPerStatement = 500;

// Values are written in the server's own literal forms; texts always go
// through quoteSql.
QString text(const QString &value)
{
    // The server cannot hold a NUL in text, so each NUL becomes a blank before quoting, as
    // CopyLine's put does.
    if (value.contains(QChar(0)))
        return quoteSql(QString(value).replace(QChar(0), QLatin1Char(' ')));
    return quoteSql(value);
}
QString textOrNull(bool present, const QString &value)
{
    // A section the transaction lacks is written as SQL null rather than as empty text.
    return present ? text(value) : QStringLiteral("null");
}
QString date(const QDate &value)
{
    // An invalid date, including a null QDate, is written as null. A valid date is written as a
    // quoted ISO literal.
    return value.isValid() ? QLatin1Char('\'') + value.toString(Qt::ISODate) + QLatin1Char('\'')
                           : QStringLiteral("null");
}
// Amounts are already plain decimal texts (digits, one period, a leading sign).
QString amount(const QString &value)
{
    // The amount is inserted unquoted, as a numeric literal; an empty amount becomes null.
    return value.isEmpty() ? QStringLiteral("null") : value;
}
QString integer(qint64 value)
{
    return QString::number(value);
}

// For example, ids [4, 9, 12] with from 1 and count 2 give "9,12".
QString idList(const QList<int> &ids, qsizetype from, qsizetype count)
{
    QString list;
    for (qsizetype i = from; i < from + count; ++i) {
        if (i > from)
            list += QLatin1Char(',');
        list += QString::number(ids.at(i));
    }
    return list;
}

} // namespace

// The error carries only the first 500 characters of the statement, since a batch statement can
// run to a megabyte.
void PostgresImportStore::run(const QString &sql)
{
    QSqlQuery q(connection_.database());
    if (!q.exec(sql))
        throw DatabaseError(q.lastError().text().trimmed(), sql.left(500));
}

std::vector<ImportRowStore::PolicyRow> PostgresImportStore::policyRows(const QStringList &policyNumbers)
{
    std::vector<PolicyRow> rows;
    // For example, 1,200 policy numbers run as three queries of 500, 500 and 200 numbers. An empty
    // list runs no query and returns no rows.
    for (qsizetype from = 0; from < policyNumbers.size(); from += qsizetype(RowsPerStatement)) {
        QStringList quoted;
        for (qsizetype i = from; i < qMin(policyNumbers.size(), from + qsizetype(RowsPerStatement)); ++i)
            quoted << quoteSql(policyNumbers.at(i));
        const QString sql = QStringLiteral("select transaction_id, naic, policy_number, transaction_date, "
                                           "transaction_effective_date, \"current\" from al3data.al3transactions "
                                           "where policy_number in (%1)")
                                .arg(quoted.join(QLatin1Char(',')));
        QSqlQuery q(connection_.database());
        q.setForwardOnly(true);
        if (!q.exec(sql))
            throw DatabaseError(q.lastError().text().trimmed(), sql.left(500));
        while (q.next()) {
            PolicyRow r;
            r.transactionId = q.value(0).toInt();
            r.naic = q.value(1).toString();
            r.policyNumber = q.value(2).toString();
            r.transactionDate = dateFromVariant(q.value(3));
            r.effectiveDate = dateFromVariant(q.value(4));
            r.current = q.value(5).toBool();
            rows.push_back(r);
        }
    }
    return rows;
}

void PostgresImportStore::setCurrent(const QList<int> &transactionIds, bool current)
{
    // The same chunking applies here; an empty id list runs no statement.
    for (qsizetype from = 0; from < transactionIds.size(); from += qsizetype(RowsPerStatement)) {
        const qsizetype count = qMin(qsizetype(RowsPerStatement), transactionIds.size() - from);
        run(QStringLiteral("update al3data.al3transactions set \"current\" = %1 where transaction_id in (%2)")
                .arg(current ? QStringLiteral("true") : QStringLiteral("false"), idList(transactionIds, from, count)));
    }
}

// Each statement holds up to RowsPerStatement rows. The values list follows the column list in
// head. assigned and sync_flag are always written as false and active as true.
void PostgresImportStore::insertTransactionsByStatements(const std::vector<ImportBatch::Transaction> &rows)
{
    static const QString head = QStringLiteral(
        "insert into al3data.al3transactions (transaction_id, message_address, line, \"type\", transaction_type, "
        "import_by, path_id, session_id, import_date, transaction_date, transaction_effective_date, assigned, "
        "active, \"current\", al3_line, sync_flag, keyfield_search, company_insured_id, agency_insured_id, "
        "special_id, naic, policy_number, policy_number_masked, policy_number_raw, lob_code, lob_subcode, premium, "
        "premium_quoted, premium_commission, npn, origin_date, period_start_date, period_end_date, "
        "termination_reason) values ");
    for (std::size_t from = 0; from < rows.size(); from += RowsPerStatement) {
        QString sql = head;
        const std::size_t to = qMin(rows.size(), from + RowsPerStatement);
        for (std::size_t i = from; i < to; ++i) {
            const auto &t = rows[i];
            if (i > from)
                sql += QLatin1Char(',');
            const QStringList values = {integer(t.transactionId),
                                        text(t.messageAddress),
                                        text(t.line),
                                        text(t.type),
                                        text(t.transactionType),
                                        integer(t.importBy),
                                        integer(t.pathId),
                                        integer(t.sessionId),
                                        date(t.importDate),
                                        date(t.transactionDate),
                                        date(t.effectiveDate),
                                        QStringLiteral("false"),
                                        QStringLiteral("true"),
                                        t.current ? QStringLiteral("true") : QStringLiteral("false"),
                                        text(t.al3Line),
                                        QStringLiteral("false"),
                                        textOrNull(t.hasInsured, t.keyfieldSearch),
                                        textOrNull(t.hasInsured, t.companyInsuredId),
                                        textOrNull(t.hasInsured, t.agencyInsuredId),
                                        textOrNull(t.hasSpecialId, t.specialId),
                                        textOrNull(t.hasPolicy, t.naic),
                                        textOrNull(t.hasPolicy, t.policyNumber),
                                        textOrNull(t.hasPolicy, t.policyNumberMasked),
                                        textOrNull(t.hasPolicy, t.policyNumberRaw),
                                        textOrNull(t.hasPolicy, t.lobCode),
                                        textOrNull(t.hasPolicy, t.lobSubcode),
                                        amount(t.premium),
                                        amount(t.premiumQuoted),
                                        amount(t.premiumCommission),
                                        textOrNull(t.hasPolicy, t.npn),
                                        date(t.originDate),
                                        date(t.periodStartDate),
                                        date(t.periodEndDate),
                                        textOrNull(t.hasTermination, t.terminationReason)};
            sql += QLatin1Char('(') + values.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        run(sql);
    }
}

void PostgresImportStore::insertGroupsByStatements(const std::vector<ImportBatch::Group> &rows)
{
    static const QString head = QStringLiteral(
        "insert into al3data.al3groups (transaction_id, group_id, message_address, \"group\", \"table\", level, "
        "iteration, parent_group, parent_table, parent_level, parent_iteration, al3_line) values ");
    for (std::size_t from = 0; from < rows.size(); from += RowsPerStatement) {
        QString sql = head;
        // About 400 characters are reserved per row, so that the text rarely needs to grow while a
        // statement is built.
        sql.reserve(head.size() + int(RowsPerStatement) * 400);
        const std::size_t to = qMin(rows.size(), from + RowsPerStatement);
        for (std::size_t i = from; i < to; ++i) {
            const auto &g = rows[i];
            if (i > from)
                sql += QLatin1Char(',');
            sql += QLatin1Char('(') + integer(g.transactionId) + QLatin1Char(',') + integer(g.groupId) +
                   QLatin1Char(',') + text(g.messageAddress) + QLatin1Char(',') + text(g.group) + QLatin1Char(',') +
                   text(g.table()) + QLatin1Char(',') + integer(g.level) + QLatin1Char(',') + integer(g.iteration) +
                   QLatin1Char(',') + text(g.parentGroup()) + QLatin1Char(',') + text(g.parentTable()) +
                   QLatin1Char(',') + integer(g.parentLevel) + QLatin1Char(',') + integer(g.parentIteration) +
                   QLatin1Char(',') + text(g.al3Line) + QLatin1Char(')');
        }
        run(sql);
    }
}

namespace {

// COPY's text form: columns split by tabs, rows ended by newlines, \N for
// null; backslash, tab, newline and carriage return inside a value are
// escaped. A server text cannot hold a NUL character, so one is stored as a
// blank, as the statements above do.
class CopyLine {
public:
    // One CopyLine is built per row. first_ makes every field but the first start with a tab.
    explicit CopyLine(QByteArray &out) : out_(out) {}

    // ASCII characters are escaped straight into the buffer. At the first character at or above
    // 0x80, the part already written is kept and the rest of the value is converted to UTF-8 and
    // escaped byte by byte.
    void text(QStringView value)
    {
        separate();
        // Written straight into room for the longest form (every character
        // escaped in two bytes), then cut to what was written.
        const qsizetype at = out_.size();
        // put writes at most two bytes for each character, so twice the length always fits.
        out_.resize(at + 2 * value.size());
        char *const begin = out_.data() + at;
        char *p = begin;
        for (qsizetype i = 0; i < value.size(); ++i) {
            const char16_t c = value[i].unicode();
            if (c >= 0x80) {
                // The buffer is cut to what was written before escaped appends at the end of it.
                out_.truncate(at + (p - begin));
                escaped(value.sliced(i).toUtf8());
                return;
            }
            p = put(p, char(c));
        }
        out_.truncate(at + (p - begin));
    }
    void textOrNull(bool present, const QString &value) { present ? text(value) : null(); }
    // A field of the record by the reading rule (trimmed, "?" deleted).
    void field(const QString &record, int start, int length)
    {
        // The trimmed view is written directly, with no string built, unless it holds a '?'. In
        // that case readField builds the text with the reading rule applied.
        const QStringView view = AL3Record::trimmedField(record, start, length);
        if (!view.contains(u'?')) {
            text(view);
            return;
        }
        text(AL3Record::readField(record, start, length));
    }
    void integer(qint64 value)
    {
        separate();
        char digits[24];
        int n = 0;
        const bool negative = value < 0;
        // The magnitude is computed in unsigned arithmetic, so the most negative qint64 converts
        // as well. For example, -120 fills digits as "021", then writes '-' followed by the digits
        // in reverse: "-120".
        quint64 rest = negative ? quint64(0) - quint64(value) : quint64(value);
        do {
            digits[n++] = char('0' + rest % 10);
            rest /= 10;
        } while (rest != 0);
        if (negative)
            out_.append('-');
        while (n > 0)
            out_.append(digits[--n]);
    }
    void boolean(bool value)
    {
        separate();
        // 't' and 'f' are COPY's text forms for a boolean.
        out_.append(value ? 't' : 'f');
    }
    void date(const QDate &value)
    {
        int year = 0, month = 0, day = 0;
        // Only years from 1 to 9999 fit the fixed four-digit form; any other year, like an invalid
        // date, is written as null.
        if (!value.isValid() || (value.getDate(&year, &month, &day), year < 1 || year > 9999)) {
            null();
            return;
        }
        separate();
        char buffer[10];
        // Each number is written right to left at a fixed width, padded with zeros, so month 3
        // becomes "03".
        const auto put2 = [&buffer](int at, int digits, int number) {
            for (int k = digits - 1; k >= 0; --k, number /= 10)
                buffer[at + k] = char('0' + number % 10);
        };
        put2(0, 4, year);
        buffer[4] = '-';
        put2(5, 2, month);
        buffer[7] = '-';
        put2(8, 2, day);
        out_.append(buffer, 10);
    }
    // Amounts are plain decimal texts already; empty is null.
    void amount(const QString &value) { value.isEmpty() ? null() : text(value); }
    void null()
    {
        separate();
        // \N is COPY's text form of null.
        out_.append("\\N", 2);
    }
    void end() { out_.append('\n'); }

private:
    void separate()
    {
        if (first_)
            first_ = false;
        else
            out_.append('\t');
    }
    static char *put(char *p, char c)
    {
        // Backslash, tab, newline and carriage return become a backslash pair; a NUL becomes a
        // blank; any other byte is copied as it is.
        const char escape = c == '\\' ? '\\' : c == '\t' ? 't' : c == '\n' ? 'n' : c == '\r' ? 'r' : 0;
        if (escape) {
            *p++ = '\\';
            *p++ = escape;
        } else {
            *p++ = c == '\0' ? ' ' : c;
        }
        return p;
    }
    // None of the escaped characters is a byte at or above 0x80, so multi-byte UTF-8 sequences
    // pass through unchanged.
    void escaped(const QByteArray &utf8)
    {
        const qsizetype at = out_.size();
        out_.resize(at + 2 * utf8.size());
        char *const begin = out_.data() + at;
        char *p = begin;
        for (const char c : utf8)
            p = put(p, c);
        out_.truncate(at + (p - begin));
    }

    QByteArray &out_;
    bool first_ = true;
};

// The fields are written in the order of TransactionCopy's column list, since COPY assigns values
// by position.
void appendTransaction(QByteArray &out, const ImportBatch::Transaction &t)
{
    CopyLine l(out);
    l.integer(t.transactionId);
    l.text(t.messageAddress);
    l.text(t.line);
    l.text(t.type);
    l.text(t.transactionType);
    l.integer(t.importBy);
    l.integer(t.pathId);
    l.integer(t.sessionId);
    l.date(t.importDate);
    l.date(t.transactionDate);
    l.date(t.effectiveDate);
    l.boolean(false); // assigned
    l.boolean(true);  // active
    l.boolean(t.current);
    l.text(t.al3Line);
    l.boolean(false); // sync_flag
    l.textOrNull(t.hasInsured, t.keyfieldSearch);
    l.textOrNull(t.hasInsured, t.companyInsuredId);
    l.textOrNull(t.hasInsured, t.agencyInsuredId);
    l.textOrNull(t.hasSpecialId, t.specialId);
    l.textOrNull(t.hasPolicy, t.naic);
    l.textOrNull(t.hasPolicy, t.policyNumber);
    l.textOrNull(t.hasPolicy, t.policyNumberMasked);
    l.textOrNull(t.hasPolicy, t.policyNumberRaw);
    l.textOrNull(t.hasPolicy, t.lobCode);
    l.textOrNull(t.hasPolicy, t.lobSubcode);
    l.amount(t.premium);
    l.amount(t.premiumQuoted);
    l.amount(t.premiumCommission);
    l.textOrNull(t.hasPolicy, t.npn);
    l.date(t.originDate);
    l.date(t.periodStartDate);
    l.date(t.periodEndDate);
    l.textOrNull(t.hasTermination, t.terminationReason);
    l.end();
}

// The table, parent group and parent table are cut from the group's AL3 line at the Group offsets.
// The fields follow GroupCopy's column order.
void appendGroup(QByteArray &out, const ImportBatch::Group &g)
{
    using Group = ImportBatch::Group;
    CopyLine l(out);
    l.integer(g.transactionId);
    l.integer(g.groupId);
    l.text(g.messageAddress);
    l.text(g.group);
    l.field(g.al3Line, Group::TableStart, 1);
    l.integer(g.level);
    l.integer(g.iteration);
    l.field(g.al3Line, Group::ParentGroupStart, 4);
    l.field(g.al3Line, Group::ParentTableStart, 1);
    l.integer(g.parentLevel);
    l.integer(g.parentIteration);
    l.text(g.al3Line);
    l.end();
}

// The libpq session under the Qt connection, so COPY runs in its transaction.
PGconn *sessionOf(Connection &connection)
{
    // The Qt driver exposes its connection as a QVariant holding a pointer. The type name is
    // checked before the cast, so a handle of any other type is refused.
    const QSqlDatabase db = connection.database();
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The driver names the type by its typedef or by the struct behind it.
    const char *type = handle.isValid() ? handle.typeName() : nullptr;
    if (!type || (qstrcmp(type, "PGconn*") != 0 && qstrcmp(type, "pg_conn*") != 0))
        throw DatabaseError(QStringLiteral("The connection offers no PostgreSQL session for bulk writing (%1).")
                                .arg(QString::fromLatin1(type ? type : "none")));
    // The variant stores the pointer itself, so its data is read as a pointer to a PGconn pointer.
    PGconn *session = *static_cast<PGconn *const *>(handle.constData());
    if (!session || PQstatus(session) != CONNECTION_OK)
        throw DatabaseError(QStringLiteral("The connection to the database server is closed."));
    return session;
}

QString serverMessage(PGconn *session)
{
    return QString::fromUtf8(PQerrorMessage(session)).trimmed();
}

// One COPY ... FROM STDIN, fed in pieces; whatever goes wrong throws after
// the session is back to accepting statements (the transaction then has failed
// and is rolled back by its owner).
class CopyIn {
public:
    CopyIn(Connection &connection, const char *statement) : session_(sessionOf(connection)), statement_(statement)
    {
        // PQTRANS_ACTIVE means a command is still in progress on the session, and COPY cannot
        // start then.
        if (PQtransactionStatus(session_) == PQTRANS_ACTIVE)
            throw DatabaseError(QStringLiteral("The database session is still busy with another statement."),
                                QString::fromLatin1(statement_));
        // PQexec starts the COPY. Unless the result is COPY_IN, the remaining results are drained
        // so that the session accepts statements again, and then the result's own message, or
        // failing that the session's message, is thrown.
        PGresult *result = PQexec(session_, statement_);
        const bool ready = PQresultStatus(result) == PGRES_COPY_IN;
        const QString message = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
        PQclear(result);
        if (!ready) {
            drain();
            throw DatabaseError(message.isEmpty() ? serverMessage(session_) : message, QString::fromLatin1(statement_));
        }
        open_ = true;
    }
    ~CopyIn()
    {
        if (open_) {
            // Ending with an error message makes the server abort the COPY, which fails its
            // transaction. Draining then frees the session.
            PQputCopyEnd(session_, "abandoned");
            drain();
        }
    }
    CopyIn(const CopyIn &) = delete;
    CopyIn &operator=(const CopyIn &) = delete;

    void put(const QByteArray &text)
    {
        // An empty piece is skipped. Any return other than 1 from PQputCopyData goes to fail.
        if (!text.isEmpty() && PQputCopyData(session_, text.constData(), int(text.size())) != 1)
            fail();
    }
    void finish()
    {
        // open_ is cleared first, so that neither fail nor the destructor sends a second end.
        open_ = false;
        if (PQputCopyEnd(session_, nullptr) != 1)
            fail();
        QString message;
        // Results are read until PQgetResult returns null, and the first one that is not
        // COMMAND_OK supplies the error.
        while (PGresult *result = PQgetResult(session_)) {
            if (PQresultStatus(result) != PGRES_COMMAND_OK && message.isEmpty())
                message = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
            PQclear(result);
        }
        if (!message.isEmpty())
            throw DatabaseError(message, QString::fromLatin1(statement_));
    }

private:
    [[noreturn]] void fail()
    {
        // The message is read before the COPY is ended, since later calls on the session can
        // replace it.
        const QString message = serverMessage(session_);
        if (open_) {
            open_ = false;
            PQputCopyEnd(session_, "abandoned");
        }
        drain();
        throw DatabaseError(message, QString::fromLatin1(statement_));
    }
    void drain()
    {
        // PQgetResult returns null once the session is idle again.
        while (PGresult *result = PQgetResult(session_))
            PQclear(result);
    }

    PGconn *session_;
    const char *statement_;
    bool open_ = false;
};

// Rows are sent in pieces of about this size, so a batch is never held twice.
constexpr qsizetype CopyPiece = 1 << 20;

// An empty row list starts no COPY at all. Rows are appended until the piece reaches CopyPiece,
// and it is then sent and cleared. The slack in the reserve gives room for the row that crosses
// the mark. The final remainder goes through put, which skips it when it is empty, and finish then
// collects the server's result.
template <typename Row, typename Append>
void copyInPieces(Connection &connection, const char *statement, const std::vector<Row> &rows, Append append)
{
    if (rows.empty())
        return;
    CopyIn copy(connection, statement);
    QByteArray piece;
    piece.reserve(CopyPiece + 4096);
    for (const Row &row : rows) {
        append(piece, row);
        if (piece.size() >= CopyPiece) {
            copy.put(piece);
            piece.clear();
        }
    }
    copy.put(piece);
    copy.finish();
}

} // namespace

// The columns are listed in the order appendTransaction writes them.
const char *const PostgresImportStore::TransactionCopy =
    "copy al3data.al3transactions (transaction_id, message_address, line, \"type\", transaction_type, import_by, "
    "path_id, session_id, import_date, transaction_date, transaction_effective_date, assigned, active, \"current\", "
    "al3_line, sync_flag, keyfield_search, company_insured_id, agency_insured_id, special_id, naic, policy_number, "
    "policy_number_masked, policy_number_raw, lob_code, lob_subcode, premium, premium_quoted, premium_commission, "
    "npn, origin_date, period_start_date, period_end_date, termination_reason) from stdin";
const char *const PostgresImportStore::GroupCopy =
    "copy al3data.al3groups (transaction_id, group_id, message_address, \"group\", \"table\", level, iteration, "
    "parent_group, parent_table, parent_level, parent_iteration, al3_line) from stdin";

// The whole text for the rows is built in one buffer, to be sent later in one piece by copyRows.
void PostgresImportStore::appendCopyRows(QByteArray &out, const std::vector<ImportBatch::Transaction> &rows)
{
    for (const auto &t : rows)
        appendTransaction(out, t);
}

void PostgresImportStore::appendCopyRows(QByteArray &out, const std::vector<ImportBatch::Group> &rows)
{
    for (const auto &g : rows)
        appendGroup(out, g);
}

// The prepared text is sent in a single put; a failure throws only after the session is ready for
// statements again.
void PostgresImportStore::copyRows(Connection &connection, const char *copyStatement, const QByteArray &text)
{
    CopyIn copy(connection, copyStatement);
    copy.put(text);
    copy.finish();
}

void PostgresImportStore::insertTransactions(const std::vector<ImportBatch::Transaction> &rows)
{
    // writing_ chooses between literal insert statements and COPY in pieces.
    if (writing_ == RowWriting::MultiRowInsert)
        insertTransactionsByStatements(rows);
    else
        copyInPieces(connection_, TransactionCopy, rows, appendTransaction);
}

void PostgresImportStore::insertGroups(const std::vector<ImportBatch::Group> &rows)
{
    if (writing_ == RowWriting::MultiRowInsert)
        insertGroupsByStatements(rows);
    else
        copyInPieces(connection_, GroupCopy, rows, appendGroup);
}

CompanyPolicyFormat PostgresImportStore::policyFormat(const QString &companyCode)
{
    // Outside a transaction, the format is read by the base class, without any lock.
    if (!connection_.inTransaction())
        return ImportRowStore::policyFormat(companyCode);
    return policyFormatForWrite(companyCode);
}

CompanyPolicyFormat PostgresImportStore::policyFormatForWrite(const QString &companyCode)
{
    // "for share" waits for a re-format of the carrier, which holds the row
    // by its update until it commits, and keeps it from starting until this
    // batch commits. The lock lasts as long as the transaction: a format read
    // under it earlier in the same transaction is still the one saved.
    const bool sameTransaction = connection_.inTransaction() && sharedSerial_ == connection_.transactionSerial();
    // The cache is valid only while the same transaction is open: a new transaction serial clears
    // it, and the serial is recorded for the next call. A call outside any transaction reads
    // without caching.
    if (sameTransaction) {
        if (const auto it = sharedFormats_.constFind(companyCode); it != sharedFormats_.cend())
            return it.value();
    } else {
        sharedFormats_.clear();
        sharedSerial_ = connection_.transactionSerial();
    }
    // " for share" is appended to the read, so the row lock described above is taken.
    const CompanyPolicyFormat format = readPolicyFormat(connection_, companyCode, QStringLiteral(" for share"));
    if (connection_.inTransaction())
        sharedFormats_.insert(companyCode, format);
    return format;
}

} // namespace al3
