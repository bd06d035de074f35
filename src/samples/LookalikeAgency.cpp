/*
 * Generates many clients with policies, plus AL3 transactions whose insureds resemble some of
 * those clients after random, labelled changes, together with some unrelated strangers. All draws
 * come from one QRandomGenerator seeded by the caller and shared with the factory and with
 * Changer. fill writes clients and policies first. It then picks known clients without repeats,
 * alters a copy of each one's name and address, and writes one transaction and one 9BIS address
 * group per case. nameOf takes a generated name field apart, fieldOf builds it back, and searchKey
 * and clientKeyfield make the stored keys. The returned cases tie each transaction id to its
 * client id (0 for a stranger) and to the changes made.
 */
#include "samples/LookalikeAgency.h"

#include "format/NameRules.h"
#include "samples/SampleInsuredFactory.h"
#include "store/Connection.h"
#include "store/SqlLiterals.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <cstring>
#include <utility>

namespace al3 {

namespace {

// The parts of an insured's name that the changes work on.
struct Name {
    bool commercial = false;
    QByteArray first, middle, last, suffix; // a person
    QByteArray business;                    // a business, as one line
};

struct Insured {
    SampleInsured sample;
    Name name;
};

// start is 1-based, as record positions are numbered, and the result is trimmed; part(f, 10, 16)
// takes bytes 9 to 24 counted from 0.
QByteArray part(const QByteArray &field, int start, int length)
{
    return field.mid(start - 1, length).trimmed();
}

// The field's first byte selects the layout: 'P' has fixed first, middle, last and suffix
// positions, 'F' keeps only the first given name and the last name, and 'G' holds free lines. Any
// other byte is read as one business line.
Name nameOf(const SampleInsured &s)
{
    Name n;
    n.commercial = s.commercial;
    const QByteArray &f = s.nameField;
    switch (f.at(0)) {
    case 'P':
        n.first = part(f, 10, 16);
        n.middle = part(f, 26, 11);
        n.last = part(f, 37, 20);
        n.suffix = part(f, 57, 4);
        break;
    case 'F':
        n.first = firstGivenName(QString::fromLatin1(part(f, 10, 27))).trimmed().toLatin1();
        n.last = part(f, 37, 20);
        break;
    case 'G':
        if (s.commercial) {
            // Both lines are joined with one blank, and runs of blanks are collapsed.
            n.business = (part(f, 2, 30) + ' ' + part(f, 32, 29)).simplified();
        } else {
            // Three or more words give first, middle, and the rest as last; two words give first
            // and last. "A B C D" gives first A, middle B and last "C D".
            const QList<QByteArray> words = part(f, 2, 30).split(' ');
            n.first = words.value(0);
            n.middle = words.size() > 2 ? words.value(1) : QByteArray();
            n.last = words.mid(words.size() > 2 ? 2 : 1).join(' ');
        }
        break;
    default:
        n.business = part(f, 2, 51);
    }
    return n;
}

QByteArray fieldOf(const Name &n)
{
    // The person form is built with an empty first argument.
    return n.commercial ? SampleInsuredFactory::commercialName(n.business)
                        : SampleInsuredFactory::personalName("", n.first, n.middle, n.last, n.suffix);
}

// The search key the import stores for a name field.
QString searchKey(bool commercial, const QByteArray &field)
{
    return buildSearchKey(commercial, QString::fromLatin1(field).trimmed());
}

// The keyfield a client made from the clean name gets.
QString clientKeyfield(const Name &n)
{
    // A business key is the search key, trimmed. A person's key is split and put back together in
    // client keyfield order, so each client row carries the key a client made from that clean name
    // would get.
    const QString key = searchKey(n.commercial, fieldOf(n));
    if (n.commercial)
        return key.trimmed();
    const SplitName split = splitKeyfieldName(key);
    return formClientKeyfield(split.lastName, split.suffix, split.firstName, split.initial);
}

const QHash<QByteArray, QList<QByteArray>> &shortForms()
{
    // Keys are upper-case first names. The abbreviation change picks one of these forms, and an
    // unlisted name gets its initial.
    static const QHash<QByteArray, QList<QByteArray>> forms = {
        {"WILLIAM", {"BILL", "WM"}}, {"ROBERT", {"BOB", "ROBT"}},
        {"MICHAEL", {"MIKE"}},       {"THOMAS", {"TOM", "THOS"}},
        {"JOSEPH", {"JOE", "JOS"}},  {"DAVID", {"DAVE"}},
        {"DANIEL", {"DAN"}},         {"MATTHEW", {"MATT"}},
        {"STEVEN", {"STEVE"}},       {"ANTHONY", {"TONY"}},
        {"ANDREW", {"ANDY"}},        {"GREGORY", {"GREG"}},
        {"RICHARD", {"RICK"}},       {"CHARLES", {"CHUCK", "CHAS"}},
        {"GEORGE", {"GEO"}},         {"EDWARD", {"EDW"}},
        {"SUSAN", {"SUE"}},          {"MARGARET", {"PEGGY"}},
        {"JENNIFER", {"JENNY"}},
    };
    return forms;
}

const QList<QByteArray> LegalForms = {"INC", "LLC", "CO", "CORP", "LTD", "LLP"};

const QHash<QByteArray, QByteArray> &streetTypes()
{
    // Abbreviation to full word; WAY maps to itself, so it stays WAY either way.
    static const QHash<QByteArray, QByteArray> types = {
        {"ST", "STREET"}, {"AVE", "AVENUE"}, {"RD", "ROAD"},        {"DR", "DRIVE"},
        {"LN", "LANE"},   {"CT", "COURT"},   {"BLVD", "BOULEVARD"}, {"WAY", "WAY"},
    };
    return types;
}

// Every choice comes from the shared generator, so the order of calls decides the output.
class Changer {
public:
    explicit Changer(QRandomGenerator &random) : r_(random) {}

