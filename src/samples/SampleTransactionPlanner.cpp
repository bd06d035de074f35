/*
 * Generates random but consistent sample transactions for test downloads. The constructor sets up
 * the standard carrier profiles, a random starting serial for each carrier, and a profile for each
 * known policy's company code. Each next() call then makes one plan: a follow-up of a known
 * policy, a follow-up of any policy already planned, a rare memo, or a new policy. Every policy,
 * insured and profile it creates stays in the planner's lists, so later calls keep changing,
 * renewing, cancelling and reinstating the same policies. Each plan hands the group writer
 * pointers into those lists.
 */
#include "samples/SampleTransactionPlanner.h"

#include <QRandomGenerator>

#include <cstdio>

namespace al3 {

namespace {

using Format = SampleCarrierProfile::PolicyFormat;

// One line of business. It holds its draw weight, the letters used by formats that print a line
// prefix, and the premium range in whole dollars per term that premiumFor picks from.
struct LineEntry {
    const char *code;
    const char *letters; // two letters some carriers put in front of the number
    int weight;
    int minPremium; // whole dollars per term
    int maxPremium;
};

// Weights here add up to 100, so each one reads as a percent chance: AUTOP 40, HOME 30, and so on.
// The same holds for CommercialLines.
const LineEntry PersonalLines[] = {
    {"AUTOP", "PA", 40, 450, 1600}, {"HOME", "HO", 30, 700, 3500}, {"DFIRE", "DF", 8, 400, 1500},
    {"PUMBR", "PU", 8, 150, 600},   {"BOAT", "BT", 6, 200, 900},   {"INMRP", "IM", 8, 100, 500},
};
const LineEntry CommercialLines[] = {
    {"BOP", "BP", 25, 900, 6000},    {"CPKGE", "CP", 20, 2500, 25000}, {"AUTOB", "BA", 20, 1500, 12000},
    {"WORK", "WC", 15, 1000, 20000}, {"CGL", "GL", 12, 600, 5000},     {"CUMBR", "CU", 8, 800, 4000},
};
// Repeated codes are drawn more often. With eight slots, each of the first two codes comes up 2
// times in 8 and each of the rest 1 in 8.
const char *const CancelReasons[] = {"NP", "NP", "IR", "IR", "UR", "NT", "RW", "SO"};
const char *const NonRenewalReasons[] = {"UR", "AC", "OT"};

// Weighted draw: roll below the total weight, then walk the entries, subtracting each weight until
// the roll falls inside one. With PersonalLines, a roll of 75 passes AUTOP (75-40=35) and HOME
// (35-30=5), then lands in DFIRE because 5 < 8.
template <int N> const LineEntry &pickLine(QRandomGenerator &random, const LineEntry (&lines)[N])
{
    int total = 0;
    for (const LineEntry &line : lines)
        total += line.weight;
    int roll = random.bounded(total);
    for (const LineEntry &line : lines) {
        if (roll < line.weight)
            return line;
        roll -= line.weight;
    }
    // Reached only when the loop returns nothing, which positive weights rule out.
    return lines[0];
}

// Looks up a line code by exact text in both tables. An unknown code gives null, and callers then
// use their own defaults.
const LineEntry *findLine(const QByteArray &code)
{
    for (const LineEntry &line : PersonalLines) {
        if (code == line.code)
            return &line;
    }
    for (const LineEntry &line : CommercialLines) {
        if (code == line.code)
            return &line;
    }
    return nullptr;
}

// Formats into a 64-byte buffer and clamps snprintf's result. A negative result gives an empty
// array, and longer output keeps only the 63 characters that fit.
QByteArray printf(const char *format, auto... values)
{
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, format, values...);
    return QByteArray(buffer, qBound(0, n, int(sizeof buffer) - 1));
}

// Builds the carrier-format policy number from serial and term. The modulo keeps the serial to
// each format's digit count: serial 12345678 under LinePrefix becomes 2345678 and prints as "PA
// 2345678" for AUTOP.
QByteArray policyNumber(const SampleCarrierProfile &carrier, const SamplePolicyState &policy)
{
    const LineEntry *line = findLine(policy.line);
    // An unknown line prints as XX, so the formats that use letters still get two of them.
    const char *letters = line ? line->letters : "XX";
    const int serial = policy.serial;
    // Only the last two digits of the term are printed.
    const int term = policy.term % 100;
    switch (carrier.format) {
    case Format::LinePrefix:
        return printf("%s %07d", letters, serial % 10000000);
    case Format::DigitsTerm:
        return printf("%08d-%02d", serial, term);
    case Format::LettersDigits:
        return printf("%s%07d", carrier.policyLetters.constData(), serial % 10000000);
    // The two digits after the carrier letters come from the line letters and lie in 10..99. For
    // PA: (80*7+65) % 90 = 625 % 90 = 85, and 85 + 10 gives 95.
    case Format::PrefixDigits:
        return printf("%s%02d %07d", carrier.policyLetters.constData(), 10 + (letters[0] * 7 + letters[1]) % 90,
                      serial % 10000000);
    case Format::ShortTerm:
        return printf("%07d-%02d", serial % 10000000, term);
    case Format::TenDigits:
        return printf("4%09d", serial);
    case Format::LettersTerm:
        return printf("%s-%06d-%02d", letters, serial % 1000000, term);
    case Format::DigitsTermTail:
        return printf("%09d%02d", serial, term);
    }
    // Reached only if the format matches none of the cases above.
    return printf("%010d", serial);
}

qint64 roundToDollars(double cents)
{
    // Rounds cents to whole dollars, half up for positive amounts, and returns cents: 12345
    // becomes 123.45 + 0.5 = 123.95, truncated to 123, giving 12300.
    return qint64(cents / 100.0 + 0.5) * 100;
}

} // namespace

