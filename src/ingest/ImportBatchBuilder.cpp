#include "ingest/ImportBatchBuilder.h"

#include "al3view/SearchKey.h"
#include "al3view/ValueFormat.h"
#include "ingest/AL3Record.h"
#include "ingest/DownloadFormatError.h"
#include "store/SqlLiterals.h"

namespace al3 {

namespace {

// Senders whose downloads need special handling.
const QString ErieSender = QStringLiteral("GEN814ERIEINS");      // 6-digit transaction dates come first
const QString ProgressSender = QStringLiteral("IBM216PROGRESS"); // policy numbers carry a suffix

// "mm/dd/yyyy" as the date routines write it; anything else is no date.
QDate ParseDate(const QString &monthDayYear)
{
    if (monthDayYear.size() != 10 || monthDayYear.at(2) != u'/' || monthDayYear.at(5) != u'/')
        return {};
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 3, 6};
    const int lengths[3] = {2, 2, 4};
    for (int p = 0; p < 3; ++p) {
        for (int i = starts[p]; i < starts[p] + lengths[p]; ++i) {
            const QChar c = monthDayYear.at(i);
            if (c < u'0' || c > u'9')
                return {};
            parts[p] = parts[p] * 10 + (c.unicode() - u'0');
        }
    }
    return QDate(parts[2], parts[0], parts[1]); // invalid when it is no calendar date
}

// A number of the group header by the field-reading rule (trimmed, "?"
// deleted, empty is 0), read without making a string. False when it is no
// whole number.
bool HeaderNumber(QStringView record, int start, int length, int &value)
{
    QStringView field = start <= record.size() ? record.mid(start - 1, length) : QStringView();
    while (!field.isEmpty() && field.front().unicode() <= 32)
        field = field.mid(1);
    while (!field.isEmpty() && field.back().unicode() <= 32)
        field.chop(1);
    value = 0;
    bool negative = false;
    bool signAllowed = true;
    bool digits = false;
    for (const QChar c : field) {
        if (c == u'?')
            continue;
        if (signAllowed && (c == u'-' || c == u'+')) {
            negative = c == u'-';
            signAllowed = false;
        } else if (c >= u'0' && c <= u'9') {
            value = value * 10 + (c.unicode() - u'0');
            signAllowed = false;
            digits = true;
        } else {
            return false;
        }
    }
    if (!digits && !signAllowed)
        return false; // a sign alone
    if (negative)
        value = -value;
    return true;
}

// The field at start as a view, cut at the record's end.
QStringView Raw(const QString &record, int start, int length)
{
    return start <= record.size() ? QStringView(record).mid(start - 1, length) : QStringView();
}

// Year, month and day of a field of exactly `length` digits; false otherwise.
bool Digits(QStringView field, int length, int parts[3])
{
    if (field.size() != length)
        return false;
    int value = 0;
    for (const QChar c : field) {
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c.unicode() - u'0');
    }
    parts[0] = value / 10000; // the year: four digits, or two of a six-digit date
    parts[1] = value / 100 % 100;
    parts[2] = value % 100;
    return true;
}

// A field the reading rule turns into nothing: only blanks, controls and "?".
bool Blank(QStringView field)
{
    for (const QChar c : field)
        if (c.unicode() > 32 && c != u'?')
            return false;
    return true;
}

// A date field with an optional six-digit alternative, as a date (invalid
// when empty or no date). Plain digit fields, nearly all of them, are read
// directly; anything else goes through SqlDate and the date rules.
QDate DateField(const QString &record, int start, int length, int alternativeLength, int alternativeStart,
                int currentYear)
{
    const QStringView field = Raw(record, start, length);
    int parts[3];
    if (length == 8 && field != u"00000000" && Digits(field, 8, parts))
        return QDate(parts[0], parts[1], parts[2]);
    if (alternativeStart != -1 && alternativeLength == 6 && (Blank(field) || field == u"00000000")
        && Digits(Raw(record, alternativeStart, 6), 6, parts)) {
        const int century = currentYear % 100 + 5 < parts[0] ? 1900 : 2000; // the rule of ExpandYear
        return QDate(century + parts[0], parts[1], parts[2]);
    }
    return ParseDate(SqlDate(record, start, length, false, alternativeLength, alternativeStart));
}

// A 12-character amount with a trailing sign and two implied decimals; zero
// and no amount are both empty.
QString Amount(const AL3Record &record, int start)
{
    // Eleven digits and a sign, as carriers send them, are read directly:
    // no leading zeros, a period only before decimals that are not zero.
    const QStringView raw = Raw(record.text(), start, 12);
    if (raw.size() == 12 && (raw.back() == u'+' || raw.back() == u'-')) {
        qint64 cents = 0;
        bool digits = true;
        for (int i = 0; i < 11 && digits; ++i) {
            digits = raw.at(i) >= u'0' && raw.at(i) <= u'9';
            cents = cents * 10 + (raw.at(i).unicode() - u'0');
        }
        if (digits) {
            if (cents == 0)
                return {};
            QString value = (raw.back() == u'-' ? QStringLiteral("-") : QString()) + QString::number(cents / 100);
            if (const qint64 fraction = cents % 100; fraction != 0)
                value += fraction % 10 == 0 ? QStringLiteral(".%1").arg(fraction / 10)
                                            : QStringLiteral(".%1").arg(fraction, 2, 10, QLatin1Char('0'));
            return value;
        }
    }
    const QString value = FormatByDataType(QStringLiteral("S2"), record.field(start, 12));
    return value == QLatin1String("0") ? QString() : value;
}

