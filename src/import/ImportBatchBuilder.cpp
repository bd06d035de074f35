/*
 * Turns normalised download lines into batch rows, one add call per line in file order. A message
 * header sets the sender kept in the state, a transaction header opens a new transaction row, and
 * each later record updates the open transaction and, unless it is an envelope record, also
 * becomes a group row pointing at it. The state carries the sender and the counts from batch to
 * batch, while restart resets open_ and commercial_, so a batch must begin at a transaction header
 * or at the file's start. Company formats are loaded once per code and cached, and each batch
 * records the ones it used so the writer can check them.
 */
#include "import/ImportBatchBuilder.h"

#include "format/AL3Record.h"
#include "format/DownloadFormatError.h"
#include "format/RecordValues.h"
#include "format/SearchKey.h"

#include <algorithm>

namespace al3 {

namespace {

// Senders whose downloads need special handling.
const QString SixDigitDateSender = QStringLiteral("GEN814ERIEINS");  // 6-digit transaction dates come first
const QString PolicySuffixSender = QStringLiteral("IBM216PROGRESS"); // policy numbers carry a suffix

} // namespace

// The year is read once here, so every six-digit date of the file gets its century from the same
// year.
ImportBatchBuilder::ImportBatchBuilder(Connection &connection, const QString &filePath, const ImportOptions &options)
    : connection_(connection), filePath_(filePath), options_(options), currentYear_(QDate::currentDate().year())
{
}

void ImportBatchBuilder::restart(const State &state)
{
    state_ = state;
    // No transaction is open in the new batch: until the next header, records are counted as
    // skipped instead of being attached to a row of the last batch.
    open_ = -1;
    commercial_ = false;
}

void ImportBatchBuilder::add(const QString &line, int recordNumber, ImportBatch &batch)
{
    const AL3Record record(line);
    const QString code = groupCode(record.text());
    // A message header makes no row. It only sets the sender for the transaction headers that
    // follow.
    if (code == u"1MHG") {
        state_.messageAddress = record.field(11, 18);
        return;
    }
    if (code == u"2TRG") {
        insertTransaction(record, recordNumber, batch);
        return;
    }
    // Blank records are dropped after the header checks, so they are neither counted as skipped
    // nor stored as groups.
    if (record.isBlank())
        return;
    if (open_ < 0) {
        // No transaction header yet: nothing to attach the record to.
        ++state_.skippedRecords;
        return;
    }
    // The header is read first, so a record that fails changes nothing.
    ImportBatch::Group group;
    const bool stored = readGroup(record, code, recordNumber, group);
    // open_ indexes this batch's transactions: restart clears it and insertTransaction sets it
    // from the batch it is given.
    ImportBatch::Transaction &t = batch.transactions[open_];
    if (code == u"5BIS") {
        t.hasInsured = true;
        t.keyfieldSearch = buildSearchKey(commercial_, record.field(31, 60));
        t.companyInsuredId = record.field(91, 30);
        t.agencyInsuredId = record.field(121, 30);
    } else if (code == u"5ISI" || code == u"5NID") {
        // Each of the two groups has the id at its own position. An empty id leaves any id set by
        // an earlier record in place.
        const QString id = code == u"5ISI" ? record.field(85, 9) : record.field(31, 9);
        if (!id.isEmpty()) {
            t.hasSpecialId = true;
            t.specialId = id;
        }
    } else if (code == u"5BPI") {
        updatePolicy(record, t, batch);
    } else if (code == u"5CNR") {
        t.hasTermination = true;
        t.terminationReason = record.field(32, 2);
    }
    // The transaction fields above are set even for groups that readGroup does not store. Only a
    // stored group is added and counted.
    if (stored) {
        batch.groups.push_back(std::move(group));
        ++state_.groups;
    }
}

void ImportBatchBuilder::insertTransaction(const AL3Record &record, int recordNumber, ImportBatch &batch)
{
    const QString &text = record.text();
    QDate transactionDate;
    QDate effectiveDate;
    // For this sender the six-digit fields are read first. When a date is not valid there,
    // readDateField is used with the same arguments as for every other sender.
    if (state_.messageAddress == SixDigitDateSender) {
        transactionDate = readSixDigitDate(text, 147, currentYear_);
        if (!transactionDate.isValid())
            transactionDate = readDateField(text, 197, 8, 6, 147, currentYear_);
        effectiveDate = readSixDigitDate(text, 161, currentYear_);
        if (!effectiveDate.isValid())
            effectiveDate = readDateField(text, 205, 8, 6, 161, currentYear_);
    } else {
        transactionDate = readDateField(text, 197, 8, 6, 147, currentYear_);
        effectiveDate = readDateField(text, 205, 8, 6, 161, currentYear_);
    }
    // A missing date is taken from the other one, so the record is rejected only when both are
    // invalid.
    if (!transactionDate.isValid())
        transactionDate = effectiveDate;
    if (!effectiveDate.isValid())
        effectiveDate = transactionDate;
    if (!transactionDate.isValid()) {
        // The error shows the eight-character field, or the six-character one when the first is
        // empty.
        const QString shown = record.field(197, 8).isEmpty() ? record.field(147, 6) : record.field(197, 8);
        throw DownloadFormatError(filePath_, recordNumber, QStringLiteral("2TRG"), shown,
                                  QStringLiteral("is no valid transaction date, and the transaction has no valid "
                                                 "effective date either"));
    }
    // The transaction date is never later than the effective date: a transaction on 03/10 with an
    // effective date of 03/01 stores 03/01 for both.
    if (effectiveDate < transactionDate)
        transactionDate = effectiveDate;

    ImportBatch::Transaction t;
    t.messageAddress = state_.messageAddress;
    t.type = record.field(25, 1);
    t.line = record.field(26, 5);
    t.transactionType = record.field(168, 3);
    t.importBy = options_.importBy;
    t.pathId = options_.pathId;
    t.sessionId = options_.sessionId;
    t.importDate = options_.importDate.date();
    t.transactionDate = transactionDate;
    t.effectiveDate = effectiveDate;
    t.al3Line = text;
    // The commercial flag stays as this header set it for every record up to the next header.
    commercial_ = t.type == u"C";
    batch.transactions.push_back(std::move(t));
    open_ = int(batch.transactions.size()) - 1;
    state_.seenTransaction = true;
    ++state_.transactions;
}

void ImportBatchBuilder::updatePolicy(const AL3Record &record, ImportBatch::Transaction &t, ImportBatch &batch)
{
    // The stem replaces the raw number before masking, so policyNumberRaw and both masked numbers
    // lack the suffix.
    QString raw = record.field(31, 25);
    if (state_.messageAddress == PolicySuffixSender)
        raw = policyNumberStem(raw);
    const QString companyCode = record.field(66, 6);
    const CompanyPolicyFormat &format = formatOf(companyCode);
    // The first format used for a company in this batch is kept, so the writer can compare it with
    // the format saved at write time.
    if (!batch.formats.contains(companyCode))
        batch.formats.insert(companyCode, format);
    const QString policyNumber = applyPolicyMask(raw, format.basePolicyMask, format.removeLast);

    // A second policy record that moves the transaction to another policy
    // number: the number it leaves chooses its current transaction again, so
    // it is not left without one.
    if (t.hasPolicy && t.policyNumber != policyNumber)
        batch.marks.insert(t.policyNumber, t.naic);

    const QString &text = record.text();
    t.hasPolicy = true;
    t.naic = companyCode;
    t.policyNumber = policyNumber;
    t.policyNumberMasked = applyPolicyMask(raw, format.policyMask, format.removeLast);
    t.policyNumberRaw = raw;
    t.lobCode = record.field(72, 5);
    t.lobSubcode = record.field(77, 4);
    t.premium = readSignedAmount(text, 112);
    t.premiumQuoted = readSignedAmount(text, 286);
    t.premiumCommission = readSignedAmount(text, 307);
    t.npn = record.field(298, 9);
    t.originDate = readDateField(text, 101, 8, 0, -1, currentYear_);
    t.periodStartDate = readDateField(text, 258, 8, 6, 81, currentYear_);
    t.periodEndDate = readDateField(text, 266, 8, 6, 87, currentYear_);
    // Marks map policy numbers to companies. Inserting a number that is already there replaces its
    // company.
    batch.marks.insert(policyNumber, companyCode);
}

bool ImportBatchBuilder::readGroup(const AL3Record &record, const QString &code, int recordNumber,
                                   ImportBatch::Group &g) const
{
    // Empty codes and codes starting with 1, 2 or 3 make no group row, though add still applies
    // them to the transaction.
    if (code.isEmpty() || code.startsWith(u'1') || code.startsWith(u'2') || code.startsWith(u'3'))
        return false; // envelope records are not stored
    const QString &text = record.text();
    // A throw here comes before add touches the transaction or the batch, so both stay as they
    // were.
    const auto number = [&](int start, int length) {
        int value = 0;
        if (!readHeaderNumber(text, start, length, value))
            throw DownloadFormatError(filePath_, recordNumber, code, record.field(start, length),
                                      QStringLiteral("at position %1 of the group header is not a number").arg(start));
        return value;
    };
    g.transactionIndex = open_;
    g.messageAddress = state_.messageAddress;
    g.group = code;
    g.level = number(12, 1);
    g.iteration = number(13, 4);
    g.parentLevel = number(22, 1);
    g.parentIteration = number(23, 4);
    g.al3Line = text;
    return true;
}

QString ImportBatchBuilder::groupCode(const QString &text)
{
    // Only a four-character code of characters above space, '?' excluded, is cached. Any other
    // code is read through AL3Record::readField.
    const QStringView raw = QStringView(text).left(4);
    const bool plain =
        raw.size() == 4 && std::all_of(raw.begin(), raw.end(), [](QChar c) { return c.unicode() > 32 && c != u'?'; });
    if (!plain)
        return AL3Record::readField(text, 1, 4);
    // The slot is a base-31 hash of the four characters, taken modulo 64. For 5BIS it is
    // ((53*31+66)*31+73)*31+83 = 1644695, which is slot 23. A slot holding another code is
    // overwritten.
    std::size_t slot = 0;
    for (const QChar c : raw)
        slot = slot * 31 + c.unicode();
    QString &cached = codes_[slot % codes_.size()];
    // Returning the cached QString lets each group row share its characters through Qt's implicit
    // sharing.
    if (cached != raw)
        cached = raw.toString();
    return cached;
}

void ImportBatchBuilder::adoptFormats(const QHash<QString, CompanyPolicyFormat> &formats)
{
    // Insert replaces an entry already cached, so formats the writer reconciled override the ones
    // loaded earlier.
    for (auto it = formats.cbegin(); it != formats.cend(); ++it)
        formats_.insert(it.key(), it.value());
}

const CompanyPolicyFormat &ImportBatchBuilder::formatOf(const QString &companyCode)
{
    auto it = formats_.find(companyCode);
    if (it == formats_.end())
        it = formats_.insert(companyCode, loadFormat_ ? loadFormat_(companyCode)
                                                      : loadCompanyPolicyFormat(connection_, companyCode));
    return it.value();
}

} // namespace al3