// At least one standard carrier is kept even when the options ask for none. Each carrier's serial
// starts at random in 1000000..8999999.
SampleTransactionPlanner::SampleTransactionPlanner(const SampleDownloadOptions &options, QRandomGenerator &random)
    : options_(options), random_(random), people_(random), groups_(random), today_(options.downloadDate),
      standardCount_(qMax(1, options.carriers))
{
    profiles_ = standardCarrierProfiles(standardCount_);
    for (int i = 0; i < standardCount_; ++i)
        nextSerial_.append(1000000 + random_.bounded(8000000));
    // Profiles for the known policies' company codes are added after the standard ones, so
    // carriers() lists them before the first transaction.
    for (const SamplePolicy &known : options.knownPolicies)
        profileFor(known.naic);
    // Each next() call adds at most one insured and one policy, and each known policy adds one of
    // each once.
    insureds_.reserve(options.transactions + options.knownPolicies.size() + 1);
    policies_.reserve(options.transactions + options.knownPolicies.size() + 1);
}

// Returns the index of the profile with this company code, adding one if none exists. A code found
// among the standard profiles is copied from there. Otherwise the first standard profile is
// renamed after the code, given a 25-character all-hash mask and set to remove nothing from the
// end.
int SampleTransactionPlanner::profileFor(const QString &naic)
{
    for (int i = 0; i < profiles_.size(); ++i) {
        if (profiles_[i].naic == naic)
            return i;
    }
    SampleCarrierProfile p;
    // Searches at least eight standard profiles, so a known code from a carrier beyond those
    // requested still gets its standard profile.
    const QList<SampleCarrierProfile> wider = standardCarrierProfiles(qMax(8, standardCount_));
    for (const SampleCarrierProfile &candidate : wider) {
        if (candidate.naic == naic)
            p = candidate;
    }
    if (p.naic.isEmpty()) {
        p = standardCarrierProfiles(1).first();
        p.naic = naic;
        p.name = QStringLiteral("CARRIER ") + naic;
        // The address is the prefix plus at most the first 15 characters of the code.
        p.messageAddress = QStringLiteral("KNW") + naic.left(15);
        p.software = "KNOWN001";
        // Numbers of unknown shape are matched as they stand, without dashes and blanks.
        p.policyMask = p.basePolicyMask = QString(25, QLatin1Char('#'));
        p.removeLast = 0;
    }
    profiles_.append(p);
    // Keeps nextSerial_ index-aligned with profiles_, although newPolicy draws serials only for
    // standard carriers.
    nextSerial_.append(1000000 + random_.bounded(8000000));
    return int(profiles_.size() - 1);
}

// Keeps a running counter per sender. The first call seeds it at random in 100000..899999, and
// every call adds 1 to 40, so one sender's ids rise and never repeat. The id is the sender's first
// three characters followed by seven digits.
QByteArray SampleTransactionPlanner::customerId(const QString &sender)
{
    int &next = nextCustomer_[sender];
    if (next == 0)
        next = 100000 + random_.bounded(800000);
    next += 1 + random_.bounded(40);
    return sender.left(3).toLatin1() + printf("%07d", next);
}