// The part of a raw policy number before its first dash, digits only, at
// least eight of them (zeros in front).
QString ProgressPolicyNumber(const QString &raw)
{
    const QString stem = raw.section(QLatin1Char('-'), 0, 0);
    QString digits;
    for (const QChar c : stem)
        if (c >= u'0' && c <= u'9')
            digits += c;
    return PadLeft(digits, 8, u'0');
}

} // namespace

ImportBatchBuilder::ImportBatchBuilder(Connection &connection, const QString &filePath, const ImportOptions &options)
    : connection_(connection), filePath_(filePath), options_(options), currentYear_(QDate::currentDate().year())
{
}

void ImportBatchBuilder::restart(const State &state)
{
    state_ = state;
    open_ = -1;
    commercial_ = false;
}

void ImportBatchBuilder::add(const QString &line, int recordNumber, ImportBatch &batch)
{
    const AL3Record record(line);
    const QString code = record.groupCode();
    if (code == u"1MHG") {
        state_.messageAddress = record.field(11, 18);
        return;
    }
    if (code == u"2TRG") {
        insertTransaction(record, recordNumber, batch);
        return;
    }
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
    ImportBatch::Transaction &t = batch.transactions[open_];
    if (code == u"5BIS") {
        t.hasInsured = true;
        t.keyfieldSearch = BuildSearchKey(commercial_, record.field(31, 60));
        t.companyInsuredId = record.field(91, 30);
        t.agencyInsuredId = record.field(121, 30);
    } else if (code == u"5ISI" || code == u"5NID") {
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
    if (state_.messageAddress == ErieSender) {
        transactionDate = ParseDate(FormatDateDT6(record.field(147, 6)));
        if (!transactionDate.isValid())
            transactionDate = DateField(text, 197, 8, 6, 147, currentYear_);
        effectiveDate = ParseDate(FormatDateDT6(record.field(161, 6)));
        if (!effectiveDate.isValid())
            effectiveDate = DateField(text, 205, 8, 6, 161, currentYear_);
    } else {
        transactionDate = DateField(text, 197, 8, 6, 147, currentYear_);
        effectiveDate = DateField(text, 205, 8, 6, 161, currentYear_);
    }
    if (!transactionDate.isValid())
        transactionDate = effectiveDate;
    if (!effectiveDate.isValid())
        effectiveDate = transactionDate;
    if (!transactionDate.isValid()) {
        const QString shown = record.field(197, 8).isEmpty() ? record.field(147, 6) : record.field(197, 8);
        throw DownloadFormatError(filePath_, recordNumber, QStringLiteral("2TRG"), shown,
                                  QStringLiteral("is no valid transaction date, and the transaction has no valid "
                                                 "effective date either"));
    }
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
    commercial_ = t.type == u"C";
    batch.transactions.push_back(std::move(t));
    open_ = int(batch.transactions.size()) - 1;
    state_.seenTransaction = true;
    ++state_.transactions;
}

void ImportBatchBuilder::updatePolicy(const AL3Record &record, ImportBatch::Transaction &t, ImportBatch &batch)
{
    QString raw = record.field(31, 25);
    if (state_.messageAddress == ProgressSender)
        raw = ProgressPolicyNumber(raw);
    const QString companyCode = record.field(66, 6);
    const CompanyPolicyFormat &format = formatOf(companyCode);
    const QString policyNumber = ApplyPolicyMask(raw, format.basePolicyMask, format.removeLast);

    // A second policy record that moves the transaction to another policy
    // number: the number it leaves chooses its current transaction again, so
    // it is not left without one.
    if (t.hasPolicy && t.policyNumber != policyNumber)
        batch.marks.insert(t.policyNumber, t.naic);

    const QString &text = record.text();
    t.hasPolicy = true;
    t.naic = companyCode;
    t.policyNumber = policyNumber;
    t.policyNumberMasked = ApplyPolicyMask(raw, format.policyMask, format.removeLast);
    t.policyNumberRaw = raw;
    t.lobCode = record.field(72, 5);
    t.lobSubcode = record.field(77, 4);
    t.premium = Amount(record, 112);
    t.premiumQuoted = Amount(record, 286);
    t.premiumCommission = Amount(record, 307);
    t.npn = record.field(298, 9);
    t.originDate = DateField(text, 101, 8, 0, -1, currentYear_);
    t.periodStartDate = DateField(text, 258, 8, 6, 81, currentYear_);
    t.periodEndDate = DateField(text, 266, 8, 6, 87, currentYear_);
    batch.marks.insert(policyNumber, companyCode);
}

bool ImportBatchBuilder::readGroup(const AL3Record &record, const QString &code, int recordNumber,
                                   ImportBatch::Group &g) const
{
    if (code.isEmpty() || code.startsWith(u'1') || code.startsWith(u'2') || code.startsWith(u'3'))
        return false; // envelope records are not stored
    const QString &text = record.text();
    const auto number = [&](int start, int length) {
        int value = 0;
        if (!HeaderNumber(text, start, length, value))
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

const CompanyPolicyFormat &ImportBatchBuilder::formatOf(const QString &companyCode)
{
    auto it = formats_.find(companyCode);
    if (it == formats_.end())
        it = formats_.insert(companyCode, LoadCompanyPolicyFormat(connection_, companyCode));
    return it.value();
}

} // namespace al3
