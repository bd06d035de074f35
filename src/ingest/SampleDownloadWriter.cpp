/*
 * Generates synthetic AL3 download files. Carriers, insureds, policies and transactions are
 * invented from a generator seeded with options.seed. Generation holds all state for one run:
 * addTransaction repeatedly chooses between a follow-up of a named policy, a follow-up of an
 * earlier policy, a MEM record and a new policy, then has SampleGroupWriter write the records and
 * keeps a SampleTransaction summary. PlanFiles cuts each sender's transactions into messages and
 * sometimes pairs two senders' messages in one file. The constructor then numbers the messages,
 * patches each transaction's sequence, adds header and trailer, and assembles the bytes,
 * optionally compressed.
 */
#include "ingest/SampleDownloadWriter.h"

#include "ingest/AL3Decompression.h"
#include "ingest/DownloadFileError.h"
#include "ingest/SampleDownloadParts.h"
#include "ingest/SampleGroupWriter.h"
#include "ingest/SampleInsuredFactory.h"

#include <QDir>
#include <QHash>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <cstdio>

namespace al3 {

namespace {

using Format = SampleCarrierProfile::PolicyFormat;

// The weight is the entry's relative chance in PickLine. The two letters feed into PolicyNumber,
// and the premium range feeds premiumFor.
struct LineEntry {
    const char *code;
    const char *letters; // two letters some carriers put in front of the number
    int weight;
    int minPremium;      // whole dollars per term
    int maxPremium;
};

// The personal weights sum to 100 (40+30+8+8+6+8), so each weight reads as a percentage; the
// commercial table also sums to 100.
const LineEntry PersonalLines[] = {
    {"AUTOP", "PA", 40, 450, 1600}, {"HOME", "HO", 30, 700, 3500}, {"DFIRE", "DF", 8, 400, 1500},
    {"PUMBR", "PU", 8, 150, 600},   {"BOAT", "BT", 6, 200, 900},   {"INMRP", "IM", 8, 100, 500},
};
const LineEntry CommercialLines[] = {
    {"BOP", "BP", 25, 900, 6000},     {"CPKGE", "CP", 20, 2500, 25000}, {"AUTOB", "BA", 20, 1500, 12000},
    {"WORK", "WC", 15, 1000, 20000},  {"CGL", "GL", 12, 600, 5000},     {"CUMBR", "CU", 8, 800, 4000},
};
// The picks are uniform by index, so NP and IR, listed twice, come up twice as often as each other
// reason.
const char *const CancelReasons[] = {"NP", "NP", "IR", "IR", "UR", "NT", "RW", "SO"};
const char *const NonRenewalReasons[] = {"UR", "AC", "OT"};

// This is a weighted pick: roll is drawn in [0, total) and each weight is subtracted until the
// roll falls inside an entry. For the personal lines a roll of 55 passes AUTOP (55-40=15) and
// lands in HOME (15<30). The final return gives the first entry if the loop ever falls through.
template <int N> const LineEntry &PickLine(QRandomGenerator &random, const LineEntry (&lines)[N])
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
    return lines[0];
}

// Personal lines are searched before commercial ones. The null result for an unknown code makes
// callers fall back to "XX" letters or a default premium range.
const LineEntry *FindLine(const QByteArray &code)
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

// The output is formatted into a 64-byte buffer and cut to at most 63 characters. A negative
// snprintf result gives an empty array.
QByteArray Printf(const char *format, auto... values)
{
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, format, values...);
    return QByteArray(buffer, qBound(0, n, int(sizeof buffer) - 1));
}