// Records the new insured's index under its sender so insuredFor can reuse it.
int SampleTransactionPlanner::addInsured(SampleInsured insured, const QString &sender)
{
    insureds_.append(std::move(insured));
    insuredsBySender_[sender].append(int(insureds_.size() - 1));
    return int(insureds_.size() - 1);
}

// When the sender already has insureds, one time in five it tries a random one and reuses it if it
// is the wanted kind. Otherwise, or on a mismatch, it creates a new insured with a fresh customer
// id.
int SampleTransactionPlanner::insuredFor(int carrier, bool commercial)
{
    const QString &sender = profiles_[carrier].messageAddress;
    const QList<int> &known = insuredsBySender_.value(sender);
    if (!known.isEmpty() && random_.bounded(100) < 20) {
        const int candidate = known[random_.bounded(int(known.size()))];
        if (insureds_[candidate].commercial == commercial)
            return candidate;
    }
    const QByteArray id = customerId(sender);
    return addInsured(commercial ? people_.business(id) : people_.person(id), sender);
}

// Draws a uniform whole-dollar premium inside the line's range and returns it in cents. Unknown
// lines use 300..3000 dollars. HOME draws 700..3500, and a draw of 1250 gives 125000 cents.
qint64 SampleTransactionPlanner::premiumFor(const QByteArray &lineCode)
{
    const LineEntry *line = findLine(lineCode);
    const int low = line ? line->minPremium : 300;
    const int high = line ? line->maxPremium : 3000;
    return qint64(low + random_.bounded(high - low + 1)) * 100;
}

// A policy first seen in these downloads: new business, a renewal or a
// change of a policy written earlier.
int SampleTransactionPlanner::newPolicy(SampleTransactionPlan &t)
{
    SamplePolicyState p;
    // New policies go only to standard carriers, never to those added for known policies.
    p.carrier = random_.bounded(standardCount_);
    const SampleCarrierProfile &carrier = profiles_[p.carrier];
    const bool commercial = random_.bounded(100) < carrier.commercialPercent;
    p.insured = insuredFor(p.carrier, commercial);
    p.line = commercial ? pickLine(random_, CommercialLines).code : pickLine(random_, PersonalLines).code;
    // AUTOP runs six-month terms; every other line runs twelve months.
    p.termMonths = p.line == "AUTOP" ? 6 : 12;
    // Raises the carrier's serial by 1 to 50 and stores it back, so serials within one carrier
    // only rise.
    p.serial = nextSerial_[p.carrier] += 1 + random_.bounded(50);
    p.premiumCents = premiumFor(p.line);
    t.transactionDate = today_.addDays(-random_.bounded(30));
    // Rolls below 40 give new business, 40..84 a renewal and 85..99 a change: 40%, 45% and 15%.
    const int kind = random_.bounded(100);
    if (kind < 40) {
        t.purpose = "NBS";
        // New business takes effect from five days before to 25 days after the transaction date.
        t.effectiveDate = t.transactionDate.addDays(random_.bounded(31) - 5);
        p.periodStart = p.inception = t.effectiveDate;
    } else if (kind < 85) {
        t.purpose = "RWL";
        // A renewal opens term 2 to 7, effective 15 to 45 days after the transaction.
        p.term = 2 + random_.bounded(6);
        t.effectiveDate = p.periodStart = t.transactionDate.addDays(15 + random_.bounded(31));
        // Inception lies one year before the span of the earlier terms. For term 3 of a 12-month
        // policy: -(2)*12/12 - 1 = -3 years. For a 6-month policy: -(2)*6/12 - 1 = -2 years.
        p.inception = p.periodStart.addYears(-(p.term - 1) * p.termMonths / 12 - 1);
    } else {
        t.purpose = "PCH";
        p.periodStart = t.transactionDate.addDays(-30 - random_.bounded(120));
        // The change date is within ten days either side of the transaction but never before the
        // current period, which began 30 to 149 days earlier.
        t.effectiveDate = qMax(p.periodStart, t.transactionDate.addDays(random_.bounded(21) - 10));
        p.inception = p.periodStart.addYears(-random_.bounded(8));
    }
    p.periodEnd = p.periodStart.addMonths(p.termMonths);
    // Built only after the term is known, since several formats print it.
    p.number = policyNumber(carrier, p);
    p.lastTransaction = t.transactionDate;
    policies_.append(p);
    return int(policies_.size() - 1);
}

