/*
 * Writes an import's transactions and groups, and reads the policy rows it checks, through
 * statements prepared once on a Connection's raw SQLite handle and reused for every row. Each
 * Statement binds values from buffers it owns, one per parameter number, bound with SQLITE_STATIC,
 * so those buffers must stay unchanged until run or row steps the statement. narrowAscii and
 * amountValue are fast paths for ASCII text and plain amounts and fall back to the general
 * conversions otherwise. A query must be stepped until row returns false, because only then is it
 * reset for its next use.
 */
#include "store/SqliteImportStore.h"

#include "store/Connection.h"
#include "store/DatabaseError.h"

#include <QByteArray>
#include <sqlite3.h>
#include <string>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace al3 {

namespace {

// Copies the UTF-16 text into out one byte a character; false when some
// character is not ASCII (out then holds no usable text). Records are a few
// hundred characters, so the copy goes sixteen characters at a time.
bool narrowAscii(const char16_t *in, std::size_t size, char *out)
{
    std::size_t k = 0;
#ifdef __SSE2__
    // Each pass loads 16 UTF-16 units, packs them to bytes (values above 255 saturate) and ORs
    // them into high; one test after the loop rejects the text if any unit was 0x80 or more, and
    // then the tail is skipped.
    __m128i high = _mm_setzero_si128();
    for (; k + 16 <= size; k += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + k));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + k + 8));
        high = _mm_or_si128(high, _mm_or_si128(a, b));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + k), _mm_packus_epi16(a, b));
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(high, _mm_set1_epi16(short(0xFF80))), _mm_setzero_si128())) !=
        0xFFFF)
        return false;
#endif
    // The last size mod 16 units, or all of them without SSE2, are copied and checked one at a
    // time.
    char16_t rest = 0;
    for (; k < size; ++k) {
        out[k] = char(in[k]);
        rest |= in[k];
    }
    return rest < 0x80;
}

// The number an amount text stands for, as QString::toDouble reads it. The
// plain form readSignedAmount writes ("-1234.5") is read as whole cents
// divided by 100: both are exact, so the division rounds the decimal value
// correctly, just as toDouble does, for a fraction of its cost (up to 13
// digits, so the cents stay exact in a double).
double amountValue(const QString &text)
{
    QStringView rest(text);
    // Example: -1234.5 gives cents 12345 with decimals 1, is scaled once to 123450, and becomes
    // 1234.50, negated.
    const bool negative = rest.startsWith(u'-');
    if (negative)
        rest = rest.mid(1);
    qint64 cents = 0;
    int digits = 0;
    int decimals = -1; // digits after the point; -1 before it
    for (const QChar c : rest) {
        if (c == u'.' && decimals < 0) {
            decimals = 0;
        } else if (c >= u'0' && c <= u'9' && ++digits <= 13 && decimals < 2) {
            cents = cents * 10 + (c.unicode() - u'0');
            if (decimals >= 0)
                ++decimals;
        } else {
            return text.toDouble();
        }
    }
    if (digits == 0 || decimals == 0)
        return text.toDouble();
    for (int k = qMax(decimals, 0); k < 2; ++k)
        cents *= 10;
    const double value = double(cents) / 100.0;
    return negative ? -value : value;
}

} // namespace

// One prepared statement; values are bound by 1-based position and the
// converted texts are kept alive until the statement has run.
class SqliteImportStore::Statement {
public:
    Statement(sqlite3 *db, const char *sql) : db_(db), sql_(sql)
    {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK)
            fail();
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // The value as UTF-8 in a buffer kept per parameter, so binding allocates
    // nothing once the buffers have grown (nearly every value is ASCII).
    void text(int i, const QString &value)
    {
        // The buffer is first sized to the UTF-16 length, which equals the UTF-8 length only when
        // every character is ASCII; otherwise it is replaced by the full UTF-8 conversion.
        std::string &buffer = texts_[i];
        const std::size_t size = std::size_t(value.size());
        buffer.resize(size);
        if (!narrowAscii(reinterpret_cast<const char16_t *>(value.constData()), size, buffer.data()))
            buffer = value.toUtf8().toStdString();
        sqlite3_bind_text(stmt_, i, buffer.data(), int(buffer.size()), SQLITE_STATIC);
    }
    // A field of the record by the reading rule (trimmed, "?" deleted),
    // written straight into the buffer.
    void field(int i, const QString &record, int start, int length)
    {
        const QStringView view = AL3Record::trimmedField(record, start, length);
        std::string &buffer = texts_[i];
        buffer.clear();
        for (const QChar c : view) {
            // Any non-ASCII character abandons the byte copy and binds the field through readField
            // and text instead.
            if (c.unicode() >= 0x80) {
                text(i, AL3Record::readField(record, start, length));
                return;
            }
            if (c != u'?')
                buffer.push_back(char(c.unicode()));
        }
        sqlite3_bind_text(stmt_, i, buffer.data(), int(buffer.size()), SQLITE_STATIC);
    }
    void textOrNull(int i, bool present, const QString &value) { present ? text(i, value) : null(i); }
    void integer(int i, qint64 value) { sqlite3_bind_int64(stmt_, i, value); }
    void null(int i) { sqlite3_bind_null(stmt_, i); }
    // yyyy-mm-dd, the form dates are stored in on this engine.
    void date(int i, const QDate &value)
    {
        int year = 0, month = 0, day = 0;
        // An invalid date or a year outside 1 to 9999 binds null, so the text written is always
        // exactly ten characters.
        if (!value.isValid() || (value.getDate(&year, &month, &day), year < 1 || year > 9999)) {
            null(i);
            return;
        }
        std::string &buffer = texts_[i];
        buffer.resize(10);
        // Writes the number's last `digits` decimal digits from right to left with leading zeros,
        // so year 987 becomes 0987.
        const auto put = [&buffer](std::size_t at, int digits, int number) {
            for (int k = digits - 1; k >= 0; --k, number /= 10)
                buffer[at + std::size_t(k)] = char('0' + number % 10);
        };
        put(0, 4, year);
        buffer[4] = '-';
        put(5, 2, month);
        buffer[7] = '-';
        put(8, 2, day);
        sqlite3_bind_text(stmt_, i, buffer.data(), 10, SQLITE_STATIC);
    }
    void amount(int i, const QString &value)
    {
        // An empty amount binds null rather than zero.
        if (value.isEmpty())
            null(i);
        else
            sqlite3_bind_double(stmt_, i, amountValue(value));
    }