// The number is built from the carrier's format. The serial is reduced modulo a power of ten to
// fit its digit count, and only the last two digits of the term are used. Because renewals raise
// the term, formats with a term part change the number at each renewal.
QByteArray PolicyNumber(const SampleCarrierProfile &carrier, const SamplePolicyState &policy)
{
    const LineEntry *line = FindLine(policy.line);
    const char *letters = line ? line->letters : "XX";
    const int serial = policy.serial;
    const int term = policy.term % 100;
    switch (carrier.format) {
    case Format::LinePrefix:
        return Printf("%s %07d", letters, serial % 10000000);
    case Format::DigitsTerm:
        return Printf("%08d-%02d", serial, term);
    case Format::LettersDigits:
        return Printf("%s%07d", carrier.policyLetters.constData(), serial % 10000000);
    case Format::PrefixDigits:
        // The two digits after the carrier letters are derived from the line letters and fall in
        // 10..99. For "PA": 'P'(80)*7+'A'(65)=625, 625%90=85, plus 10 gives 95.
        return Printf("%s%02d %07d", carrier.policyLetters.constData(), 10 + (letters[0] * 7 + letters[1]) % 90,
                      serial % 10000000);
    case Format::ShortTerm:
        return Printf("%07d-%02d", serial % 10000000, term);
    case Format::TenDigits:
        return Printf("4%09d", serial);
    case Format::LettersTerm:
        return Printf("%s-%06d-%02d", letters, serial % 1000000, term);
    case Format::DigitsTermTail:
        return Printf("%09d%02d", serial, term);
    }
    // This is reached only for a format value the switch does not list.
    return Printf("%010d", serial);
}

SampleCarrier PublicCarrier(const SampleCarrierProfile &p)
{
    return {p.naic, p.name, p.messageAddress, p.policyMask, p.basePolicyMask, p.removeLast};
}

// Rounds a positive cent amount half up to whole dollars and returns it in cents: 12349 gives
// 12300 and 12350 gives 12400.
qint64 RoundToDollars(double cents)
{
    return qint64(cents / 100.0 + 0.5) * 100;
}

// One transaction as written, before it is placed in a file.
struct Written {
    // The carrier is an index into Generation::profiles. The records hold the transaction header
    // first, which the constructor patches later.
    int carrier = 0;
    QList<QByteArray> records;
    SampleTransaction info;
};

// Everything one generation run keeps while it invents transactions.
struct Generation {
    // The options are held by reference, so they must outlive the Generation. today is the
    // download date, and every generated date is measured from it.
    Generation(const SampleDownloadOptions &o)
        : options(o), random(o.seed), people(random), groups(random), today(o.downloadDate)
    {
    }

    const SampleDownloadOptions &options;
    QRandomGenerator random;
    SampleInsuredFactory people;
    SampleGroupWriter groups;
    QDate today;
    QList<SampleCarrierProfile> profiles;
    // The first standardCount profiles are the standard carriers; new policies and MEM records
    // pick only from these. Later profiles come from the carriers of named policies.
    int standardCount = 0;
    // One starting serial per profile, kept at the same index as profiles.
    QList<int> nextSerial;
    QList<SampleInsured> insureds;
    // Indices into insureds grouped by message address, so that insuredFor can reuse an earlier
    // insured of the same sender.
    QHash<QString, QList<int>> insuredsBySender;
    QHash<QString, int> nextCustomer;
    QList<SamplePolicyState> policies;
    QHash<int, int> policyOfKnown; // index into options.knownPolicies -> policy
    // A round-robin cursor over options.knownPolicies.
    int nextKnown = 0;
    QList<Written> written;

    // Returns the existing index for a NAIC code when there is one. Otherwise the code is looked
    // up among at least eight standard profiles. If it is not found there, the first standard
    // profile is copied with this code, a made-up name and a made-up address. Each new profile
    // gets a starting serial in 1000000..8999999.
    int profileFor(const QString &naic)
    {
        for (int i = 0; i < profiles.size(); ++i) {
            if (profiles[i].naic == naic)
                return i;
        }
        SampleCarrierProfile p;
        const QList<SampleCarrierProfile> wider = StandardCarrierProfiles(qMax(8, standardCount));
        for (const SampleCarrierProfile &candidate : wider) {
            if (candidate.naic == naic)
                p = candidate;
        }
        if (p.naic.isEmpty()) {
            p = StandardCarrierProfiles(1).first();
            p.naic = naic;
            p.name = QStringLiteral("CARRIER ") + naic;
            p.messageAddress = QStringLiteral("KNW") + naic.left(15);
            p.software = "KNOWN001";
        }
        profiles.append(p);
        nextSerial.append(1000000 + random.bounded(8000000));
        return int(profiles.size() - 1);
    }