    // Words shorter than three bytes are returned unchanged. at lies in 1 to size-1, so the first
    // letter is never edited: for a five-byte word bounded(4) gives 0 to 3, and at is 1 to 4. The
    // edit is one of four: a keyboard neighbour, a deletion, a doubled letter, or a swap with the
    // next letter (with the previous one at the end).
    QByteArray typo(const QByteArray &word)
    {
        if (word.size() < 3)
            return word;
        static const char *const rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
        const int at = 1 + int(r_.bounded(int(word.size()) - 1));
        QByteArray out = word;
        switch (r_.bounded(4)) {
        case 0: { // a neighbour on the keyboard
            const char c = out.at(at);
            for (const char *row : rows)
                if (const char *p = strchr(row, c)) {
                    const int i = int(p - row);
                    const int n = int(strlen(row));
                    // The key to the right on the same row, or the one to the left at the row's
                    // end. A byte found on no row, such as a digit, is left as is.
                    out[at] = row[i + 1 < n ? i + 1 : i - 1];
                }
            break;
        }
        case 1:
            out.remove(at, 1);
            break;
        case 2:
            out.insert(at, out.at(at));
            break;
        default:
            if (at + 1 < out.size())
                std::swap(out[at], out[at + 1]);
            else
                std::swap(out[at - 1], out[at]);
        }
        return out;
    }

