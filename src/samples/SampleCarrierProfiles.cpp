/*
 * Builds the carrier profiles the sample downloads are written with: eight hand-made carriers with
 * their own policy formats, masks, fillers, date styles and record lengths, followed by generated
 * carriers when more are asked for. Each profile starts from the profile helper, which sets the
 * identity and mask fields and leaves every other field at its struct default, and then changes
 * only the fields that differ.
 */
#include "samples/SampleDownloadParts.h"

namespace al3 {

namespace {

using Format = SampleCarrierProfile::PolicyFormat;
using Dates = SampleCarrierProfile::DateStyle;

// Returns a fresh profile, so a profile built from it keeps no setting from the one built before
// it.
SampleCarrierProfile profile(const char *naic, const char *name, const char *address, Format format,
                             const char *policyMask, const char *baseMask, int removeLast)
{
    SampleCarrierProfile p;
    p.naic = QString::fromLatin1(naic);
    p.name = QString::fromLatin1(name);
    p.messageAddress = QString::fromLatin1(address);
    p.format = format;
    p.policyMask = QString::fromLatin1(policyMask);
    p.basePolicyMask = QString::fromLatin1(baseMask);
    p.removeLast = removeLast;
    return p;
}

QList<SampleCarrierProfile> fixedProfiles()
{
    QList<SampleCarrierProfile> list;

    // This carrier and the fifth one share the message address LKS310LAKESHORE, so their messages
    // come from one sender and share one run of message numbers in the writer.
    SampleCarrierProfile p = profile("14320", "LAKESHORE MUTUAL INSURANCE CO", "LKS310LAKESHORE", Format::LinePrefix,
                                     "##S#######", "#########", 0);
    p.filler = '?';
    p.software = "LKPOL4.2";
    p.commercialPercent = 20;
    list.append(p);

    // This sender's policy numbers are cut to their first part by the importer.
    p = profile("24471", "MERIDIAN AUTO INSURANCE CO", "IBM216PROGRESS", Format::DigitsTerm, "########", "########", 0);
    p.bpiLength = 285;
    p.dates = Dates::SixOnly;
    p.software = "MAIC0310";
    p.commercialPercent = 10;
    list.append(p);

    // An older system: short transaction and policy groups, six-digit dates only.
    p = profile("31082", "HEARTLAND FARM & HOME MUTUAL", "HRT118HEARTLAND", Format::LettersDigits, "###-#######",
                "XXX#######", 0);
    p.policyLetters = "HFH";
    p.filler = '?';
    p.dates = Dates::SixOnly;
    p.trgLength = 201;
    p.bpiLength = 161;
    p.software = "HF1998R2";
    p.commercialPercent = 30;
    list.append(p);

    // This sender's six-digit dates take precedence over the eight-digit ones.
    p = profile("17555", "NORTHSHORE INDEMNITY CO", "GEN814ERIEINS", Format::PrefixDigits, "###S#######", "##########",
                0);
    p.policyLetters = "Q";
    p.software = "NSI 7.01";
    list.append(p);

    // Reassigning p drops the previous carrier's settings: dates, trgLength and bpiLength return
    // to Both, 212 and 504 unless set again below.
    p = profile("14338", "LAKESHORE PROPERTY & CASUALTY CO", "LKS310LAKESHORE", Format::ShortTerm, "#######-##",
                "#######", 0);
    p.filler = '?';
    p.software = "LKPOL4.2";
    p.commercialPercent = 40;
    list.append(p);

    p = profile("40210", "COASTAL PLAINS INSURANCE CO", "CST502COASTAL", Format::TenDigits, "###-###-####",
                "##########", 0);
    p.dates = Dates::EightOnly;
    p.software = "CPI2024A";
    p.commercialPercent = 50;
    list.append(p);

    p = profile("28835", "GRANITE STATE CASUALTY CO", "GRN641GRANITE", Format::LettersTerm, "##-######", "########", 0);
    p.bpiLength = 285;
    p.software = "GSC 5.5";
    p.commercialPercent = 70;
    list.append(p);

    p = profile("19902", "RIVERBEND MUTUAL INSURANCE CO", "RVR733RIVERBEND", Format::DigitsTermTail, "###-###-#####",
                "###########", 2);
    p.filler = '?';
    p.trgLength = 201;
    p.software = "RBM 3.9";
    list.append(p);

    return list;
}

} // namespace

// Takes the fixed list, appends generated carriers while fewer than count exist, then trims to
// count.
QList<SampleCarrierProfile> standardCarrierProfiles(int count)
{
    QList<SampleCarrierProfile> list = fixedProfiles();
    const int fixed = int(list.size());
    for (int i = fixed; i < count; ++i) {
        // With eight fixed carriers, i = 8 gives n = 1: NAIC "60037", name "SAMPLE CARRIER 1
        // INSURANCE CO", address "SMP901CARRIER01" and filler '?' because n is odd.
        const int n = i - fixed + 1;
        SampleCarrierProfile p = profile("", "", "", Format::TenDigits, "###-###-####", "##########", 0);
        p.naic = QString::number(60000 + n * 37);
        p.name = QStringLiteral("SAMPLE CARRIER %1 INSURANCE CO").arg(n);
        p.messageAddress = QStringLiteral("SMP%1CARRIER%2").arg(900 + n % 100).arg(n, 2, 10, QLatin1Char('0'));
        p.filler = n % 2 ? '?' : ' ';
        p.software = "SAMPLE01";
        list.append(p);
    }
    // A count below eight keeps only the first count fixed carriers, and a negative count gives an
    // empty list.
    list.resize(qMax(0, count));
    return list;
}

} // namespace al3