    // Each sender has its own counter, which starts at a random value in 100000..899999 and grows
    // by 1..40 per call, so ids never repeat within a sender. The id is the first three characters
    // of the sender followed by seven digits; a counter of 250013 with sender "ABC..." gives
    // "ABC0250013".
    QByteArray customerId(const QString &sender)
    {
        int &next = nextCustomer[sender];
        if (next == 0)
            next = 100000 + random.bounded(800000);
        next += 1 + random.bounded(40);
        return sender.left(3).toLatin1() + Printf("%07d", next);
    }

    int addInsured(SampleInsured insured, const QString &sender)
    {
        insureds.append(std::move(insured));
        insuredsBySender[sender].append(int(insureds.size() - 1));
        return int(insureds.size() - 1);
    }

    // One time in five an earlier insured of the same sender is drawn. It is kept only when its
    // commercial flag matches; otherwise a new person or business is made.
    int insuredFor(int carrier, bool commercial)
    {
        const QString &sender = profiles[carrier].messageAddress;
        const QList<int> &known = insuredsBySender.value(sender);
        if (!known.isEmpty() && random.bounded(100) < 20) {
            const int candidate = known[random.bounded(int(known.size()))];
            if (insureds[candidate].commercial == commercial)
                return candidate;
        }
        const QByteArray id = customerId(sender);
        return addInsured(commercial ? people.business(id) : people.person(id), sender);
    }

    // The premium is uniform in whole dollars over the line's range, inclusive, and is returned in
    // cents. An unknown line uses 300..3000 dollars.
    qint64 premiumFor(const QByteArray &lineCode)
    {
        const LineEntry *line = FindLine(lineCode);
        const int low = line ? line->minPremium : 300;
        const int high = line ? line->maxPremium : 3000;
        return qint64(low + random.bounded(high - low + 1)) * 100;
    }

    // A policy first seen in these downloads: new business, a renewal or a
    // change of a policy written earlier.
    int newPolicy(QByteArray &purpose, QDate &effective, QDate &transactionDate)
    {
        SamplePolicyState p;
        // The carrier is drawn only from the standard carriers, never from those added for named
        // policies.
        p.carrier = random.bounded(standardCount);
        const SampleCarrierProfile &carrier = profiles[p.carrier];
        const bool commercial = random.bounded(100) < carrier.commercialPercent;
        p.insured = insuredFor(p.carrier, commercial);
        p.line = commercial ? PickLine(random, CommercialLines).code : PickLine(random, PersonalLines).code;
        p.termMonths = p.line == "AUTOP" ? 6 : 12;
        // Serials per carrier strictly increase, by 1..50 per new policy.
        p.serial = nextSerial[p.carrier] += 1 + random.bounded(50);
        p.premiumCents = premiumFor(p.line);
        // The transaction date falls 0..29 days before the download date.
        transactionDate = today.addDays(-random.bounded(30));
        const int kind = random.bounded(100);
        // kind splits into 40% new business, 45% renewal and 15% policy change.
        if (kind < 40) {
            purpose = "NBS";
            effective = transactionDate.addDays(random.bounded(31) - 5);
            p.periodStart = p.inception = effective;
        } else if (kind < 85) {
            purpose = "RWL";
            p.term = 2 + random.bounded(6);
            effective = p.periodStart = transactionDate.addDays(15 + random.bounded(31));
            // The inception is pushed back by the earlier terms, using integer years. For a
            // 12-month term 3 this is -(2)*12/12-1 = -3 years; for a 6-month term 4 it is
            // -(3)*6/12-1 = -1-1 = -2 years.
            p.inception = p.periodStart.addYears(-(p.term - 1) * p.termMonths / 12 - 1);
        } else {
            purpose = "PCH";
            p.periodStart = transactionDate.addDays(-30 - random.bounded(120));
            // The change takes effect up to ten days either side of the transaction date, but
            // never before the period start.
            effective = qMax(p.periodStart, transactionDate.addDays(random.bounded(21) - 10));
            p.inception = p.periodStart.addYears(-random.bounded(8));
        }
        p.periodEnd = p.periodStart.addMonths(p.termMonths);
        // The number is built after term and line are set, because PolicyNumber reads both.
        p.number = PolicyNumber(carrier, p);
        p.lastTransaction = transactionDate;
        policies.append(p);
        return int(policies.size() - 1);
    }

