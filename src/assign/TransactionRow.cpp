/*
 * Fills a TransactionRow from one result record by reading every column by name. The reader turns
 * a column the record lacks into a null value, so the record's column order and any extra columns
 * do not matter.
 */
#include "assign/TransactionRow.h"

#include "store/Query.h"

#include <QVariant>

namespace al3 {

namespace {

// Looks columns up by name in the borrowed record and converts them with QVariant's conversions.
class Reader {
public:
    explicit Reader(const QSqlRecord &record) : record_(record) {}

    QVariant value(const char *name) const
    {
        // indexOf gives -1 for an unknown name. The invalid QVariant returned then reads as empty
        // text, 0 or false.
        const int index = record_.indexOf(QLatin1String(name));
        return index < 0 ? QVariant() : record_.value(index);
    }
    QString text(const char *name) const { return value(name).toString(); }
    int integer(const char *name) const { return value(name).toInt(); }
    double number(const char *name) const { return value(name).toDouble(); }
    bool logical(const char *name) const { return value(name).toBool(); }
    QDate date(const char *name) const { return dateFromVariant(value(name)); }

private:
    // A reference only, so the reader must not outlive the record; fromRecord keeps it for the
    // length of the call.
    const QSqlRecord &record_;
};

} // namespace

TransactionRow TransactionRow::fromRecord(const QSqlRecord &record)
{
    const Reader r(record);
    TransactionRow row;
    row.transactionId = r.integer("transaction_id");
    row.messageAddress = r.text("message_address");
    row.line = r.text("line");
    row.type = r.text("type");
    row.transactionType = r.text("transaction_type");
    row.importBy = r.integer("import_by");
    row.pathId = r.integer("path_id");
    row.sessionId = r.integer("session_id");
    row.importDate = r.date("import_date");
    row.transactionDate = r.date("transaction_date");
    row.transactionEffectiveDate = r.date("transaction_effective_date");
    row.assigned = r.logical("assigned");
    row.current = r.logical("current");
    row.syncFlag = r.logical("sync_flag");
    row.keyfieldSearch = r.text("keyfield_search");
    row.naic = r.text("naic");
    row.policyNumber = r.text("policy_number");
    row.policyNumberMasked = r.text("policy_number_masked");
    row.lobCode = r.text("lob_code");
    row.premium = r.number("premium");
    row.periodStartDate = r.date("period_start_date");
    row.periodEndDate = r.date("period_end_date");
    row.terminationReason = r.text("termination_reason");
    row.assignedTo = r.integer("assigned_to");
    row.al3CompanyName = r.text("al3_company_name");
    row.kavCompanyName = r.text("kav_company_name");
    return row;
}

} // namespace al3
