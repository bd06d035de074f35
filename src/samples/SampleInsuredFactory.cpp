/*
 * Makes up sample insureds, persons and businesses, by drawing from fixed word lists and a place
 * table with the shared QRandomGenerator. person and business fill the name, personal or tax
 * details and agency ID, then call address for street, city, ZIP and phones. named builds a random
 * insured the same way and then writes a caller-given name over its name fields. The static name
 * builders lay parts into a 60-character field that starts with a layout letter, copying each part
 * into fixed columns through put, which cuts it to its width.
 */
#include "samples/SampleInsuredFactory.h"

#include <QRandomGenerator>

#include <cstring>

namespace al3 {

namespace {

const char *const MaleNames[] = {"JOHN",    "ROBERT", "MICHAEL", "WILLIAM", "DAVID",   "RICHARD", "JOSEPH",  "THOMAS",
                                 "CHARLES", "DANIEL", "MATTHEW", "ANTHONY", "MARK",    "STEVEN",  "PAUL",    "ANDREW",
                                 "KEVIN",   "BRIAN",  "GEORGE",  "EDWARD",  "RAYMOND", "GREGORY", "PATRICK", "JOSE"};
const char *const FemaleNames[] = {"MARY",  "PATRICIA", "JENNIFER", "LINDA",  "ELIZABETH", "BARBARA",
                                   "SUSAN", "JESSICA",  "SARAH",    "KAREN",  "NANCY",     "LISA",
                                   "BETTY", "MARGARET", "SANDRA",   "ASHLEY", "DOROTHY",   "KIMBERLY",
                                   "EMILY", "DONNA",    "MICHELLE", "CAROL",  "AMANDA",    "MELISSA"};
// Some names carry apostrophes, hyphens or spaces, so name fields and display names hold those
// characters.
const char *const LastNames[] = {
    "SMITH",    "JOHNSON",    "WILLIAMS", "BROWN",   "JONES",    "GARCIA",   "MILLER",   "DAVIS",     "RODRIGUEZ",
    "MARTINEZ", "HERNANDEZ",  "LOPEZ",    "WILSON",  "ANDERSON", "THOMAS",   "TAYLOR",   "MOORE",     "JACKSON",
    "MARTIN",   "LEE",        "THOMPSON", "WHITE",   "HARRIS",   "CLARK",    "LEWIS",    "ROBINSON",  "WALKER",
    "YOUNG",    "ALLEN",      "KING",     "WRIGHT",  "SCOTT",    "NGUYEN",   "HILL",     "FLORES",    "GREEN",
    "ADAMS",    "NELSON",     "BAKER",    "O'BRIEN", "O'NEIL",   "D'ANGELO", "MCDONALD", "MACKENZIE", "SMITH-JONES",
    "VAN DYKE", "DE LA CRUZ", "KOWALSKI", "SCHMIDT", "MUELLER"};
const char *const Suffixes[] = {"JR", "SR", "II", "III", "IV", "MD"};
const char *const Prefixes[] = {"MR", "MRS", "MS", "DR"};
const char *const BusinessWords[] = {"SUMMIT",   "RIVERSIDE", "PRAIRIE",  "MIDWEST", "CORNERSTONE", "LAKEVIEW",
                                     "KEYSTONE", "PIONEER",   "HERITAGE", "GOLDEN",  "NORTHERN",    "TRI-COUNTY",
                                     "MAPLE",    "CEDAR",     "LIBERTY",  "EAGLE",   "PRECISION",   "ALLIED"};
const char *const Trades[] = {"PLUMBING",          "ROOFING",  "AUTO REPAIR",  "DENTAL",  "LANDSCAPING",  "BAKERY",
                              "HARDWARE",          "ELECTRIC", "CONSTRUCTION", "FLORIST", "PRINTING",     "TRUCKING",
                              "VETERINARY CLINIC", "CAFE",     "MACHINE SHOP", "REALTY",  "DRY CLEANERS", "PHARMACY"};
const char *const BusinessForms[] = {"INC", "LLC", "CO", "CORP", "LTD", "LLP"};
// Parallel to BusinessForms: business() uses one index for both, so "LLC" at index 1 gives legal
// entity "LL".
const char *const LegalForms[] = {"CP", "LL", "CP", "CP", "CP", "PT"};
const char *const Streets[] = {"MAIN",     "OAK",    "PINE",   "MAPLE",      "CEDAR",          "ELM",     "WASHINGTON",
                               "LAKE",     "HILL",   "PARK",   "CHURCH",     "MILL",           "RIVER",   "SPRING",
                               "HIGHLAND", "MEADOW", "SUNSET", "ST. MARY'S", "COUNTY ROAD 12", "OLD MILL"};
const char *const StreetTypes[] = {"ST", "AVE", "RD", "DR", "LN", "CT", "BLVD", "WAY"};
const char *const Occupations[] = {"TEACHER",   "NURSE",         "ENGINEER", "ACCOUNTANT", "ELECTRICIAN",
                                   "FARMER",    "SALES MANAGER", "MECHANIC", "RETIRED",    "PHARMACIST",
                                   "CARPENTER", "ATTORNEY",      "STUDENT",  "HOMEMAKER",  "TRUCK DRIVER"};

// One row keeps city, state, ZIP, area code and county together, so an address built from it
// agrees with itself.
struct Place {
    const char *city;
    const char *state;
    const char *zip;
    const char *area;
    const char *county;
};

const Place Places[] = {
    {"INDIANAPOLIS", "IN", "46204", "317", "MARION"},
    {"FORT WAYNE", "IN", "46802", "260", "ALLEN"},
    {"COLUMBUS", "OH", "43215", "614", "FRANKLIN"},
    {"DAYTON", "OH", "45402", "937", "MONTGOMERY"},
    {"SPRINGFIELD", "IL", "62701", "217", "SANGAMON"},
    {"PEORIA", "IL", "61602", "309", "PEORIA"},
    {"MADISON", "WI", "53703", "608", "DANE"},
    {"GREEN BAY", "WI", "54301", "920", "BROWN"},
    {"DES MOINES", "IA", "50309", "515", "POLK"},
    {"CEDAR RAPIDS", "IA", "52401", "319", "LINN"},
    {"GRAND RAPIDS", "MI", "49503", "616", "KENT"},
    {"LANSING", "MI", "48933", "517", "INGHAM"},
    {"ERIE", "PA", "16501", "814", "ERIE"},
    {"HARRISBURG", "PA", "17101", "717", "DAUPHIN"},
    {"LOUISVILLE", "KY", "40202", "502", "JEFFERSON"},
    {"LEXINGTON", "KY", "40507", "859", "FAYETTE"},
    {"SAINT LOUIS", "MO", "63101", "314", "SAINT LOUIS"},
    {"KANSAS CITY", "MO", "64105", "816", "JACKSON"},
    {"OMAHA", "NE", "68102", "402", "DOUGLAS"},
    {"SIOUX FALLS", "SD", "57104", "605", "MINNEHAHA"},
    {"ROCHESTER", "MN", "55901", "507", "OLMSTED"},
    {"BLOOMINGTON", "MN", "55420", "952", "HENNEPIN"},
};

// Start is 1-based. At most length bytes are copied and the rest are cut; nothing is cleared, so a
// shorter value leaves the field's earlier spaces after it. Callers keep start + length - 1 within
// the 60-character field.
void put(QByteArray &field, int start, int length, QByteArrayView value)
{
    const qsizetype n = qMin<qsizetype>(length, value.size());
    std::memcpy(field.data() + start - 1, value.data(), size_t(n));
}

QByteArray upper(const QString &text)
{
    return text.toUpper().toLatin1();
}

} // namespace

// Uniform choice from the first count entries.
const char *SampleInsuredFactory::pick(const char *const *list, int count)
{
    return list[random_.bounded(count)];
}

// With nonZeroFirst the first digit is 1 to 9, so the value keeps its full width as a number;
// digits(3) might give "407", never "047".
QByteArray SampleInsuredFactory::digits(int count, bool nonZeroFirst)
{
    QByteArray out(count, '0');
    for (int i = 0; i < count; ++i)
        out[i] = char('0' + (i == 0 && nonZeroFirst ? 1 + random_.bounded(9) : random_.bounded(10)));
    return out;
}

QByteArray SampleInsuredFactory::personalName(QByteArrayView prefix, QByteArrayView first, QByteArrayView middle,
                                              QByteArrayView last, QByteArrayView suffix)
{
    // Columns: P at 1, prefix 2-9, first 10-25, middle 26-36, last 37-56, suffix 57-60.
    QByteArray field(60, ' ');
    field[0] = 'P';
    put(field, 2, 8, prefix);
    put(field, 10, 16, first);
    put(field, 26, 11, middle);
    put(field, 37, 20, last);
    put(field, 57, 4, suffix);
    return field;
}

QByteArray SampleInsuredFactory::familyName(QByteArrayView prefix, QByteArrayView firstNames, QByteArrayView last,
                                            QByteArrayView suffix)
{
    QByteArray field(60, ' ');
    field[0] = 'F';
    put(field, 2, 8, prefix);
    // Joined first names take columns 10-36, the span personalName splits between first and middle
    // names.
    put(field, 10, 27, firstNames);
    put(field, 37, 20, last);
    put(field, 57, 4, suffix);
    return field;
}

QByteArray SampleInsuredFactory::generalName(QByteArrayView lineOne, QByteArrayView lineTwo)
{
    QByteArray field(60, ' ');
    field[0] = 'G';
    // Two free lines, columns 2-31 and 32-60.
    put(field, 2, 30, lineOne);
    put(field, 32, 29, lineTwo);
    return field;
}

QByteArray SampleInsuredFactory::commercialName(QByteArrayView name)
{
    QByteArray field(60, ' ');
    field[0] = 'C';
    // The name fills columns 2-52; the rest stays blank.
    put(field, 2, 51, name);
    return field;
}

SampleInsured SampleInsuredFactory::person(const QByteArray &companyId)
{
    SampleInsured s;
    s.commercial = false;
    s.companyId = companyId;
    s.legalEntity = "IN";
    s.sex = random_.bounded(2) ? 'M' : 'F';
    const QByteArray first = s.sex == 'M' ? pick(MaleNames) : pick(FemaleNames);
    const QByteArray last = pick(LastNames);
    const QByteArray spouse = s.sex == 'M' ? pick(FemaleNames) : pick(MaleNames);
    // 62 in 100 persons use the personal layout, 20 the family layout and 18 the general layout.
    const int layout = random_.bounded(100);
    if (layout < 62) {
        const int middleKind = random_.bounded(10);
        // Middle name: an initial half the time, a male first name two times in ten, none
        // otherwise.
        const QByteArray middle = middleKind < 5   ? QByteArray(1, char('A' + random_.bounded(26)))
                                  : middleKind < 7 ? QByteArray(pick(MaleNames))
                                                   : QByteArray();
        const QByteArray prefix = random_.bounded(10) == 0 ? pick(Prefixes) : "";
        const QByteArray suffix = random_.bounded(12) == 0 ? pick(Suffixes) : "";
        s.nameField = personalName(prefix, first, middle, last, suffix);
        s.displayName = QString::fromLatin1(first + (middle.isEmpty() ? "" : " " + middle) + " " + last +
                                            (suffix.isEmpty() ? "" : " " + suffix));
    } else if (layout < 82) {
        const QByteArray joined = first + (random_.bounded(2) ? " & " : " AND ") + spouse;
        s.nameField = familyName("", joined, last, "");
        s.displayName = QString::fromLatin1(joined + " " + last);
        // Set here so the random marital status below is not drawn for joint family names.
        s.maritalStatus = 'M';
    } else {
        // Free-form lines, as some systems send them; "MC " is kept apart.
        const QByteArray lastWritten = last == "MCDONALD" ? QByteArray("MC DONALD") : last;
        const QByteArray one = first + " " + char('A' + random_.bounded(26)) + " " + lastWritten;
        const QByteArray two = random_.bounded(2) ? spouse + " " + lastWritten : QByteArray();
        s.nameField = generalName(one, two);
        s.displayName = QString::fromLatin1(two.isEmpty() ? one : one + " " + two);
    }
    if (s.maritalStatus != 'M')
        s.maritalStatus = "SMMDW"[random_.bounded(5)];
    // Days stop at 28 so every month gives a valid date; years run 1940 through 2001.
    s.birthDate = QDate(1940 + random_.bounded(62), 1 + random_.bounded(12), 1 + random_.bounded(28));
    s.occupation = pick(Occupations);
    s.yearsEmployed = random_.bounded(30);
    // Six persons in ten get a nine-digit SSN made of three groups, each with a non-zero first
    // digit.
    if (random_.bounded(10) < 6)
        s.ssn = digits(3) + digits(2) + digits(4);
    // One person in four gets an agency ID of "A" and five digits, whose first digit may be zero.
    if (random_.bounded(4) == 0)
        s.agencyId = "A" + digits(5, false);
    address(s);
    return s;
}

SampleInsured SampleInsuredFactory::business(const QByteArray &companyId)
{
    SampleInsured s;
    s.commercial = true;
    s.companyId = companyId;
    const int form = random_.bounded(int(std::size(BusinessForms)));
    s.legalEntity = LegalForms[form];
    const QByteArray owner = random_.bounded(2) ? QByteArray(pick(LastNames)) : QByteArray(pick(BusinessWords));
    const QByteArray trade = pick(Trades);
    const QByteArray legal = BusinessForms[form];
    // One business in four gets the general layout, with a second trade drawn on its own, so it
    // may repeat the first.
    if (random_.bounded(4) == 0) {
        // Long names come on two lines in the general layout.
        const QByteArray one = owner + " " + trade + " &";
        const QByteArray two = QByteArray(pick(Trades)) + " " + legal;
        s.nameField = generalName(one, two);
        s.displayName = QString::fromLatin1(one + " " + two);
    } else {
        const QByteArray name = owner + " " + trade + " " + legal;
        s.nameField = commercialName(name);
        s.displayName = QString::fromLatin1(name);
    }
    // Nine-digit FEIN: two digits with a non-zero first, then seven of any digit.
    s.fein = digits(2) + digits(7, false);
    if (random_.bounded(3) == 0)
        s.agencyId = "A" + digits(5, false);
    address(s);
    return s;
}

SampleInsured SampleInsuredFactory::named(const QString &name, bool commercial, const QByteArray &companyId)
{
    // A full random insured is built first, so address, dates and IDs are made up and the
    // generator moves on as for any other insured; only the name fields are replaced.
    SampleInsured s = commercial ? business(companyId) : person(companyId);
    const QByteArray upperName = upper(name.simplified());
    s.displayName = QString::fromLatin1(upperName);
    if (commercial) {
        s.nameField = commercialName(upperName);
        return s;
    }
    // "MARY ANN LEE" splits into first MARY, middle ANN, last LEE; one word gives a first name
    // with no last name, and an empty name gives all parts empty.
    const QList<QByteArray> words = upperName.split(' ');
    const QByteArray first = words.value(0);
    const QByteArray last = words.size() > 1 ? words.last() : QByteArray();
    const QByteArray middle = words.size() > 2 ? words.mid(1, words.size() - 2).join(' ') : QByteArray();
    s.nameField = personalName("", first, middle, last, "");
    return s;
}

void SampleInsuredFactory::address(SampleInsured &s)
{
    const Place &place = Places[random_.bounded(int(std::size(Places)))];
    // House numbers 1 through 9899, with "N " before the street one time in five.
    s.address1 = QByteArray::number(1 + random_.bounded(9899)) + " " + (random_.bounded(5) == 0 ? "N " : "") +
                 pick(Streets) + " " + pick(StreetTypes);
    // 0 adds an apartment such as "APT 12C" (letters A-D); 1 adds a suite only for businesses; 2
    // adds a PO box; others leave no second line.
    const int second = random_.bounded(10);
    if (second == 0)
        s.address2 = "APT " + QByteArray::number(1 + random_.bounded(40)) + char('A' + random_.bounded(4));
    else if (second == 1 && s.commercial)
        s.address2 = "SUITE " + QByteArray::number(100 + random_.bounded(400));
    else if (second == 2)
        s.address2 = "PO BOX " + QByteArray::number(10 + random_.bounded(9000));
    s.city = place.city;
    s.state = place.state;
    // Half the ZIPs get four more digits, which may start with zero.
    s.zip = QByteArray(place.zip) + (random_.bounded(2) ? digits(4, false) : QByteArray());
    s.county = place.county;
    // Ten-digit phone: the place's area code, an exchange with a non-zero first digit, then four
    // digits.
    s.phone1 = QByteArray(place.area) + digits(3) + digits(4, false);
    if (random_.bounded(3) == 0)
        s.phone2 = QByteArray(place.area) + digits(3) + digits(4, false);
}

} // namespace al3