    // A policy the caller named: the agency already has it, so it is shown
    // as running for some months already.
    int knownPolicy(const SamplePolicy &known)
    {
        SamplePolicyState p;
        p.known = true;
        p.carrier = profileFor(known.naic);
        const QString &sender = profiles[p.carrier].messageAddress;
        p.insured = addInsured(people.named(known.insuredName, known.commercial, customerId(sender)), sender);
        p.line = known.commercial ? PickLine(random, CommercialLines).code : PickLine(random, PersonalLines).code;
        p.termMonths = p.line == "AUTOP" ? 6 : 12;
        // A named policy keeps the caller's number exactly; renewals in followUp do not rebuild
        // it.
        p.number = known.policyNumber.toLatin1();
        p.premiumCents = premiumFor(p.line);
        p.periodStart = today.addDays(-40 - random.bounded(100));
        p.periodEnd = p.periodStart.addMonths(p.termMonths);
        p.inception = p.periodStart.addYears(-random.bounded(6));
        p.lastTransaction = p.periodStart;
        policies.append(p);
        return int(policies.size() - 1);
    }

    // The next transaction of a policy already written: a change, renewal,
    // cancellation, non-renewal or reinstatement. A few arrive out of order,
    // dated before the policy's latest transaction.
    void followUp(SamplePolicyState &p, SampleTransactionSpec &t)
    {
        QDate date;
        // Six in a hundred follow-ups are dated 1..10 days before the latest transaction and do
        // not move lastTransaction. The others come 1..20 days later, capped at today, and
        // lastTransaction only ever moves forward.
        if (random.bounded(100) < 6) {
            date = p.lastTransaction.addDays(-1 - random.bounded(10));
        } else {
            date = qMin(today, p.lastTransaction.addDays(1 + random.bounded(20)));
            p.lastTransaction = qMax(p.lastTransaction, date);
        }
        t.transactionDate = date;
        // A cancelled policy is always reinstated by its next follow-up. The reinstatement takes
        // effect from the cancellation date, with a change of a quarter of the premium.
        if (p.cancelled) {
            t.purpose = "REI";
            t.effectiveDate = p.cancelledFrom;
            t.changeCents = p.premiumCents / 4;
            p.cancelled = false;
            return;
        }
        // kind splits into 50% change, 22% renewal, 18% cancellation and 10% non-renewal.
        const int kind = random.bounded(100);
        if (kind < 50) {
            t.purpose = "PCH";
            t.effectiveDate = qBound(p.periodStart, date.addDays(random.bounded(41) - 20), p.periodEnd.addDays(-1));
            // The change is 10..399 whole dollars, positive two times in three. The running
            // premium never drops below 50 dollars.
            const qint64 change = qint64(10 + random.bounded(390)) * 100 * (random.bounded(3) ? 1 : -1);
            p.premiumCents = qMax<qint64>(5000, p.premiumCents + change);
            t.changeCents = change;
        } else if (kind < 72) {
            t.purpose = "RWL";
            p.periodStart = p.periodEnd;
            p.periodEnd = p.periodStart.addMonths(p.termMonths);
            ++p.term;
            if (!p.known)
                p.number = PolicyNumber(profiles[p.carrier], p);
            // The renewed premium is scaled by 0.95..1.12 and rounded to whole dollars.
            p.premiumCents = RoundToDollars(p.premiumCents * (0.95 + random.bounded(18) / 100.0));
            t.effectiveDate = p.periodStart;
            t.changeCents = p.premiumCents;
        } else if (kind < 90) {
            t.purpose = "XLC";
            t.effectiveDate = qBound(p.periodStart, date.addDays(random.bounded(31) - 10), p.periodEnd.addDays(-1));
            // The unearned share is the days left in the period over the period length. For
            // example, 73 of 365 days gives 0.2, so a 100000-cent premium returns -20000 cents.
            const double unearned = double(t.effectiveDate.daysTo(p.periodEnd)) / p.periodStart.daysTo(p.periodEnd);
            t.returnCents = -RoundToDollars(p.premiumCents * unearned);
            t.changeCents = t.returnCents;
            t.cancelReason = CancelReasons[random.bounded(int(std::size(CancelReasons)))];
            // Setting cancelled makes the next follow-up of this policy the reinstatement.
            p.cancelled = true;
            p.cancelledFrom = t.effectiveDate;
        } else {
            t.purpose = "RWX";
            t.effectiveDate = p.periodEnd;
            t.cancelReason = NonRenewalReasons[random.bounded(int(std::size(NonRenewalReasons)))];
        }
    }

