#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace al3 {

// A carrier of the sample downloads, with the masks that suit its policy numbers.
struct SampleCarrier {
    QString naic;           // company code, 5BPI 66/6
    QString name;           // carrier name, 2TRG 48/25
    QString messageAddress; // sending system, 1MHG 11/18; several carriers may share one
    QString policyMask;     // suggested naiccodes.policy_mask (display form)
    QString basePolicyMask; // suggested naiccodes.base_policy_mask (matching form)
    int removeLast = 0;     // suggested naiccodes.remove_last
};

// A policy as the writer used it, or as a caller asks it to be reused.
struct SamplePolicy {
    QString naic;
    QString policyNumber; // raw, as in 5BPI 31/25
    QString insuredName;  // one readable line, upper case ("JOHN A SMITH", "ACME PLUMBING LLC")
    bool commercial = false;
};

// One transaction the writer produced, in file order.
struct SampleTransaction {
    QString fileName; // name of the file within the output folder
    QString messageAddress;
    QString naic;         // empty for a memo without policy groups
    QString policyNumber; // raw policy number; empty for a memo
    QString insuredName;
    QString nameField; // the 60-character NM field of 5BIS
    QString companyInsuredId;
    bool commercial = false;
    QString line;    // line of business
    QString purpose; // 2TRG 168/3: NBS, PCH, RWL, XLC, REI, RWX or MEM
    QDate transactionDate;
    QDate effectiveDate;
    qint64 premiumCents = 0;  // 5BPI current term amount
    bool knownPolicy = false; // taken from SampleDownloadOptions::knownPolicies
};

struct SampleDownloadOptions {
    int transactions = 20;
    int carriers = 4; // how many of the standard carriers to use
    quint32 seed = 1;
    bool compressed = false;                // run-length compressed files
    bool oneLine = false;                   // every file one long line without line breaks
    QDate downloadDate = QDate(2024, 6, 3); // the day the downloads arrive
    int maxTransactionsPerFile = 20;
    // Policies to send transactions for (changes, renewals, cancellations),
    // e.g. policies an agency already holds. Each is used in turn before any
    // is used again; about knownPolicyPercent of the transactions take one.
    QList<SamplePolicy> knownPolicies;
    int knownPolicyPercent = 25;
};

struct SampleFile {
    QString name;
    QByteArray content;
};

// Writes realistic AL3 download files, the same bytes for the same options.
// Files hold one or two messages (1MHG ... 3MTG); a message carries one
// sender's transactions; a transaction is a 2TRG followed by 5BPI, 5BIS, 9BIS,
// 5ISI (persons) or 5NID (businesses), 5CNR (cancellations and non-renewals),
// repeated 5FOR forms, repeated 6CVA (auto) or 6CVH coverages and sometimes a
// 5RMK remark; a few memo transactions carry only a 5RMK.
//
// Record layouts (1-based start/length; S2 = 11 digits and a sign, 2 decimals):
//   1MHG (196): 11/18 origination message address, 29/18 destination, 79/6 message number.
//   2TRG (212, or 201 for older systems): 25/1 policy type P or C, 26/5 line,
//        31/3 transaction function, 143/4 sequence, 147/6 transaction date YYMMDD,
//        161/6 effective date YYMMDD, 168/3 purpose, and in the 212 form only
//        197/8 transaction date CCYYMMDD and 205/8 effective date CCYYMMDD.
//   5BPI (504, 285, or 161 for older systems): 31/25 policy number, 66/6 NAIC,
//        72/5 line, 81/6 and 87/6 period start and end YYMMDD, 101/8 inception
//        CCYYMMDD, 109/3 term months, 112/12 current term premium S2, 124/12
//        net change S2, 148/12 nominal and 160/12 written amount S2 (not in 161);
//        from 285: 258/8 and 266/8 period start and end CCYYMMDD; only in 504:
//        286/12 quoted premium S2, 298/9 NPN, 307/12 commission premium S2.
//   5BIS (172): 31/60 NM name, 91/30 company's insured id, 121/30 agency's id,
//        151/2 legal entity.
//   9BIS (343): 31/30 address 1, 61/30 address 2, 91/19 city, 110/2 state,
//        112/9 ZIP, 121/14 phone, 135/14 second phone, 149/19 county, 174/3 country.
//   5ISI (265): 31/6 birth date YYMMDD, 39/1 marital status, 40/2 years employed,
//        54/15 occupation, 85/9 SSN (often absent), 128/8 birth date CCYYMMDD, 182/1 sex.
//   5NID (116): 31/9 FEIN, 40/3 insured name number.
//   5CNR (71): 31/1 requestor, 32/2 reason code, 35/1 method, 37/3 unearned
//        factor, 40/12 return premium (sign last), 52/3 status CAN or NRN, 55/8 date CCYYMMDD.
//   5FOR (113): 31/25 form number, 56/8 edition date CCYYMMDD, 64/50 description.
//   6CVA, 6CVH (101): 31/5 coverage code, 36/8 limit, 44/8 second limit,
//        52/8 deductible, 60/12 premium S2, 72/30 description.
//   5RMK (90): 31/60 remark.
// Data groups carry the 30-character header: table letter at 11 (B insured,
// F policy), level digit at 12, iteration at 13/4, parent group at 17-26.
// Dates a carrier does not send are zeros; unused positions hold that
// carrier's filler, a blank or "?".
class SampleDownloadWriter {
public:
    explicit SampleDownloadWriter(const SampleDownloadOptions &options);

    const QList<SampleFile> &files() const { return files_; }
    const QList<SampleTransaction> &transactions() const { return transactions_; }
    // The carriers the files use: the standard ones asked for, then any
    // needed for known policies of other NAIC codes.
    const QList<SampleCarrier> &carriers() const { return carriers_; }
    // Every policy the files mention, once, in order of first appearance.
    QList<SamplePolicy> policies() const;

    // Writes every file into the folder (created when missing), each replaced
    // atomically; returns their paths. Throws DownloadFileError.
    QStringList writeTo(const QString &folder) const;

    // The first `count` carriers of the writer's fixed list (then generated ones).
    static QList<SampleCarrier> standardCarriers(int count);

private:
    QList<SampleFile> files_;
    QList<SampleTransaction> transactions_;
    QList<SampleCarrier> carriers_;
};

} // namespace al3