    // Runs a statement that returns no rows.
    void run()
    {
        const int rc = sqlite3_step(stmt_);
        // The statement is reset whether or not the step succeeded, so it can be run again;
        // sqlite3_reset keeps the bound values.
        sqlite3_reset(stmt_);
        if (rc != SQLITE_DONE)
            fail();
    }
    // Steps a query: true while there is a row; resets at the end.
    bool row()
    {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        // A query is reset only when it runs out of rows or fails, so a caller that stops early
        // leaves it in the middle of its scan.
        sqlite3_reset(stmt_);
        if (rc != SQLITE_DONE)
            fail();
        return false;
    }
    QString columnText(int c) const
    {
        if (sqlite3_column_type(stmt_, c) == SQLITE_NULL)
            return {};
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt_, c)),
                                 sqlite3_column_bytes(stmt_, c));
    }
    qint64 columnInteger(int c) const { return sqlite3_column_int64(stmt_, c); }

private:
    [[noreturn]] void fail() const
    {
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db_)), QString::fromUtf8(sql_));
    }

    sqlite3 *db_;
    QByteArray sql_;
    sqlite3_stmt *stmt_ = nullptr;
    // One buffer per parameter number, indexed directly by the 1-based position, so positions go
    // up to 39.
    std::string texts_[40];
};