    // Choices cascade in this order: a named policy with knownPolicyPercent chance; otherwise a
    // follow-up of a random earlier policy 35% of the time, when one exists; otherwise a MEM
    // record 2% of the time; otherwise a new policy.
    void addTransaction()
    {
        SampleTransactionSpec t;
        int policy = -1;
        int insured = -1;
        int carrier = 0;
        const QList<SamplePolicy> &known = options.knownPolicies;
        if (!known.isEmpty() && random.bounded(100) < options.knownPolicyPercent) {
            // Named policies are taken in turn. The first visit creates the policy state and
            // immediately follows up on it, so a named policy never gets a new-business
            // transaction.
            const int k = nextKnown++ % int(known.size());
            const bool first = !policyOfKnown.contains(k);
            if (first)
                policyOfKnown[k] = knownPolicy(known[k]);
            policy = policyOfKnown[k];
            followUp(policies[policy], t);
        } else if (!policies.isEmpty() && random.bounded(100) < 35) {
            policy = random.bounded(int(policies.size()));
            followUp(policies[policy], t);
        } else if (random.bounded(100) < 2) {
            carrier = random.bounded(standardCount);
            insured = insuredFor(carrier, false);
            // A MEM record has no policy. It uses a standard carrier, a personal insured and a
            // date in the last ten days.
            t.purpose = t.function = "MEM";
            t.transactionDate = t.effectiveDate = today.addDays(-random.bounded(10));
        } else {
            policy = newPolicy(t.purpose, t.effectiveDate, t.transactionDate);
        }
        if (policy >= 0) {
            SamplePolicyState &p = policies[policy];
            carrier = p.carrier;
            insured = p.insured;
            t.policy = &p;
            // Change and cancellation keep their own function code; every other purpose is sent as
            // FMG.
            t.function = t.purpose == "PCH" ? "PCH" : t.purpose == "XLC" ? "XLC" : "FMG";
            t.remark = random.bounded(10) == 0;
            t.termPremiumCents = p.premiumCents;
            // A renewal created by newPolicy leaves changeCents at zero; followUp renewals already
            // set it. Both cases, like new business, report the full premium as the change.
            if (t.purpose == "NBS" || (t.purpose == "RWL" && t.changeCents == 0))
                t.changeCents = p.premiumCents;
            // A cancellation reports either no term premium or the premium left after the refund,
            // with equal chance.
            if (t.purpose == "XLC")
                t.termPremiumCents = random.bounded(2) ? 0 : p.premiumCents + t.returnCents;
        }
        // These pointers into profiles and insureds are used within this call, while
        // SampleGroupWriter writes the records.
        t.carrier = &profiles[carrier];
        t.insured = &insureds[insured];

        Written w;
        w.carrier = carrier;
        groups.transaction(t, w.records);
        SampleTransaction &info = w.info;
        const SampleInsured &s = insureds[insured];
        info.messageAddress = t.carrier->messageAddress;
        info.insuredName = s.displayName;
        info.nameField = QString::fromLatin1(s.nameField);
        info.companyInsuredId = QString::fromLatin1(s.companyId);
        info.commercial = s.commercial;
        info.purpose = QString::fromLatin1(t.purpose);
        info.transactionDate = t.transactionDate;
        info.effectiveDate = t.effectiveDate;
        // The NAIC code and the policy fields are filled only for policy transactions. MEM
        // summaries keep an empty policy number, which policies() skips.
        if (t.policy) {
            info.naic = t.carrier->naic;
            info.policyNumber = QString::fromLatin1(t.policy->number);
            info.line = QString::fromLatin1(t.policy->line);
            info.premiumCents = t.termPremiumCents;
            info.knownPolicy = t.policy->known;
        }
        written.append(std::move(w));
    }
};