// A policy the caller named: the agency already has it, so it is shown
// as running for some months already.
int SampleTransactionPlanner::knownPolicy(const SamplePolicy &known)
{
    SamplePolicyState p;
    p.known = true;
    p.carrier = profileFor(known.naic);
    const QString &sender = profiles_[p.carrier].messageAddress;
    // Every known policy gets its own new insured under the caller's name, even when two known
    // policies name the same insured.
    p.insured = addInsured(people_.named(known.insuredName, known.commercial, customerId(sender)), sender);
    p.line = known.commercial ? pickLine(random_, CommercialLines).code : pickLine(random_, PersonalLines).code;
    p.termMonths = p.line == "AUTOP" ? 6 : 12;
    // The caller's number is used as given, and followUp never rebuilds it.
    p.number = known.policyNumber.toLatin1();
    p.premiumCents = premiumFor(p.line);
    // The current period began 40 to 139 days before today. That start counts as the last
    // transaction, so follow-ups are dated after it.
    p.periodStart = today_.addDays(-40 - random_.bounded(100));
    p.periodEnd = p.periodStart.addMonths(p.termMonths);
    p.inception = p.periodStart.addYears(-random_.bounded(6));
    p.lastTransaction = p.periodStart;
    policies_.append(p);
    return int(policies_.size() - 1);
}

// The next transaction of a policy already written: a change, renewal,
// cancellation, non-renewal or reinstatement. A few arrive out of order,
// dated before the policy's latest transaction.
void SampleTransactionPlanner::followUp(SamplePolicyState &p, SampleTransactionPlan &t)
{
    QDate date;
    // About 6% of follow-ups are dated 1 to 10 days before the latest transaction and leave
    // lastTransaction alone. The rest move 1 to 20 days forward, capped at today, and qMax keeps
    // lastTransaction from moving back.
    if (random_.bounded(100) < 6) {
        date = p.lastTransaction.addDays(-1 - random_.bounded(10));
    } else {
        date = qMin(today_, p.lastTransaction.addDays(1 + random_.bounded(20)));
        p.lastTransaction = qMax(p.lastTransaction, date);
    }
    t.transactionDate = date;
    // A cancelled policy's next transaction is always a reinstatement from the cancellation date,
    // charging a quarter of the term premium. It clears the flag so later follow-ups draw
    // normally.
    if (p.cancelled) {
        t.purpose = "REI";
        t.effectiveDate = p.cancelledFrom;
        t.changeCents = p.premiumCents / 4;
        p.cancelled = false;
        return;
    }
    // Rolls give a change 50% of the time, a renewal 22%, a cancellation 18% and a non-renewal
    // 10%.
    const int kind = random_.bounded(100);
    if (kind < 50) {
        t.purpose = "PCH";
        // The change date stays inside the current period, up to 20 days either side of the
        // transaction.
        t.effectiveDate = qBound(p.periodStart, date.addDays(random_.bounded(41) - 20), p.periodEnd.addDays(-1));
        // The change is 10 to 399 dollars. It is an increase two times in three and a decrease
        // otherwise.
        const qint64 change = qint64(10 + random_.bounded(390)) * 100 * (random_.bounded(3) ? 1 : -1);
        // The stored premium never drops below 5000 cents, while changeCents reports the change as
        // drawn.
        p.premiumCents = qMax<qint64>(5000, p.premiumCents + change);
        t.changeCents = change;
    } else if (kind < 72) {
        t.purpose = "RWL";
        // The new period starts where the old one ended.
        p.periodStart = p.periodEnd;
        p.periodEnd = p.periodStart.addMonths(p.termMonths);
        ++p.term;
        // Policies other than known ones are renumbered, since some formats print the term.
        if (!p.known)
            p.number = policyNumber(profiles_[p.carrier], p);
        // The new premium is 95% to 112% of the old, rounded to dollars: 100000 cents at 1.07
        // gives 107000.
        p.premiumCents = roundToDollars(p.premiumCents * (0.95 + random_.bounded(18) / 100.0));
        t.effectiveDate = p.periodStart;
        t.changeCents = p.premiumCents;
    } else if (kind < 90) {
        t.purpose = "XLC";
        t.effectiveDate = qBound(p.periodStart, date.addDays(random_.bounded(31) - 10), p.periodEnd.addDays(-1));
        // This is the share of the period still to run. Cancelling 73 days before the end of a
        // 365-day period gives 0.2, so a fifth of the premium is returned as a negative amount.
        const double unearned = double(t.effectiveDate.daysTo(p.periodEnd)) / p.periodStart.daysTo(p.periodEnd);
        t.returnCents = -roundToDollars(p.premiumCents * unearned);
        t.changeCents = t.returnCents;
        t.cancelReason = CancelReasons[random_.bounded(int(std::size(CancelReasons)))];
        p.cancelled = true;
        // Kept for the reinstatement that the next follow-up of this policy produces.
        p.cancelledFrom = t.effectiveDate;
    } else {
        // A non-renewal takes effect at the period end and changes neither premium nor period.
        t.purpose = "RWX";
        t.effectiveDate = p.periodEnd;
        t.cancelReason = NonRenewalReasons[random_.bounded(int(std::size(NonRenewalReasons)))];
    }
}