    // Applies one kind of change; returns its name.
    QString change(Name &n, bool &freeForm)
    {
        // kind runs 0 to 99. Below 15 there is no change (15%); 15 to 44 is a typo (30%); 45 to 59
        // is order (15%); 60 to 79 is abbreviation (20%); 80 and above is a business first-word
        // typo or a toggled middle initial (20%). A person's "order" only sets freeForm, which
        // makes the transaction write the name as "LAST FIRST" in a general name field.
        const int kind = int(r_.bounded(100));
        if (kind < 15)
            return QStringLiteral("clean");
        if (kind < 45) {
            if (n.commercial) {
                QList<QByteArray> words = n.business.split(' ');
                // The typo falls on one of the first two words, or on the only word.
                const int at = int(r_.bounded(int(qMin<qsizetype>(2, words.size()))));
                words[at] = typo(words[at]);
                n.business = words.join(' ');
            } else if (r_.bounded(10) < 6) {
                n.last = typo(n.last);
            } else {
                n.first = typo(n.first);
            }
            return QStringLiteral("typo");
        }
        if (kind < 60) {
            if (n.commercial) {
                QList<QByteArray> words = n.business.split(' ');
                // A trailing legal form is dropped only when another word remains; without one the
                // name stays the same.
                if (words.size() > 1 && LegalForms.contains(words.last()))
                    words.removeLast();
                n.business = words.join(' ');
            } else {
                freeForm = true;
            }
            return QStringLiteral("order");
        }
        if (kind < 80) {
            if (n.commercial) {
                QList<QByteArray> words = n.business.split(' ');
                const qsizetype amp = words.indexOf("&"), plainAnd = words.indexOf("AND");
                // "&" and "AND" swap. Otherwise a trailing legal form is replaced by a random one,
                // possibly the same, or INC is appended.
                if (amp >= 0)
                    words[amp] = "AND";
                else if (plainAnd >= 0)
                    words[plainAnd] = "&";
                else if (LegalForms.contains(words.last()))
                    words.last() = LegalForms.at(r_.bounded(int(LegalForms.size())));
                else
                    words << "INC";
                n.business = words.join(' ');
            } else {
                const QList<QByteArray> forms = shortForms().value(n.first);
                // A listed name becomes one of its short forms half the time and its initial
                // otherwise; an unlisted name always becomes its initial.
                n.first = !forms.isEmpty() && r_.bounded(2) ? forms.at(r_.bounded(int(forms.size()))) : n.first.left(1);
            }
            return QStringLiteral("abbreviated");
        }
        if (n.commercial) {
            QList<QByteArray> words = n.business.split(' ');
            words[0] = typo(words[0]);
            n.business = words.join(' ');
            return QStringLiteral("typo");
        }
        // An empty middle becomes a random letter A to Z, and an existing middle is removed.
        n.middle = n.middle.isEmpty() ? QByteArray(1, char('A' + r_.bounded(26))) : QByteArray();
        return QStringLiteral("middle");
    }