// A run of one sender's transactions that goes into one message.
struct Chunk {
    // The carrier is an index into profiles, and the transactions are indices into
    // Generation::written in their original order.
    int carrier = 0;
    QList<int> transactions;
};

QList<QList<Chunk>> PlanFiles(Generation &g)
{
    // Per sender in order of first appearance, cut into messages of random size.
    QList<QString> senders;
    QHash<QString, QList<int>> bySender;
    for (int i = 0; i < g.written.size(); ++i) {
        const QString &sender = g.profiles[g.written[i].carrier].messageAddress;
        if (!bySender.contains(sender))
            senders.append(sender);
        bySender[sender].append(i);
    }
    QList<Chunk> chunks;
    const int maxPerFile = qMax(1, g.options.maxTransactionsPerFile);
    for (const QString &sender : senders) {
        const QList<int> &list = bySender[sender];
        for (qsizetype at = 0; at < list.size();) {
            // Each message takes 1..maxPerFile transactions, or whatever remains of the sender's
            // list.
            const qsizetype size = qMin<qsizetype>(list.size() - at, 1 + g.random.bounded(maxPerFile));
            Chunk chunk;
            chunk.carrier = g.written[list[at]].carrier;
            chunk.transactions = list.mid(at, size);
            chunks.append(chunk);
            at += size;
        }
    }
    // Messages are ordered by their first transaction index, so files broadly follow the
    // generation order while each sender's messages keep their own order.
    std::stable_sort(chunks.begin(), chunks.end(),
                     [](const Chunk &a, const Chunk &b) { return a.transactions.first() < b.transactions.first(); });
    // Now and then two senders' messages travel in one file.
    QList<QList<Chunk>> files;
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        QList<Chunk> file{chunks[i]};
        // With 15% chance, the next message joins this file when it comes from a different sender.
        // The ++i consumes that message, so a file holds at most two.
        if (i + 1 < chunks.size() && g.random.bounded(100) < 15
            && g.profiles[chunks[i + 1].carrier].messageAddress != g.profiles[chunks[i].carrier].messageAddress)
            file.append(chunks[++i]);
        files.append(file);
    }
    return files;
}

// Records are separated by CRLF unless oneLine is set. Compression runs per record when there are
// lines, or over the whole text when everything is one line. The reserve counts two extra bytes
// per record for the line ends.
QByteArray Assemble(const QList<QByteArray> &records, const SampleDownloadOptions &options)
{
    QByteArray text;
    qsizetype size = 0;
    for (const QByteArray &record : records)
        size += record.size() + 2;
    text.reserve(size);
    for (const QByteArray &record : records) {
        if (options.compressed && !options.oneLine)
            text += CompressRuns(record);
        else
            text += record;
        if (!options.oneLine)
            text += "\r\n";
    }
    return options.compressed && options.oneLine ? CompressRuns(text) : text;
}

} // namespace

