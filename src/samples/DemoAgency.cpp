/*
 * Seeds a fresh database with a small fictional agency taken from the constant tables below:
 * users, carriers with their umbrellas, host code lists, clients and their policies. fill writes
 * everything inside one Transaction that is committed only after the last insert. Statements are
 * built as text, with literals made by quoteSql and the local text, date and logical helpers.
 * Client ids come from the data counter and are kept by seed index, so each PolicySeed's client
 * index reaches the right cinfo row. Carrier display names and message addresses are collected
 * while carriers are written and reused for the policies. policies and knownPolicies expose the
 * same seeds without touching the database.
 */
#include "samples/DemoAgency.h"

#include "samples/SampleDownloadWriter.h"
#include "store/Connection.h"
#include "store/DatabaseError.h"
#include "store/RecordHelpers.h"
#include "store/SqlLiterals.h"

#include <QDate>
#include <QHash>
#include <QStringList>

namespace al3 {

namespace {

// id is written as users.id and is the number ClientSeed::user refers to.
struct UserSeed {
    int id;
    const char *name;
    const char *login;
};

// Login names and passwords are kept upper case, as the host system keeps
// them: the login upper-cases whatever is typed before it compares.
const UserSeed Users[] = {
    {1, "Diane Holt", "DHOLT"},
    {2, "Marcus Reyes", "MREYES"},
    {3, "Priya Natarajan", "PNATARAJAN"},
    {4, "Tom Becker", "TBECKER"},
};

// Written as code group 2; every ClientSeed::agent is one of these.
const char *const AgentCodes[] = {"DH", "MR", "PN", "TB", "HOUSE"};

// AL3 line of business -> the host's policy type (codes group 3).
const std::pair<const char *, const char *> LineTypes[] = {
    {"AUTOP", "Personal Auto"},      {"HOME", "Homeowners"},           {"DFIRE", "Dwelling Fire"},
    {"PUMBR", "Personal Umbrella"},  {"BOAT", "Watercraft"},           {"INMRP", "Personal Inland Marine"},
    {"AUTOB", "Commercial Auto"},    {"BOP", "Business Owners"},       {"CGL", "General Liability"},
    {"CPKGE", "Commercial Package"}, {"WORK", "Workers Compensation"}, {"SFRNC", "Farm"},
};

// Carrier -> name shown in the host (codes group 4). A carrier left out keeps
// an empty display name, so its policies show the AL3 carrier name.
const std::pair<const char *, const char *> DisplayNames[] = {
    {"14320", "Lakeshore Mutual"},       {"14338", "Lakeshore P&C"},        {"24471", "Meridian Auto"},
    {"31082", "Heartland Farm & Home"},  {"17555", "Northshore Indemnity"}, {"40210", "Coastal Plains"},
    {"28835", "Granite State Casualty"},
};

// Message address -> umbrella name.
const std::pair<const char *, const char *> UmbrellaNames[] = {
    {"LKS310LAKESHORE", "Lakeshore Insurance Group"},
    {"IBM216PROGRESS", "Meridian Auto"},
    {"HRT118HEARTLAND", "Heartland Farm & Home"},
    {"GEN814ERIEINS", "Northshore Indemnity"},
    {"CST502COASTAL", "Coastal Plains"},
    {"GRN641GRANITE", "Granite State"},
    {"RVR733RIVERBEND", "Riverbend Mutual"},
};

// A few carrier-specific code translations, shown by the full transaction view.
const std::tuple<const char *, const char *, const char *> CarrierCodes[] = {
    {"31082", "HOME", "FARMOWNERS"},
    {"31082", "SFRNC", "FARM AND RANCH"},
    {"40210", "AUTOP", "CP AUTO"},
};

// business decides which name fields count: company for a business, first, middle and last for a
// person, with empty strings for missing parts. user is a UserSeed id, and sinceYearsAgo sets the
// client-since year relative to today.
struct ClientSeed {
    bool business;
    const char *first, *middle, *last, *company;
    const char *address1, *address2, *city, *zip, *phone, *email, *agent;
    int user;
    int sinceYearsAgo;
};

// Order matters: PolicySeed::client refers to these entries by position, counting from 0.
const ClientSeed Clients[] = {
    {false, "Margaret", "A", "Holloway", "", "1418 Birchwood Ln", "", "Madison", "53711", "6085550142",
     "mholloway@example.com", "DH", 1, 9},
    {false, "Daniel", "R", "Okafor", "", "77 Quarry Rd", "", "Middleton", "53562", "6085550178", "", "MR", 2, 4},
    {false, "Linda", "", "Kowalczyk", "", "3020 Elm St", "Apt 4B", "Sun Prairie", "53590", "6085550119",
     "lkowalczyk@example.net", "MR", 2, 2},
    {false, "James", "T", "Whitfield", "", "902 Lakeview Dr", "", "Monona", "53716", "6085550163", "", "TB", 4, 12},
    {false, "Rosa", "M", "Delgado", "", "55 Cedar Ct", "", "Verona", "53593", "6085550105", "rosa.delgado@example.com",
     "DH", 1, 6},
    {false, "Kevin", "", "Brandt", "", "610 N Main St", "", "Waunakee", "53597", "6085550190", "", "TB", 4, 1},
    {false, "Emily", "J", "Fischer", "", "2215 Prairie Rd", "", "Fitchburg", "53711", "6085550137", "", "MR", 2, 3},
    {false, "Samuel", "", "Lee", "", "88 Harbor View", "", "Stoughton", "53589", "6085550151", "slee@example.org",
     "HOUSE", 1, 5},
    {true, "", "", "", "Bluewater Marine Supply LLC", "400 Dock St", "", "Madison", "53703", "6085550200",
     "office@bluewater.example.com", "PN", 3, 7},
    {true, "", "", "", "Kessler Family Dental SC", "1200 University Ave", "Suite 210", "Madison", "53706", "6085550224",
     "", "PN", 3, 3},
    {true, "", "", "", "Prairie Ridge Landscaping Inc", "W5521 County Rd K", "", "Cross Plains", "53528", "6085550251",
     "", "TB", 4, 10},
    {true, "", "", "", "Three Rivers Brewing Co", "15 Mill St", "", "Mount Horeb", "53572", "6085550277",
     "hello@threerivers.example.com", "PN", 3, 2},
};

struct PolicySeed {
    int client; // index into Clients
    const char *naic;
    const char *raw;      // as the carrier sends it
    const char *policyno; // masked with the carrier's display mask and remove-last count
    const char *al3id;    // masked with its base mask; empty: not yet linked to AL3 data
    const char *lob;
    double premium;
    // Both are months relative to the day fill runs, so the seeded periods stay current whenever
    // the demo is built.
    int startedMonthsAgo;
    int termMonths;
    bool terminated;
    bool handTyped; // policyno typed in a form of the agency's own (see DemoPolicy)
};

// The masked forms follow the carriers' masks of the sample profiles: blanks
// and dashes of the display masks, the skipped letters of 31082 and the two
// trailing term digits that 19902 drops. The last policy was typed by hand
// with a dash where the carrier writes a blank.
const PolicySeed PolicySeeds[] = {
    {0, "14320", "HO 5512038", "HO 5512038", "HO5512038", "HOME", 1184.00, 4, 12, false, false},
    {0, "14320", "PA 7730415", "PA 7730415", "PA7730415", "AUTOP", 1642.00, 2, 6, false, false},
    {1, "24471", "61840237-02", "61840237", "61840237", "AUTOP", 988.50, 3, 6, false, false},
    {2, "31082", "HFH0731946", "HFH-0731946", "", "HOME", 742.00, 7, 12, false, false},
    {3, "17555", "Q21 6604518", "Q21 6604518", "Q216604518", "AUTOP", 2210.00, 1, 12, false, false},
    {3, "17555", "Q21 6604519", "Q21 6604519", "Q216604519", "PUMBR", 385.00, 1, 12, false, false},
    {4, "14338", "3381540-01", "3381540-01", "3381540", "DFIRE", 615.00, 9, 12, false, false},
    {5, "40210", "2207184450", "220-718-4450", "", "AUTOP", 1327.25, 5, 12, false, false},
    {6, "19902", "50937218101", "509-372-181", "509372181", "HOME", 1058.00, 6, 12, false, false},
    {7, "28835", "BT-318206-01", "BT-318206", "BT318206", "BOAT", 412.00, 8, 12, false, false},
    {8, "28835", "BP-552901-04", "BP-552901", "BP552901", "BOP", 3870.00, 2, 12, false, false},
    {8, "40210", "4410962237", "441-096-2237", "4410962237", "AUTOB", 5216.00, 10, 12, false, false},
    {9, "14338", "3390217-03", "3390217-03", "3390217", "BOP", 2944.00, 5, 12, false, false},
    {9, "24471", "71530994-01", "71530994", "", "AUTOB", 1875.00, 3, 6, false, false},
    {10, "31082", "HFH0918234", "HFH-0918234", "0918234", "SFRNC", 4120.00, 11, 12, false, false},
    {10, "19902", "61205544102", "612-055-441", "612055441", "WORK", 6388.00, 7, 12, false, false},
    {11, "40210", "4471530882", "447-153-0882", "4471530882", "CPKGE", 8450.00, 4, 12, false, false},
    {11, "28835", "GL-604417-02", "GL-604417", "", "CGL", 2290.00, 6, 12, false, false},
    {4, "14320", "PA 7730988", "PA 7730988", "PA7730988", "AUTOP", 1210.00, 10, 12, true, false},
    {6, "14320", "PA 7731206", "PA-7731206", "", "AUTOP", 1096.00, 2, 6, false, true},
};

// Linear search over a table of pairs by its first element. It returns the second element, or an
// empty string when the key is absent, which callers treat as "no entry".
QString lookup(const auto &pairs, const QString &key)
{
    for (const auto &[k, v] : pairs)
        if (key == QLatin1String(k))
            return QString::fromUtf8(v);
    return {};
}

// Quotes a seed string as an SQL literal; date wraps a date in the {d '...'} escape in
// month/day/year order, and logical writes the bare SQL keyword.
QString text(const char *value)
{
    return quoteSql(QString::fromUtf8(value));
}
QString date(const QDate &d)
{
    return QStringLiteral("{d '%1'}").arg(d.toString(QStringLiteral("MM/dd/yyyy")));
}
QString logical(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A person gives "First Middle Last" with an empty middle left out, so first A, no middle and last
// B gives "A B". A business gives its company name.
QString insuredName(const ClientSeed &c)
{
    if (c.business)
        return QString::fromUtf8(c.company);
    QStringList parts{QString::fromUtf8(c.first)};
    if (*c.middle)
        parts << QString::fromUtf8(c.middle);
    parts << QString::fromUtf8(c.last);
    return parts.join(QLatin1Char(' '));
}

// A person gives "Last, First" plus " Middle" when there is one, so last X, first Y and middle Z
// gives "X, Y Z". A business keeps its company name.
QString keyfield(const ClientSeed &c)
{
    if (c.business)
        return QString::fromUtf8(c.company);
    QString key = QString::fromUtf8(c.last) + QStringLiteral(", ") + QString::fromUtf8(c.first);
    if (*c.middle)
        key += QLatin1Char(' ') + QString::fromUtf8(c.middle);
    return key;
}

} // namespace

// In table order, which is user id order.
QStringList DemoAgency::loginNames()
{
    QStringList names;
    for (const UserSeed &u : Users)
        names << QString::fromLatin1(u.login);
    return names;
}

// Maps each PolicySeed in table order. insured and commercial come from the referenced client, and
// active is the inverse of terminated. policyNumber keeps the carrier's raw form, while policyno
// and al3id keep the masked forms.
QList<DemoPolicy> DemoAgency::policies()
{
    QList<DemoPolicy> list;
    for (const PolicySeed &p : PolicySeeds) {
        DemoPolicy d;
        d.naic = QString::fromLatin1(p.naic);
        d.policyNumber = QString::fromLatin1(p.raw);
        d.insured = insuredName(Clients[p.client]);
        d.commercial = Clients[p.client].business;
        d.lobCode = QString::fromLatin1(p.lob);
        d.policyno = QString::fromLatin1(p.policyno);
        d.al3id = QString::fromLatin1(p.al3id);
        d.premium = p.premium;
        d.active = !p.terminated;
        d.handTyped = p.handTyped;
        list << d;
    }
    return list;
}

// The insured name is upper-cased; everything else is passed through from policies().
QList<SamplePolicy> DemoAgency::knownPolicies()
{
    QList<SamplePolicy> list;
    for (const DemoPolicy &p : policies())
        list << SamplePolicy{p.naic, p.policyNumber, p.insured.toUpper(), p.commercial};
    return list;
}

DemoAgency::Counts DemoAgency::fill(Connection &c, Prompt &prompt)
{
    Counts counts;
    // Every seeded date is derived from today, so client-since dates and policy periods move with
    // the day fill runs.
    const QDate today = QDate::currentDate();
    Transaction transaction(c);

    // All users share DemoAgency::Password, already stored upper case.
    for (const UserSeed &u : Users) {
        c.execute(QStringLiteral("insert into users (id, keyfield, loginname, password) values (%1, %2, %3, %4)")
                      .arg(u.id)
                      .arg(text(u.name), text(u.login), quoteSql(DemoAgency::Password)));
        ++counts.users;
    }

    // Carriers and their umbrellas, one umbrella per message address.
    const QList<SampleCarrier> carriers = SampleDownloadWriter::standardCarriers(CarrierCount);
    // umbrellaIds maps a message address to its umbrella id. Ids are handed out 1, 2, ... in the
    // order addresses first appear, so carriers that share an address share an umbrella. If the
    // first two carriers share an address and the third has another, they get 1, 1 and 2.
    QHash<QString, int> umbrellaIds;
    QHash<QString, QString> carrierNames, messageAddresses;
    for (const SampleCarrier &p : carriers) {
        // value() returns 0 for an address not yet seen, which is why ids start at 1.
        int umbrella = umbrellaIds.value(p.messageAddress);
        if (umbrella == 0) {
            umbrella = int(umbrellaIds.size()) + 1;
            umbrellaIds.insert(p.messageAddress, umbrella);
            // An address without an UmbrellaNames entry falls back to the carrier's own name.
            QString name = lookup(UmbrellaNames, p.messageAddress);
            if (name.isEmpty())
                name = p.name;
            c.execute(QStringLiteral("insert into carrierumbrellas (id, kav_umbrella_name, message_address) "
                                     "values (%1, %2, %3)")
                          .arg(umbrella)
                          .arg(quoteSql(name), quoteSql(p.messageAddress)));
            ++counts.umbrellas;
        }
        // An empty display name is stored as is. carrierNames then falls back to the AL3 name,
        // which becomes the policies' company column.
        const QString display = lookup(DisplayNames, p.naic);
        c.execute(QStringLiteral("insert into naiccodes (naic_code, al3_company_name, kav_company_name, policy_mask, "
                                 "base_policy_mask, remove_last, umbrella_id) values (%1, %2, %3, %4, %5, %6, %7)")
                      .arg(quoteSql(p.naic), quoteSql(p.name), quoteSql(display), quoteSql(p.policyMask),
                           quoteSql(p.basePolicyMask))
                      .arg(p.removeLast)
                      .arg(umbrella));
        carrierNames.insert(p.naic, display.isEmpty() ? p.name : display);
        messageAddresses.insert(p.naic, p.messageAddress);
        ++counts.carriers;
    }

    // Only rows written through addCode are counted as codes; the ddt updates and al3codedefs
    // inserts are not.
    auto addCode = [&](int group, const QString &code) {
        c.execute(QStringLiteral("insert into codes (groupid, code) values (%1, %2)").arg(group).arg(quoteSql(code)));
        ++counts.codes;
    };
    for (const char *agent : AgentCodes)
        addCode(2, QString::fromLatin1(agent));
    // Each host type is added to group 3 and also written as kav_code on the matching LOBCD row of
    // ddt. The update only changes rows that already exist; it creates none.
    for (const auto &[line, type] : LineTypes) {
        addCode(3, QString::fromUtf8(type));
        c.execute(QStringLiteral("update al3data\\ddt set kav_code = %1 where al3referenceid = 'LOBCD' and "
                                 "al3codevalue = %2")
                      .arg(text(type), text(line)));
    }
    // Group 4 gets only the names listed in DisplayNames, not the names of carriers missing from
    // it.
    for (const auto &[naic, name] : DisplayNames)
        addCode(4, QString::fromUtf8(name));
    for (const auto &[naic, al3Code, carrierCode] : CarrierCodes)
        c.execute(QStringLiteral("insert into al3data\\al3codedefs (naic_code, al3_code, carrier_code) "
                                 "values (%1, %2, %3)")
                      .arg(text(naic), text(al3Code), text(carrierCode)));

    // clientIds has the same order as Clients, so clientIds.at(p.client) is the cinfo id of a
    // policy's client.
    QList<int> clientIds;
    for (const ClientSeed &s : Clients) {
        const int id = nextCounterWait(c, QStringLiteral("data"), QStringLiteral("id"), prompt);
        clientIds << id;
        // Month and day are derived from the id so they vary between clients but stay valid: the
        // month is 1 to 12 and the day 1 to 28, which every month has. For id 3 the month is 1 +
        // 15 % 12 = 4 and the day is 1 + 21 % 28 = 22.
        const QDate since(today.year() - s.sinceYearsAgo, 1 + (id * 5) % 12, 1 + (id * 7) % 28);
        // The id fills both id and groupid. A business's phone goes to workphone1 and a person's
        // to homephone, with the other left ''. The salutation is the first name, and entryid and
        // changeid take the user id, with the client-since date as both entry and change date.
        c.execute(QStringLiteral("insert into cinfo (id, groupid, keyfield, line, company, lastname, firstname, mi, "
                                 "address1, address2, city, state, zip, country, homephone, workphone1, email, "
                                 "salutation, agentcode, active, warning, mailto, \"primary\", clientsince, userid, "
                                 "entryid, entrydate, changeid, changedate) values (%1, %1, %2, %3, %4, %5, %6, %7, "
                                 "%8, %9, %10, 'WI', %11, 'USA', %12, %13, %14, %15, %16, true, false, true, true, "
                                 "%17, %18, %18, %17, %18, %17)")
                      .arg(id)
                      .arg(quoteSql(keyfield(s)), logical(s.business), text(s.company), text(s.last), text(s.first),
                           text(s.middle), text(s.address1), text(s.address2), text(s.city))
                      .arg(text(s.zip), s.business ? QStringLiteral("''") : text(s.phone),
                           s.business ? text(s.phone) : QStringLiteral("''"), text(s.email), text(s.first),
                           text(s.agent), date(since))
                      .arg(s.user));
        ++counts.clients;
    }

    for (const PolicySeed &p : PolicySeeds) {
        const QString naic = QString::fromLatin1(p.naic);
        // The start also moves back (client * 3) % 20 days; unary minus binds first, so for client
        // 8, -24 % 20 gives -4, four days earlier. Client 0 keeps the exact month offset.
        const QDate start = today.addMonths(-p.startedMonthsAgo).addDays(-(p.client * 3) % 20);
        const QDate end = start.addMonths(p.termMonths);
        // A seed with an empty al3id writes null al3id, al3company and al3line, so the policy is
        // not linked to AL3 data.
        const bool linked = *p.al3id != '\0';
        const QString user = QString::number(Clients[p.client].user);
        // company is the carrier's display name, falling back to its AL3 name, and type is the
        // host type for the AL3 line. A terminated policy gets a term date three months after its
        // start and an 'Insured''s Request' reason; an active one gets a null date and an empty
        // reason. A linked policy's al3company is the carrier's message address. entryid and
        // changeid take the client's user id, with the period start as both dates.
        c.execute(QStringLiteral("insert into cpolicy (groupid, policyno, company, \"type\", active, premium, "
                                 "periodstart, periodend, termdate, termreason, naic, al3id, al3company, al3line, "
                                 "entryid, entrydate, changeid, changedate, haspending) values (%1, %2, %3, %4, %5, "
                                 "%6, %7, %8, %9, %10, %11, %12, %13, %14, %15, %16, %15, %16, false)")
                      .arg(clientIds.at(p.client))
                      .arg(text(p.policyno), quoteSql(carrierNames.value(naic)),
                           quoteSql(lookup(LineTypes, QLatin1String(p.lob))), logical(!p.terminated),
                           QString::number(p.premium, 'f', 2), date(start), date(end),
                           p.terminated ? date(start.addMonths(3)) : QStringLiteral("null"))
                      .arg(p.terminated ? QStringLiteral("'Insured''s Request'") : QStringLiteral("''"), quoteSql(naic),
                           linked ? text(p.al3id) : QStringLiteral("null"),
                           linked ? quoteSql(messageAddresses.value(naic)) : QStringLiteral("null"),
                           linked ? text(p.lob) : QStringLiteral("null"), user, date(start)));
        ++counts.policies;
    }

    // Nothing written above is committed until this point.
    transaction.commit();
    return counts;
}

} // namespace al3
