/*
 * Builds the fixed-position AL3 records of a sample download as byte arrays, each one through an
 * AL3RecordBuilder given a group code, a length, a version and the carrier's filler. messageHeader
 * and messageTrailer frame a message, and transaction appends one transaction's groups in a set
 * order: header, policy, insured and address, then name IDs or personal info, an optional
 * cancellation, forms, coverages and an optional remark. Carrier settings choose record lengths,
 * versions and which date forms are sent. The shared random generator picks reference numbers,
 * optional fields, forms and remarks.
 */
#include "samples/SampleGroupWriter.h"

#include "format/AL3RecordBuilder.h"

#include <QRandomGenerator>

namespace al3 {

namespace {

using Dates = SampleCarrierProfile::DateStyle;

// Agency identity shared by every record: the mailbox goes into each message header, the code and
// name into each transaction header.
const QByteArrayView AgencyMailbox("AGY0042SUMMIT");
const QByteArrayView AgencyCode("AGY0042");
const QByteArrayView AgencyName("SUMMIT INSURANCE AGENCY");

struct FormEntry {
    const char *line;
    const char *number;
    const char *description;
};

// Each row ties a form to a line code; a row with an empty line code is a common form that forms()
// adds to every commercial insured's transaction, whatever its line.
const FormEntry Forms[] = {
    {"AUTOP", "PP 00 01", "PERSONAL AUTO POLICY"},
    {"AUTOP", "PP 03 06", "TOWING AND LABOR COSTS COVERAGE"},
    {"AUTOP", "PP 01 82", "AMENDMENT OF POLICY PROVISIONS"},
    {"HOME", "HO 00 03", "HOMEOWNERS 3 - SPECIAL FORM"},
    {"HOME", "HO 04 90", "PERSONAL PROPERTY REPLACEMENT COST"},
    {"HOME", "HO 04 61", "SCHEDULED PERSONAL PROPERTY ENDORSEMENT"},
    {"DFIRE", "DP 00 03", "DWELLING PROPERTY 3 - SPECIAL FORM"},
    {"DFIRE", "DP 04 71", "AUTOMATIC INCREASE IN INSURANCE"},
    {"PUMBR", "DL 98 01", "PERSONAL UMBRELLA LIABILITY POLICY"},
    {"BOAT", "WC 01 00", "WATERCRAFT POLICY"},
    {"INMRP", "IM 70 01", "PERSONAL ARTICLES FLOATER"},
    {"BOP", "BP 00 03", "BUSINESSOWNERS COVERAGE FORM"},
    {"BOP", "BP 04 17", "EMPLOYMENT-RELATED PRACTICES EXCLUSION"},
    {"CPKGE", "CP 00 10", "BUILDING AND PERSONAL PROPERTY COVERAGE FORM"},
    {"CPKGE", "CG 00 01", "COMMERCIAL GENERAL LIABILITY COVERAGE FORM"},
    {"AUTOB", "CA 00 01", "BUSINESS AUTO COVERAGE FORM"},
    {"AUTOB", "CA 99 03", "AUTO MEDICAL PAYMENTS COVERAGE"},
    {"WORK", "WC 00 00 00", "WORKERS COMPENSATION AND EMPLOYERS LIABILITY"},
    {"WORK", "WC 00 03 13", "WAIVER OF OUR RIGHT TO RECOVER FROM OTHERS"},
    {"CGL", "CG 00 01", "COMMERCIAL GENERAL LIABILITY COVERAGE FORM"},
    {"CGL", "CG 20 10", "ADDITIONAL INSURED - OWNERS, LESSEES OR CONTRACTORS"},
    {"CUMBR", "CU 00 01", "COMMERCIAL LIABILITY UMBRELLA COVERAGE FORM"},
    {"", "IL 00 17", "COMMON POLICY CONDITIONS"},
};

// Limits and deductible of zero mean the field is left unwritten by coverages().
struct CoverageEntry {
    const char *line;
    const char *code;
    int limit1;
    int limit2;
    int deductible;
    int share; // percent of the premium
    const char *description;
};

// Rows with an empty line code serve every line other than AUTOP, HOME and AUTOB (see forLine).
// Within each line the shares add up to 100: AUTOP 30+15+5+8+14+26+2, HOME 55+5+20+5+10+5, AUTOB
// 60+15+25, common 55+40+5.
const CoverageEntry Coverages[] = {
    {"AUTOP", "BI", 100000, 300000, 0, 30, "BODILY INJURY"},
    {"AUTOP", "PD", 100000, 0, 0, 15, "PROPERTY DAMAGE"},
    {"AUTOP", "MEDPM", 5000, 0, 0, 5, "MEDICAL PAYMENTS"},
    {"AUTOP", "UM", 100000, 300000, 0, 8, "UNINSURED MOTORISTS"},
    {"AUTOP", "COMP", 0, 0, 500, 14, "COMPREHENSIVE"},
    {"AUTOP", "COLL", 0, 0, 500, 26, "COLLISION"},
    {"AUTOP", "RREIM", 30, 900, 0, 2, "RENTAL REIMBURSEMENT"},
    {"HOME", "DWELL", 250000, 0, 1000, 55, "DWELLING"},
    {"HOME", "OS", 25000, 0, 0, 5, "OTHER STRUCTURES"},
    {"HOME", "PP", 125000, 0, 0, 20, "PERSONAL PROPERTY"},
    {"HOME", "LOU", 50000, 0, 0, 5, "LOSS OF USE"},
    {"HOME", "PL", 300000, 0, 0, 10, "PERSONAL LIABILITY"},
    {"HOME", "MEDPM", 5000, 0, 0, 5, "MEDICAL PAYMENTS TO OTHERS"},
    {"AUTOB", "CSL", 1000000, 0, 0, 60, "COMBINED SINGLE LIMIT"},
    {"AUTOB", "COMP", 0, 0, 1000, 15, "COMPREHENSIVE"},
    {"AUTOB", "COLL", 0, 0, 1000, 25, "COLLISION"},
    {"", "PROP", 500000, 0, 2500, 55, "PROPERTY"},
    {"", "LIAB", 1000000, 2000000, 0, 40, "LIABILITY"},
    {"", "MEDPM", 5000, 0, 0, 5, "MEDICAL PAYMENTS"},
};

const char *const Remarks[] = {
    "INSURED REQUESTED CHANGE OF MAILING ADDRESS",
    "PLEASE REVIEW COVERAGE LIMITS WITH THE INSURED",
    "PAYMENT RECEIVED - NO LAPSE IN COVERAGE",
    "UNDERWRITING REVIEW COMPLETED",
    "DRIVER ADDED PER AGENT'S REQUEST",
    "POLICY DOCUMENTS MAILED TO INSURED",
};

// Auto lines get their coverages under the 6CVA group, all others under 6CVH.
bool isAutoLine(const QByteArray &line)
{
    return line == "AUTOP" || line == "AUTOB";
}

// An exact match wins; an empty entry line matches only lines without their own coverage rows. For
// "CGL" this yields PROP, LIAB and MEDPM; for "HOME" only the HOME rows.
bool forLine(const char *entryLine, const QByteArray &line)
{
    return line == entryLine || (*entryLine == '\0' && line != "AUTOP" && line != "HOME" && line != "AUTOB");
}

// The six-digit and eight-digit form of a date, as the carrier's style has it;
// the form it does not send is written as zeros.
void putDate(AL3RecordBuilder &r, Dates style, int sixAt, int eightAt, const QDate &date)
{
    // A position of zero means the record has no slot for that form, so nothing is written there;
    // policy() passes eight-digit position 0 for its six-digit dates.
    if (sixAt > 0) {
        if (style == Dates::EightOnly)
            r.text(sixAt, 6, "000000");
        else
            r.date6(sixAt, date);
    }
    if (eightAt > 0) {
        if (style == Dates::SixOnly)
            r.text(eightAt, 8, "00000000");
        else
            r.date8(eightAt, date);
    }
}

// Leaves an empty value's field as the builder laid it out, rather than writing it over.
void putText(AL3RecordBuilder &r, int start, int length, QByteArrayView value)
{
    if (!value.isEmpty())
        r.text(start, length, value);
}

// Maps the transaction purpose to the policy status code; any purpose not listed, such as an
// endorsement, becomes "CHG".
QByteArray policyStatus(const QByteArray &purpose)
{
    if (purpose == "NBS")
        return "NEW";
    if (purpose == "RWL")
        return "REN";
    if (purpose == "XLC")
        return "CAN";
    if (purpose == "REI")
        return "REI";
    if (purpose == "RWX")
        return "NRN";
    return "CHG";
}

} // namespace

QByteArray SampleGroupWriter::messageHeader(const SampleCarrierProfile &carrier, int messageNumber,
                                            const QDateTime &sent) const
{
    // Message header group; the carrier's address fills the first 18-character slot and the agency
    // mailbox the second.
    AL3RecordBuilder r("1MHG", 196, "101", carrier.filler);
    r.text(11, 18, carrier.messageAddress.toLatin1());
    r.text(29, 18, AgencyMailbox);
    r.text(69, 6, "AL3DNL");
    r.number(75, 4, 1);
    r.number(79, 6, messageNumber);
    // Twelve digits of time plus a trailing "0" fill the 13-character field; the 15-character
    // field at 162 is filled the same way from fourteen digits.
    r.text(85, 13, sent.toString(QStringLiteral("yyMMddhhmmss")).toLatin1() + "0");
    r.text(98, 1, "B");
    r.text(109, 2, "31");
    r.number(111, 1, 0);
    // Message reference built from the NAIC code and message number: NAIC "12345" and message 7
    // give "NR12345007". A NAIC that does not parse as a number counts as 0, giving "NR7".
    r.text(122, 20, "NR" + QByteArray::number(carrier.naic.toInt() * 1000 + messageNumber));
    r.text(162, 15, sent.toString(QStringLiteral("yyyyMMddhhmmss")).toLatin1() + "0");
    return r.record();
}

QByteArray SampleGroupWriter::messageTrailer(const SampleCarrierProfile &carrier, qint64 messageLength) const
{
    AL3RecordBuilder r("3MTG", MessageTrailerLength, "101", carrier.filler);
    r.number(11, 8, messageLength);
    r.text(19, 1, "N");
    r.text(20, 1, "N");
    return r.record();
}

void SampleGroupWriter::transaction(const SampleTransactionPlan &t, QList<QByteArray> &records) const
{
    // The header always comes first. A transaction with no policy carries only a top-level remark,
    // and the policy-level groups below are skipped.
    records.append(transactionHeader(t));
    if (!t.policy) {
        records.append(remark(t, false));
        return;
    }
    records.append(policy(t));
    records.append(insured(t));
    records.append(insuredAddress(t));
    // Commercial insureds get a tax-ID group, persons a personal-info group; both hang under the
    // insured group.
    if (t.insured->commercial)
        records.append(nameIds(t));
    else
        records.append(personalInfo(t));
    if (!t.cancelReason.isEmpty())
        records.append(cancellation(t));
    // Forms and coverages come after the cancellation so every policy-level child follows the
    // policy group it refers to.
    forms(t, records);
    coverages(t, records);
    if (t.remark)
        records.append(remark(t, true));
}

QByteArray SampleGroupWriter::transactionHeader(const SampleTransactionPlan &t) const
{
    const SampleCarrierProfile &c = *t.carrier;
    // Carriers with a transaction header of 212 characters or more get version "040" with room for
    // eight-digit dates at 197 and 205; shorter headers get "020" and six-digit dates only.
    const bool longForm = c.trgLength >= 212;
    AL3RecordBuilder r("2TRG", c.trgLength, longForm ? "040" : "020", c.filler);
    r.text(11, 2, longForm ? "40" : "20");
    r.text(13, 8, c.software);
    r.text(21, 1, "F");
    r.text(22, 1, "2");
    r.text(23, 2, "P ");
    // The insured may be absent on a policy-less transaction, so it is checked before use; without
    // one the header is marked personal.
    r.text(25, 1, t.insured && t.insured->commercial ? "C" : "P");
    putText(r, 26, 5, t.policy ? t.policy->line : QByteArray());
    r.text(31, 3, t.function);
    r.text(34, 1, "C");
    r.text(35, 1, "A");
    r.text(38, 10, c.naic.toLatin1());
    r.text(48, 25, c.name.toLatin1());
    r.text(73, 10, AgencyCode);
    r.text(83, 25, AgencyName);
    // Random reference of "TX" plus nine digits, 100000000 through 999999999.
    r.text(118, 25, "TX" + QByteArray::number(100000000 + random_.bounded(900000000)));
    r.number(143, 4, 1); // renumbered when the message is put together
    r.number(153, 4, 1);
    r.number(157, 4, 0);
    r.text(168, 3, t.purpose);
    r.number(182, 3, 1);
    r.number(185, 3, 1);
    putDate(r, c.dates, 147, longForm ? 197 : 0, t.transactionDate);
    putDate(r, c.dates, 161, longForm ? 205 : 0, t.effectiveDate);
    if (longForm)
        r.text(196, 1, "1");
    return r.record();
}

QByteArray SampleGroupWriter::policy(const SampleTransactionPlan &t) const
{
    const SampleCarrierProfile &c = *t.carrier;
    const SamplePolicyState &p = *t.policy;
    // Policy group version follows its length: 504 or more gives "090", 285 to 503 gives "070",
    // anything shorter "030"; a 300-character record is sent as "070".
    const QByteArray version = c.bpiLength >= 504 ? "090" : c.bpiLength >= 285 ? "070" : "030";
    AL3RecordBuilder r("5BPI", c.bpiLength, version, c.filler);
    r.header('F', 1, 1);
    r.text(31, 25, p.number);
    // One policy in three carries an extra ten-digit number; otherwise the field is left as the
    // builder laid it out.
    if (random_.bounded(3) == 0)
        r.number(56, 10, 1000000000LL + random_.bounded(900000000));
    r.text(66, 6, c.naic.toLatin1());
    r.text(72, 5, p.line);
    putDate(r, c.dates, 81, 0, p.periodStart);
    putDate(r, c.dates, 87, 0, p.periodEnd);
    // Producer code "PRD10" through "PRD16".
    r.text(93, 8, "PRD" + QByteArray::number(10 + random_.bounded(7)));
    r.date8(101, p.inception);
    r.number(109, 3, p.termMonths);
    r.amount(112, 12, t.termPremiumCents);
    r.amount(124, 12, t.changeCents);
    r.text(136, 1, "N");
    r.text(139, 1, random_.bounded(3) ? "D" : "A");
    r.text(140, 2, "IN");
    // The new-business flag here and at 282 is "Y" only for purpose NBS.
    r.text(142, 1, t.purpose == "NBS" ? "Y" : "N");
    r.text(143, 1, "E");
    r.amount(148, 12, t.termPremiumCents);
    r.amount(160, 12, t.changeCents);
    putDate(r, c.dates, 172, 0, p.periodStart);
    r.text(178, 1, "I");
    r.text(179, 3, policyStatus(t.purpose));
    putDate(r, c.dates, 182, 0, t.effectiveDate);
    r.number(208, 4, p.term);
    r.text(232, 1, "N");
    putDate(r, c.dates, 0, 258, p.periodStart);
    putDate(r, c.dates, 0, 266, p.periodEnd);
    putDate(r, c.dates, 0, 274, p.periodStart);
    r.text(282, 1, t.purpose == "NBS" ? "Y" : "N");
    // Quoted and commission premiums: sometimes all zeros, which means none.
    const int quoted = random_.bounded(4);
    // quoted 0 leaves zero, 1 adds 2500 cents to the term premium, 2 and 3 copy it: a 120000-cent
    // premium gives 0, 122500 or 120000.
    r.amount(286, 12, quoted == 0 ? 0 : t.termPremiumCents + (quoted == 1 ? 2500 : 0));
    r.number(298, 9, 100000000 + random_.bounded(800000000));
    // Commission premium is zero one time in three, else the full term premium.
    r.amount(307, 12, random_.bounded(3) == 0 ? 0 : t.termPremiumCents);
    r.amount(319, 12, 0);
    r.date8(345, p.inception);
    r.text(353, 1, "N");
    r.text(367, 6, c.naic.toLatin1());
    r.text(388, 1, "N");
    // Needs the insured; transaction() only calls this when a policy exists, and then insured is
    // always dereferenced.
    r.text(389, 2, t.insured->state);
    putText(r, 419, 50, t.purpose == "NBS" ? QByteArray("NEW BUSINESS") : QByteArray());
    return r.record();
}

QByteArray SampleGroupWriter::insured(const SampleTransactionPlan &t) const
{
    const SampleInsured &s = *t.insured;
    AL3RecordBuilder r("5BIS", 172, "050", t.carrier->filler);
    r.header('B', 1, 1);
    r.text(31, 60, s.nameField);
    r.text(91, 30, s.companyId);
    putText(r, 121, 30, s.agencyId);
    r.text(151, 2, s.legalEntity);
    return r.record();
}

QByteArray SampleGroupWriter::insuredAddress(const SampleTransactionPlan &t) const
{
    const SampleInsured &s = *t.insured;
    AL3RecordBuilder r("9BIS", 343, "050", t.carrier->filler);
    r.header('B', 1, 1, "5BIS", 'B', 1, 1);
    r.text(31, 30, s.address1);
    putText(r, 61, 30, s.address2);
    r.text(91, 19, s.city);
    r.text(110, 2, s.state);
    r.text(112, 9, s.zip);
    r.text(121, 14, s.phone1);
    putText(r, 135, 14, s.phone2);
    r.text(149, 19, s.county);
    r.text(174, 3, "USA");
    // Address type "B" for businesses and "H" for homes; the flag at 238 is set only when a second
    // phone was made up.
    r.text(177, 1, s.commercial ? "B" : "H");
    if (!s.phone2.isEmpty())
        r.text(238, 1, "C");
    return r.record();
}

QByteArray SampleGroupWriter::personalInfo(const SampleTransactionPlan &t) const
{
    const SampleInsured &s = *t.insured;
    const Dates style = t.carrier->dates;
    AL3RecordBuilder r("5ISI", 265, "060", t.carrier->filler);
    r.header('B', 2, 1, "5BIS", 'B', 1, 1);
    // Birth date goes both to the six-digit slot at 31 and the eight-digit slot at 128, each
    // zeroed as the carrier's date style asks.
    putDate(r, style, 31, 128, s.birthDate);
    r.text(39, 1, QByteArray(1, s.maritalStatus));
    r.number(40, 2, s.yearsEmployed);
    // Derived count from 1 through 9: 12 years employed gives 1 + 3 = 4.
    r.number(52, 2, 1 + s.yearsEmployed % 9);
    r.text(54, 15, s.occupation);
    putText(r, 85, 9, s.ssn);
    r.text(107, 1, "N");
    r.text(182, 1, QByteArray(1, s.sex));
    return r.record();
}

QByteArray SampleGroupWriter::nameIds(const SampleTransactionPlan &t) const
{
    AL3RecordBuilder r("5NID", 116, "030", t.carrier->filler);
    r.header('B', 2, 1, "5BIS", 'B', 1, 1);
    r.text(31, 9, t.insured->fein);
    r.text(40, 3, "001");
    return r.record();
}

QByteArray SampleGroupWriter::cancellation(const SampleTransactionPlan &t) const
{
    // RWX marks a non-renewal, which changes the codes at 35 and 52.
    const bool nonRenewal = t.purpose == "RWX";
    AL3RecordBuilder r("5CNR", 71, "030", t.carrier->filler);
    r.header('F', 2, 1, "5BPI", 'F', 1, 1);
    // Reason "IR" is written as "I" and method "S"; other reasons as "C" and "P", unless it is a
    // non-renewal ("F").
    r.text(31, 1, t.cancelReason == "IR" ? "I" : "C");
    r.text(32, 2, t.cancelReason);
    r.text(35, 1, nonRenewal ? "F" : t.cancelReason == "IR" ? "S" : "P");
    r.text(36, 1, "N");
    // The premium is held at 1 cent or more so the ratio below never divides by zero.
    const qint64 premium = qMax<qint64>(1, t.policy->premiumCents);
    // Return premium as thousandths of the policy premium, negated because returns are negative,
    // capped at 999: a return of -25000 on 100000 gives 250.
    r.number(37, 3, qMin<qint64>(999, -t.returnCents * 1000 / premium));
    r.amount(40, 12, t.returnCents);
    r.text(52, 3, nonRenewal ? "NRN" : "CAN");
    r.date8(55, t.effectiveDate);
    return r.record();
}

void SampleGroupWriter::forms(const SampleTransactionPlan &t, QList<QByteArray> &records) const
{
    const QByteArray &line = t.policy->line;
    int iteration = 0;
    for (const FormEntry &form : Forms) {
        // Common forms are picked by the insured being commercial, not by line, unlike coverages,
        // which use forLine.
        const bool common = *form.line == '\0';
        if (!(line == form.line || (common && t.insured->commercial)))
            continue;
        // The first matching form is always written; later ones are dropped one time in three.
        // iteration counts only written forms, so their sequence numbers run 1, 2, 3 without gaps.
        if (iteration > 0 && random_.bounded(3) == 0)
            continue;
        AL3RecordBuilder r("5FOR", 113, "040", t.carrier->filler);
        r.header('F', 2, ++iteration, "5BPI", 'F', 1, 1);
        r.text(31, 25, form.number);
        // Edition date on the first of January, April, July or October, years 2012 through 2023.
        r.date8(56, QDate(2012 + random_.bounded(12), 1 + 3 * random_.bounded(4), 1));
        r.text(64, 50, form.description);
        records.append(r.record());
    }
}

void SampleGroupWriter::coverages(const SampleTransactionPlan &t, QList<QByteArray> &records) const
{
    const QByteArray &line = t.policy->line;
    const QByteArrayView code = isAutoLine(line) ? "6CVA" : "6CVH";
    int iteration = 0;
    for (const CoverageEntry &coverage : Coverages) {
        if (!forLine(coverage.line, line))
            continue;
        AL3RecordBuilder r(code, 101, "050", t.carrier->filler);
        r.header('F', 2, ++iteration, "5BPI", 'F', 1, 1);
        r.text(31, 5, coverage.code);
        // Zero entries in the table leave their fields unwritten.
        if (coverage.limit1)
            r.number(36, 8, coverage.limit1);
        if (coverage.limit2)
            r.number(44, 8, coverage.limit2);
        if (coverage.deductible)
            r.number(52, 8, coverage.deductible);
        // Premium share by integer division: 120000 cents at 30 percent gives 36000. Truncation
        // can leave the shares a few cents short of the term premium.
        r.amount(60, 12, t.termPremiumCents * coverage.share / 100);
        r.text(72, 30, coverage.description);
        records.append(r.record());
    }
}

QByteArray SampleGroupWriter::remark(const SampleTransactionPlan &t, bool underPolicy) const
{
    AL3RecordBuilder r("5RMK", 90, "020", t.carrier->filler);
    // Under a policy the remark is a child of the policy group; on a policy-less transaction it
    // stands at the top level.
    if (underPolicy)
        r.header('F', 2, 1, "5BPI", 'F', 1, 1);
    else
        r.header('F', 1, 1);
    r.text(31, 60, Remarks[random_.bounded(int(std::size(Remarks)))]);
    return r.record();
}

} // namespace al3