SampleDownloadWriter::SampleDownloadWriter(const SampleDownloadOptions &options)
{
    Generation g(options);
    // At least one standard carrier is always used.
    g.standardCount = qMax(1, options.carriers);
    g.profiles = StandardCarrierProfiles(g.standardCount);
    for (int i = 0; i < g.standardCount; ++i)
        g.nextSerial.append(1000000 + g.random.bounded(8000000));
    g.profiles.reserve(g.standardCount + options.knownPolicies.size());
    // Every named policy's carrier is registered before any transaction is generated, so the
    // profile list does not grow while transactions hold pointers into it.
    for (const SamplePolicy &known : options.knownPolicies)
        g.profileFor(known.naic);
    g.insureds.reserve(options.transactions + options.knownPolicies.size() + 1);
    g.policies.reserve(options.transactions + options.knownPolicies.size() + 1);
    for (int i = 0; i < options.transactions; ++i)
        g.addTransaction();

    QHash<QString, int> messageNumbers;
    const QList<QList<Chunk>> plan = PlanFiles(g);
    for (int f = 0; f < plan.size(); ++f) {
        // Files are named by their one-based position with five digits: DL00001.AL3, DL00002.AL3,
        // and so on.
        const QString name = QStringLiteral("DL%1.AL3").arg(f + 1, 5, 10, QLatin1Char('0'));
        // Sending times start at 02:00 and spread over four hours by f*97 seconds modulo 14400.
        // The fourth file (f=3) is sent at 02:04:51.
        const QDateTime sent(options.downloadDate, QTime(2, 0).addSecs(f * 97 % 14400));
        QList<QByteArray> records;
        for (const Chunk &chunk : plan[f]) {
            const SampleCarrierProfile &carrier = g.profiles[chunk.carrier];
            const qsizetype first = records.size();
            // Message numbers count per sender address across all files, starting at 1.
            records.append(g.groups.messageHeader(carrier, ++messageNumbers[carrier.messageAddress], sent));
            int sequence = 0;
            for (const int index : chunk.transactions) {
                Written &w = g.written[index];
                QByteArray &header = w.records.first();
                // The four characters at offset 142 of each transaction's first record are
                // overwritten with its one-based sequence in the message; the third transaction
                // gets "0003".
                header.replace(142, 4, QByteArray::number(++sequence).rightJustified(4, '0'));
                records += w.records;
                w.info.fileName = name;
                transactions_.append(w.info);
            }
            // The trailer length covers every record from the message header through the last
            // transaction, plus the trailer's own length.
            qint64 length = SampleGroupWriter::MessageTrailerLength;
            for (qsizetype i = first; i < records.size(); ++i)
                length += records[i].size();
            records.append(g.groups.messageTrailer(carrier, length));
        }
        files_.append({name, Assemble(records, options)});
    }
    // The public carrier list also holds the profiles added for named policies.
    for (const SampleCarrierProfile &p : std::as_const(g.profiles))
        carriers_.append(PublicCarrier(p));
}

// Lists each policy once, keyed by NAIC code and number, in order of first appearance. The name
// and commercial flag come from that first transaction. The newline keeps the two key parts apart.
// Because renewed policies change their number, a renewal can appear as a separate entry.
QList<SamplePolicy> SampleDownloadWriter::policies() const
{
    QList<SamplePolicy> list;
    QSet<QString> seen;
    for (const SampleTransaction &t : transactions_) {
        if (t.policyNumber.isEmpty())
            continue;
        const QString key = t.naic + QLatin1Char('\n') + t.policyNumber;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        list.append({t.naic, t.policyNumber, t.insuredName, t.commercial});
    }
    return list;
}

// The folder is created when missing. Each file goes through QSaveFile, so a failed write does not
// replace the target with a partial file. The first failure throws, and files written before it
// remain.
QStringList SampleDownloadWriter::writeTo(const QString &folder) const
{
    if (!QDir().mkpath(folder))
        throw DownloadFileError(folder, QStringLiteral("the folder cannot be created"));
    QStringList paths;
    for (const SampleFile &file : files_) {
        const QString path = QDir(folder).filePath(file.name);
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(file.content) != file.content.size() || !out.commit())
            throw DownloadFileError(path, QStringLiteral("cannot be written: ") + out.errorString());
        paths.append(path);
    }
    return paths;
}

QList<SampleCarrier> SampleDownloadWriter::StandardCarriers(int count)
{
    QList<SampleCarrier> list;
    for (const SampleCarrierProfile &p : StandardCarrierProfiles(count))
        list.append(PublicCarrier(p));
    return list;
}

} // namespace al3