SqliteImportStore::SqliteImportStore(Connection &connection)
    : ImportRowStore(connection), db_(connection.sqliteHandle())
{
    if (!db_)
        throw DatabaseError(QStringLiteral("The SQLite handle of the connection is not available."));
    // assigned, active and sync_flag are fixed at 0, 1 and 0 in the text; the 31 numbered
    // parameters follow the other columns in order, as insertTransactions binds them.
    insertTransaction_ = std::make_unique<Statement>(
        db_, "insert into al3data.al3transactions (transaction_id, message_address, line, \"type\", "
             "transaction_type, import_by, path_id, session_id, import_date, transaction_date, "
             "transaction_effective_date, assigned, active, \"current\", al3_line, sync_flag, keyfield_search, "
             "company_insured_id, agency_insured_id, special_id, naic, policy_number, policy_number_masked, "
             "policy_number_raw, lob_code, lob_subcode, premium, premium_quoted, premium_commission, npn, "
             "origin_date, period_start_date, period_end_date, termination_reason) values (?1, ?2, ?3, ?4, ?5, "
             "?6, ?7, ?8, ?9, ?10, ?11, 0, 1, ?12, ?13, 0, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, "
             "?24, ?25, ?26, ?27, ?28, ?29, ?30, ?31)");
    insertGroup_ = std::make_unique<Statement>(
        db_, "insert into al3data.al3groups (transaction_id, group_id, message_address, \"group\", \"table\", "
             "level, iteration, parent_group, parent_table, parent_level, parent_iteration, al3_line) values "
             "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
    selectPolicy_ = std::make_unique<Statement>(
        db_, "select transaction_id, naic, transaction_date, transaction_effective_date, \"current\" from "
             "al3data.al3transactions where policy_number = ?1");
    updateCurrent_ = std::make_unique<Statement>(
        db_, "update al3data.al3transactions set \"current\" = ?1 where transaction_id = ?2");
    // Looked up by company code; policyFormat takes only the first row that comes back.
    selectFormat_ = std::make_unique<Statement>(
        db_, "select policy_mask, base_policy_mask, remove_last, kav_company_name from naiccodes where naic_code = ?1");
}

SqliteImportStore::~SqliteImportStore() = default;

std::vector<ImportRowStore::PolicyRow> SqliteImportStore::policyRows(const QStringList &policyNumbers)
{
    std::vector<PolicyRow> rows;
    Statement &s = *selectPolicy_;
    for (const QString &number : policyNumbers) {
        // The query runs once for each number; its rows carry the number that was asked for, and
        // dates that are not ISO text parse to invalid QDates.
        s.text(1, number);
        while (s.row()) {
            PolicyRow r;
            r.transactionId = int(s.columnInteger(0));
            r.naic = s.columnText(1);
            r.policyNumber = number;
            r.transactionDate = QDate::fromString(s.columnText(2), Qt::ISODate);
            r.effectiveDate = QDate::fromString(s.columnText(3), Qt::ISODate);
            r.current = s.columnInteger(4) != 0;
            rows.push_back(r);
        }
    }
    return rows;
}

void SqliteImportStore::setCurrent(const QList<int> &transactionIds, bool current)
{
    Statement &s = *updateCurrent_;
    for (const int id : transactionIds) {
        // Both parameters are bound again for every id and the update runs once per id; an empty
        // list does nothing.
        s.integer(1, current ? 1 : 0);
        s.integer(2, id);
        s.run();
    }
}

CompanyPolicyFormat SqliteImportStore::policyFormat(const QString &companyCode)
{
    Statement &s = *selectFormat_;
    s.text(1, companyCode);
    CompanyPolicyFormat format;
    // With no row, every field keeps its default.
    if (!s.row())
        return format;
    format.policyMask = s.columnText(0);
    format.basePolicyMask = s.columnText(1);
    format.removeLast = int(s.columnInteger(2));
    format.kavCompanyName = s.columnText(3);
    // The remaining rows are stepped through so the statement is reset for the next lookup.
    while (s.row()) {
    }
    return format;
}

void SqliteImportStore::insertTransactions(const std::vector<ImportBatch::Transaction> &rows)
{
    Statement &s = *insertTransaction_;
    for (const auto &t : rows) {
        s.integer(1, t.transactionId);
        s.text(2, t.messageAddress);
        s.text(3, t.line);
        s.text(4, t.type);
        s.text(5, t.transactionType);
        s.integer(6, t.importBy);
        s.integer(7, t.pathId);
        s.integer(8, t.sessionId);
        s.date(9, t.importDate);
        s.date(10, t.transactionDate);
        s.date(11, t.effectiveDate);
        s.integer(12, t.current ? 1 : 0);
        s.text(13, t.al3Line);
        // Columns for a part the transaction does not have are bound as null instead of their
        // texts.
        s.textOrNull(14, t.hasInsured, t.keyfieldSearch);
        s.textOrNull(15, t.hasInsured, t.companyInsuredId);
        s.textOrNull(16, t.hasInsured, t.agencyInsuredId);
        s.textOrNull(17, t.hasSpecialId, t.specialId);
        s.textOrNull(18, t.hasPolicy, t.naic);
        s.textOrNull(19, t.hasPolicy, t.policyNumber);
        s.textOrNull(20, t.hasPolicy, t.policyNumberMasked);
        s.textOrNull(21, t.hasPolicy, t.policyNumberRaw);
        s.textOrNull(22, t.hasPolicy, t.lobCode);
        s.textOrNull(23, t.hasPolicy, t.lobSubcode);
        // Amounts depend only on whether their text is empty, not on a presence flag.
        s.amount(24, t.premium);
        s.amount(25, t.premiumQuoted);
        s.amount(26, t.premiumCommission);
        s.textOrNull(27, t.hasPolicy, t.npn);
        s.date(28, t.originDate);
        s.date(29, t.periodStartDate);
        s.date(30, t.periodEndDate);
        s.textOrNull(31, t.hasTermination, t.terminationReason);
        s.run();
    }
}

void SqliteImportStore::insertGroups(const std::vector<ImportBatch::Group> &rows)
{
    Statement &s = *insertGroup_;
    for (const auto &g : rows) {
        s.integer(1, g.transactionId);
        s.integer(2, g.groupId);
        s.text(3, g.messageAddress);
        s.text(4, g.group);
        // Table, parent group and parent table are cut from the record at the group's fixed
        // offsets, with widths 1, 4 and 1.
        s.field(5, g.al3Line, ImportBatch::Group::TableStart, 1);
        s.integer(6, g.level);
        s.integer(7, g.iteration);
        s.field(8, g.al3Line, ImportBatch::Group::ParentGroupStart, 4);
        s.field(9, g.al3Line, ImportBatch::Group::ParentTableStart, 1);
        s.integer(10, g.parentLevel);
        s.integer(11, g.parentIteration);
        s.text(12, g.al3Line);
        s.run();
    }
}

} // namespace al3