    // The edit is one of four: expand or abbreviate the street type in the last word, add or
    // remove "N" as the second word, add or drop an "APT n" second line with n from 1 to 40, or
    // cut a nine-digit ZIP to five digits or append four digits (1000 to 9999) to a shorter one.
    // For example, "12 ELM ST" becomes "12 ELM STREET", and that becomes "12 ELM ST" again.
    void changeAddress(SampleInsured &s)
    {
        QList<QByteArray> words = s.address1.split(' ');
        switch (r_.bounded(4)) {
        case 0: {
            QByteArray &type = words.last();
            const auto it = streetTypes().constFind(type);
            // A word that is not a known abbreviation but matches a full word is turned back into
            // its abbreviation; any other word is left alone.
            if (it != streetTypes().cend())
                type = *it;
            else
                for (auto t = streetTypes().cbegin(); t != streetTypes().cend(); ++t)
                    if (t.value() == type)
                        type = t.key();
            break;
        }
        case 1:
            if (words.value(1) == "N")
                words.removeAt(1);
            else
                words.insert(1, "N");
            break;
        case 2:
            s.address2 = s.address2.isEmpty() ? "APT " + QByteArray::number(1 + r_.bounded(40)) : QByteArray();
            break;
        default:
            s.zip = s.zip.size() > 5 ? s.zip.left(5) : s.zip + QByteArray::number(1000 + r_.bounded(9000));
        }
        // The edited words are joined back even when only address2 or the ZIP changed.
        s.address1 = words.join(' ');
    }

private:
    QRandomGenerator &r_;
};

QString nineBis(const SampleInsured &s)
{
    // The record is 160 blank bytes with "9BIS" at the start. put writes each value at its 1-based
    // start, truncated to the field width; a shorter value leaves the rest blank and the length
    // stays 160.
    QByteArray line(160, ' ');
    const auto put = [&line](int start, int length, const QByteArray &value) {
        line.replace(start - 1, qMin<qsizetype>(length, value.size()), value.left(length));
    };
    line.replace(0, 4, "9BIS");
    put(31, 30, s.address1);
    put(61, 30, s.address2);
    put(91, 19, s.city);
    put(110, 2, s.state);
    put(112, 9, s.zip);
    put(121, 14, s.phone1);
    put(135, 14, s.phone2);
    return QString::fromLatin1(line);
}

// Runs the rows as inserts of up to 500 rows, a thousand rows per transaction.
void insertRows(Connection &c, const QString &head, const QStringList &rows)
{
    for (qsizetype from = 0; from < rows.size(); from += 1000) {
        Transaction transaction(c);
        // Each transaction holds up to two statements of at most 500 rows. For 1,200 rows, rows 0
        // to 499 and 500 to 999 go in the first transaction and 1000 to 1199 in the second.
        for (qsizetype at = from; at < qMin(rows.size(), from + 1000); at += 500)
            c.execute(head + rows.mid(at, qMin<qsizetype>(500, from + 1000 - at)).join(QStringLiteral(", ")));
        transaction.commit();
    }
}

QString text(const QByteArray &value)
{
    return quoteSql(QString::fromLatin1(value));
}

// Proper-cased and cut to the column's width, as the program writes clients.
QString properText(const QByteArray &value, int width)
{
    // The value is proper-cased before it is cut, and quoted last, so the width counts name
    // characters only.
    return quoteSql(properCaseName(QString::fromLatin1(value)).left(width));
}

} // namespace

QList<LookalikeAgency::Case> LookalikeAgency::fill(Connection &c, int clients, int knownInsureds, int newInsureds,
                                                   quint32 seed)
{
    QRandomGenerator random(seed);
    SampleInsuredFactory factory(random);
    Changer changer(random);

    QList<Insured> insureds;
    insureds.reserve(clients);
    QStringList clientRows, policyRows;
    QList<QByteArray> policyDigits;
    for (int id = 1; id <= clients; ++id) {
        Insured insured;
        // About 60% of clients are persons and 40% businesses.
        insured.sample = random.bounded(10) < 6 ? factory.person("C") : factory.business("C");
        insured.name = nameOf(insured.sample);
        const SampleInsured &s = insured.sample;
        // A seven-digit number from 1000000 to 9999998, kept by client index for the policy number
        // and for the transactions that reuse it.
        const QByteArray digits = QByteArray::number(1000000 + random.bounded(8999999));
        policyDigits << digits;
        // The id fills both id and groupid, name and address parts are proper-cased and cut to
        // column widths, and a business's phone goes to workphone1 instead of homephone.
        clientRows << QStringLiteral("(%1, %1, %2, %3, %4, %5, %6, %7, %8, %9, %10, %11, %12, %13, %14)")
                          .arg(id)
                          .arg(quoteSql(clientKeyfield(insured.name).left(50)),
                               s.commercial ? QStringLiteral("true") : QStringLiteral("false"),
                               properText(insured.name.business, 50), properText(insured.name.last, 20),
                               properText(insured.name.first, 20), properText(s.address1, 35),
                               properText(s.address2, 35), properText(s.city, 30))
                          .arg(text(s.state), text(s.zip), s.commercial ? QStringLiteral("''") : text(s.phone1),
                               s.commercial ? text(s.phone1) : QStringLiteral("''"), text(s.phone2));
        const QByteArray prefix = s.commercial ? "BP " : "HO ";
        // With digits 1234567, a person's policy gets policyno "HO 1234567" and al3id "HO1234567";
        // a business gets BP instead of HO.
        policyRows << QStringLiteral("(%1, %2, %3, 'Lookalike Mutual', 'Homeowners', true)")
                          .arg(id)
                          .arg(text(prefix + digits), text(prefix.trimmed() + digits));
        insureds << insured;
    }
    insertRows(c,
               QStringLiteral("insert into cinfo (id, groupid, keyfield, line, company, lastname, firstname, "
                              "address1, address2, city, state, zip, homephone, workphone1, workphone2) values "),
               clientRows);
    insertRows(c, QStringLiteral("insert into cpolicy (groupid, policyno, al3id, company, \"type\", active) values "),
               policyRows);

    QList<Case> cases;
    QStringList transactionRows, groupRows;
    // taken keeps each known client to one case. The loop stops at clients picks, so the retry
    // loop below always finds a free id.
    QSet<int> taken;
    const auto addTransaction = [&](const SampleInsured &s, const Name &name, bool freeForm, const QByteArray &policy) {
        // Transaction ids are 1, 2, ... in case order, because each call is followed at once by
        // appending its case.
        const int id = int(cases.size()) + 1;
        QByteArray field = fieldOf(name);
        if (freeForm)
            field = SampleInsuredFactory::generalName(name.last + ' ' + name.first, QByteArray());
        // Every transaction shares the same message address, line, transaction type, path and
        // naic; it starts unassigned and current, and keyfield_search comes from the changed
        // field.
        transactionRows << QStringLiteral("(%1, 'MSG1', 'HOME', %2, 'RWL', 1, false, true, %3, '10001', %4)")
                               .arg(id)
                               .arg(name.commercial ? QStringLiteral("'C'") : QStringLiteral("'P'"),
                                    quoteSql(searchKey(name.commercial, field)), text(policy));
        groupRows << QStringLiteral("(%1, %1, '9BIS', %2)").arg(id).arg(quoteSql(nineBis(s)));
        return id;
    };
    // "Q" plus nine digits, which never equals a client's HO or BP policy number.
    const auto otherPolicy = [&random] { return "Q" + QByteArray::number(100000000 + random.bounded(899999999)); };

    for (int k = 0; k < knownInsureds && k < clients; ++k) {
        int clientId = 0;
        do
            clientId = 1 + int(random.bounded(clients));
        while (taken.contains(clientId));
        taken.insert(clientId);
        // A copy, so the changes never touch the client rows already written.
        Insured insured = insureds.at(clientId - 1);
        bool freeForm = false;
        // One change is always made and a second one in a quarter of cases. Duplicates merge, and
        // "clean" is dropped once anything else happened, giving labels such as "typo+middle".
        QStringList changes{changer.change(insured.name, freeForm)};
        if (random.bounded(4) == 0)
            changes << changer.change(insured.name, freeForm);
        changes.removeDuplicates();
        if (changes.size() > 1)
            changes.removeAll(QStringLiteral("clean"));
        SampleInsured &s = insured.sample;
        // The address is always changed, whatever the name changes were.
        changer.changeAddress(s);
        // One case in twenty takes a fresh person's whole address, and one in three of those also
        // takes that person's phone.
        if (random.bounded(20) == 0) {
            const SampleInsured moved = factory.person("C");
            s.address1 = moved.address1;
            s.address2 = moved.address2;
            s.city = moved.city;
            s.state = moved.state;
            s.zip = moved.zip;
            if (random.bounded(3) == 0)
                s.phone1 = moved.phone1;
            changes << QStringLiteral("moved");
        }
        // In 4 of 20 cases the phone is cleared and in 1 of 20 it is replaced; otherwise it is
        // kept. phone2 is always cleared.
        const int phone = int(random.bounded(20));
        if (phone < 4)
            s.phone1.clear();
        else if (phone == 4)
            s.phone1 = factory.person("C").phone1;
        s.phone2.clear();
        // One case in five carries the client's seven policy digits, without the HO or BP prefix;
        // the others get an unrelated number.
        const bool policy = random.bounded(5) == 0;
        if (policy)
            changes << QStringLiteral("policy");
        const int id =
            addTransaction(s, insured.name, freeForm, policy ? policyDigits.at(clientId - 1) : otherPolicy());
        cases << Case{id, clientId, changes.join(u'+')};
    }
    // Strangers are left unchanged and get client 0, the label "new" and an unrelated policy
    // number.
    for (int k = 0; k < newInsureds; ++k) {
        Insured stranger;
        stranger.sample = random.bounded(10) < 6 ? factory.person("C") : factory.business("C");
        stranger.name = nameOf(stranger.sample);
        const int id = addTransaction(stranger.sample, stranger.name, false, otherPolicy());
        cases << Case{id, 0, QStringLiteral("new")};
    }
    // Transactions are written only after every case exists, and their 9BIS groups follow with the
    // same ids.
    insertRows(c,
               QStringLiteral("insert into al3data\\al3transactions (transaction_id, message_address, line, \"type\", "
                              "transaction_type, path_id, assigned, \"current\", keyfield_search, naic, "
                              "policy_number) values "),
               transactionRows);
    insertRows(c,
               QStringLiteral("insert into al3data\\al3groups (transaction_id, group_id, \"group\", al3_line) values "),
               groupRows);
    return cases;
}

} // namespace al3