SampleWrittenTransaction SampleTransactionPlanner::next()
{
    SampleTransactionPlan t;
    int policy = -1;
    int insured = -1;
    int carrier = 0;
    const QList<SamplePolicy> &known = options_.knownPolicies;
    // Known policies are chosen at the options' percentage and in turn. The first pick of each one
    // creates its policy, and later picks follow it up.
    if (!known.isEmpty() && random_.bounded(100) < options_.knownPolicyPercent) {
        const int k = nextKnown_++ % int(known.size());
        const bool first = !policyOfKnown_.contains(k);
        if (first)
            policyOfKnown_[k] = knownPolicy(known[k]);
        policy = policyOfKnown_[k];
        followUp(policies_[policy], t);
    } else if (!policies_.isEmpty() && random_.bounded(100) < 35) {
        policy = random_.bounded(int(policies_.size()));
        followUp(policies_[policy], t);
    } else if (random_.bounded(100) < 2) {
        carrier = random_.bounded(standardCount_);
        insured = insuredFor(carrier, false);
        t.purpose = t.function = "MEM";
        t.transactionDate = t.effectiveDate = today_.addDays(-random_.bounded(10));
    } else {
        policy = newPolicy(t);
    }
    if (policy >= 0) {
        SamplePolicyState &p = policies_[policy];
        carrier = p.carrier;
        insured = p.insured;
        t.policy = &p;
        // Changes and cancellations keep their own function code. Every other purpose is sent as
        // FMG.
        t.function = t.purpose == "PCH" ? "PCH" : t.purpose == "XLC" ? "XLC" : "FMG";
        // About one transaction in ten carries a remark.
        t.remark = random_.bounded(10) == 0;
        t.termPremiumCents = p.premiumCents;
        // New business, and a renewal from newPolicy (changeCents still zero), charge the whole
        // term premium. Follow-up renewals have already set the amount.
        if (t.purpose == "NBS" || (t.purpose == "RWL" && t.changeCents == 0))
            t.changeCents = p.premiumCents;
        // A cancellation reports a term premium of zero half the time, and otherwise the premium
        // plus the negative returnCents.
        if (t.purpose == "XLC")
            t.termPremiumCents = random_.bounded(2) ? 0 : p.premiumCents + t.returnCents;
    }
    t.carrier = &profiles_[carrier];
    t.insured = &insureds_[insured];

    SampleWrittenTransaction w;
    w.carrier = carrier;
    // The group writer turns the plan into records. info then summarises the same transaction for
    // the caller.
    groups_.transaction(t, w.records);
    SampleTransaction &info = w.info;
    const SampleInsured &s = insureds_[insured];
    info.messageAddress = t.carrier->messageAddress;
    info.insuredName = s.displayName;
    info.nameField = QString::fromLatin1(s.nameField);
    info.companyInsuredId = QString::fromLatin1(s.companyId);
    info.commercial = s.commercial;
    info.purpose = QString::fromLatin1(t.purpose);
    info.transactionDate = t.transactionDate;
    info.effectiveDate = t.effectiveDate;
    // Memos have no policy, so their info leaves the policy fields unset.
    if (t.policy) {
        info.naic = t.carrier->naic;
        info.policyNumber = QString::fromLatin1(t.policy->number);
        info.line = QString::fromLatin1(t.policy->line);
        info.premiumCents = t.termPremiumCents;
        info.knownPolicy = t.policy->known;
    }
    return w;
}

} // namespace al3
