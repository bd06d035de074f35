#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

// Plain data shared by the pieces of the sample download writer.
namespace al3 {

// How one carrier's system writes its downloads.
struct SampleCarrierProfile {
    enum class PolicyFormat {
        LinePrefix,     // HO 4827193: two letters of the line, blank, 7 digits
        DigitsTerm,     // 48271930-01: 8 digits, dash, 2-digit term
        LettersDigits,  // HFH0482719: 3 letters, 7 digits
        PrefixDigits,   // Q21 4827193
        ShortTerm,      // 4827193-01
        TenDigits,      // 4827193012
        LettersTerm,    // BP-482719-03
        DigitsTermTail, // 48271930101: 9 digits and a 2-digit term
    };
    enum class DateStyle { Both, SixOnly, EightOnly };

    QString naic;
    QString name;
    QString messageAddress;
    QString policyMask;
    QString basePolicyMask;
    int removeLast = 0;
    PolicyFormat format = PolicyFormat::TenDigits;
    QByteArray policyLetters; // letters used by LettersDigits and PrefixDigits
    char filler = ' ';        // unused positions: blank or "?"
    DateStyle dates = DateStyle::Both;
    int trgLength = 212;        // 212, or 201 for the older form
    int bpiLength = 504;        // 504, 285 or the older 161
    int commercialPercent = 25; // share of commercial insureds
    QByteArray software;        // 2TRG application software revision level
};

// The carriers of the samples, the first `count` of a fixed list followed by
// generated ones. Several share a message address, as carrier groups do.
QList<SampleCarrierProfile> standardCarrierProfiles(int count);

// One insured as a carrier's system knows it.
struct SampleInsured {
    bool commercial = false;
    QByteArray nameField;   // the 60-character NM field (layout letter first)
    QString displayName;    // the same name as one readable line
    QByteArray companyId;   // company's id for the insured (5BIS)
    QByteArray agencyId;    // agency's id, often empty
    QByteArray legalEntity; // IN, CP, LL, PT, ...
    QByteArray address1, address2, city, state, zip, county;
    QByteArray phone1, phone2;
    QDate birthDate; // personal only
    QByteArray occupation;
    char maritalStatus = 'S';
    char sex = 'M';
    int yearsEmployed = 0;
    QByteArray ssn;  // 9 digits or empty
    QByteArray fein; // 9 digits, commercial only
};

// One policy across the transactions written for it.
struct SamplePolicyState {
    int carrier = 0;   // index into the profiles
    int insured = 0;   // index into the insureds
    QByteArray number; // raw policy number as sent
    int serial = 0;    // digits the number is made from
    int term = 1;      // renewal counter, shown by some formats
    QByteArray line;   // line of business code
    int termMonths = 12;
    QDate inception, periodStart, periodEnd;
    QDate lastTransaction;
    qint64 premiumCents = 0;
    bool cancelled = false;
    QDate cancelledFrom;
    bool known = false;
};

// What the groups of one transaction say.
struct SampleTransactionPlan {
    const SampleCarrierProfile *carrier = nullptr;
    const SampleInsured *insured = nullptr;
    const SamplePolicyState *policy = nullptr; // null: a memo without policy groups
    QByteArray purpose;                        // 2TRG cycle/business purpose (position 168)
    QByteArray function;                       // 2TRG transaction function (position 31)
    QDate transactionDate, effectiveDate;
    qint64 termPremiumCents = 0; // 5BPI current term amount
    qint64 changeCents = 0;      // 5BPI net change amount
    qint64 returnCents = 0;      // 5CNR return premium
    QByteArray cancelReason;     // 5CNR reason code; empty: no 5CNR
    bool remark = false;         // add a 5RMK remark
};

} // namespace al3
