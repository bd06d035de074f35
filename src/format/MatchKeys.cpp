/*
 * Turns a client or an insured into a set of 64-bit match keys. MatchSubject::of normalises the
 * name, house number, postal code, phones and policy numbers. The key functions hash short tagged
 * texts and put the key's kind in key % 4. Client name keys cover every form with one letter left
 * out, forInsured gives exact forms only, and typoKeysForInsured gives only the forms with one
 * letter left out. A name with one letter missing, added or changed on either side therefore still
 * meets its exact or shortened form on the other side.
 */
#include "format/MatchKeys.h"

#include <QSet>

namespace al3 {

namespace {

// The first words of a name that keys are made of: enough to tell a business
// apart without a key for every pair of a long name.
constexpr int KeyWords = 3;

QString lastSevenDigits(const QString &text)
{
    QString digits;
    for (const QChar c : text)
        if (c.isDigit())
            digits += c;
    // Fewer than seven digits gives an empty string, which the caller skips: "12-34-567-890" keeps
    // "4567890".
    return digits.size() >= 7 ? digits.right(7) : QString();
}

qint64 makeKey(MatchKeys::Kind kind, const QString &text)
{
    // FNV-1a: the same number on every machine and every run.
    quint64 hash = 14695981039346656037ULL;
    // Hashing the UTF-8 bytes makes equal text give the same key on every run and every machine.
    for (const char byte : text.toUtf8()) {
        hash ^= quint8(byte);
        hash *= 1099511628211ULL;
    }
    // Dropping three bits keeps the result within range: (2^61 - 1) * 4 + 3 is exactly the largest
    // qint64, and kindOf reads the kind back as key % 4.
    return qint64(hash >> 3) * 4 + kind;
}

// The word and each of its forms with one letter left out.
QStringList withOneLetterLess(const QString &word)
{
    QStringList forms{word};
    // Words shorter than three letters keep only themselves. "ANN" gives ANN, NN and AN, where AN
    // is listed once although removing either N makes it.
    if (word.size() >= 3)
        for (int i = 0; i < word.size(); ++i) {
            QString shorter = word;
            shorter.remove(i, 1);
            if (!forms.contains(shorter))
                forms << shorter;
        }
    return forms;
}

QString pairText(const QString &a, const QString &b)
{
    // Ordering the two words makes (SMITH, JOHN) and (JOHN, SMITH) give the same text,
    // "N|JOHN|SMITH".
    return a < b ? QStringLiteral("N|") + a + u'|' + b : QStringLiteral("N|") + b + u'|' + a;
}

enum class Forms { Exact, OneLetterLess, Both };

QStringList formsOf(const QString &word, Forms forms)
{
    if (forms == Forms::Exact)
        return {word};
    QStringList all = withOneLetterLess(word);
    // withOneLetterLess always puts the word itself first, so removing the first entry leaves only
    // the shortened forms.
    if (forms == Forms::OneLetterLess)
        all.removeFirst();
    return all;
}

void addPairKeys(QSet<qint64> &keys, const QString &a, const QString &b, Forms forms)
{
    // Only one word of the pair is shortened at a time, never both together.
    if (forms != Forms::OneLetterLess)
        keys.insert(makeKey(MatchKeys::Name, pairText(a, b)));
    if (forms == Forms::Exact)
        return;
    for (const QString &form : formsOf(a, Forms::OneLetterLess))
        keys.insert(makeKey(MatchKeys::Name, pairText(form, b)));
    for (const QString &form : formsOf(b, Forms::OneLetterLess))
        keys.insert(makeKey(MatchKeys::Name, pairText(a, form)));
}

void addSingleKeys(QSet<qint64> &keys, const QString &word, Forms forms)
{
    for (const QString &form : formsOf(word, forms))
        keys.insert(makeKey(MatchKeys::Name, QStringLiteral("S|") + form));
}

qint64 initialKey(const QString &word, QChar initial)
{
    return makeKey(MatchKeys::Name, QStringLiteral("I|") + word + u'|' + initial);
}

void addCommonKeys(QSet<qint64> &keys, const MatchSubject &s)
{
    // An address key needs both the postal code and the house number.
    if (!s.houseNumber.isEmpty() && !s.postalCode.isEmpty())
        keys.insert(makeKey(MatchKeys::Address, s.postalCode + u'|' + s.houseNumber));
    for (const QString &phone : s.phones)
        keys.insert(makeKey(MatchKeys::Phone, phone));
    for (const QString &policy : s.policies)
        keys.insert(makeKey(MatchKeys::Policy, policy));
}

} // namespace

QString MatchSubject::policyCore(const QString &policyNumber)
{
    QString digits;
    for (const QChar c : policyNumber)
        if (c >= u'0' && c <= u'9')
            digits += c;
    // Fewer than six digits gives an empty core, which of() skips: "PQ 123 4567" gives "1234567".
    return digits.size() >= 6 ? digits : QString();
}

MatchSubject MatchSubject::of(const QString &name, const QString &address1, const QString &postalCode,
                              const QStringList &phones, const QStringList &policyNumbers)
{
    MatchSubject s;
    s.name = NameWords::of(name);
    // The first word of the address line is the house number only if it holds a digit; "12-B Main"
    // gives "12B".
    const QString first = address1.trimmed().section(u' ', 0, 0, QString::SectionSkipEmpty).toUpper();
    bool hasDigit = false;
    for (const QChar c : first)
        hasDigit = hasDigit || c.isDigit();
    if (hasDigit) {
        for (const QChar c : first)
            if (c.isLetterOrNumber())
                s.houseNumber += c;
    }
    QString code;
    for (const QChar c : postalCode.toUpper())
        if (c.isLetterOrNumber())
            code += c;
    // A code that starts with a digit keeps its first five characters: "12345-6789" gives "12345",
    // while "1234" becomes empty; a code that starts with a letter is kept whole.
    if (!code.isEmpty() && code.at(0).isDigit())
        s.postalCode = code.size() >= 5 ? code.left(5) : QString();
    else
        s.postalCode = code;
    for (const QString &phone : phones) {
        const QString digits = lastSevenDigits(phone);
        if (!digits.isEmpty() && !s.phones.contains(digits))
            s.phones << digits;
    }
    for (const QString &number : policyNumbers) {
        const QString core = policyCore(number);
        if (!core.isEmpty() && !s.policies.contains(core))
            s.policies << core;
    }
    return s;
}

bool MatchSubject::sameAddress(const MatchSubject &other) const
{
    // Empty parts never match, not even when both sides are empty.
    return !houseNumber.isEmpty() && !postalCode.isEmpty() && houseNumber == other.houseNumber &&
           postalCode == other.postalCode;
}

bool MatchSubject::samePhone(const MatchSubject &other) const
{
    for (const QString &phone : phones)
        if (other.phones.contains(phone))
            return true;
    return false;
}

namespace MatchKeys {

QList<qint64> forClient(const MatchSubject &client)
{
    QSet<qint64> keys;
    // Only the first KeyWords words are used, so a name gives at most three word pairs.
    const QStringList words = client.name.words().mid(0, KeyWords);
    for (int i = 0; i < words.size(); ++i)
        for (int j = i + 1; j < words.size(); ++j) {
            addPairKeys(keys, words.at(i), words.at(j), Forms::Both);
            // Each word is also keyed with the other word's initial. For the pair (JOHN, SMITH)
            // this gives I|JOHN|S and I|SMITH|J, and the second meets a one-word subject SMITH
            // whose initials() include J.
            keys.insert(initialKey(words.at(i), words.at(j).at(0)));
            keys.insert(initialKey(words.at(j), words.at(i).at(0)));
        }
    // A one-word name gets single-word and initial keys instead of pair keys.
    if (words.size() == 1) {
        addSingleKeys(keys, words.first(), Forms::Both);
        for (const QChar initial : client.name.initials())
            keys.insert(initialKey(words.first(), initial));
    }
    addCommonKeys(keys, client);
    return keys.values();
}

QList<qint64> forInsured(const MatchSubject &insured)
{
    QSet<qint64> keys;
    const QStringList words = insured.name.words().mid(0, KeyWords);
    for (int i = 0; i < words.size(); ++i)
        for (int j = i + 1; j < words.size(); ++j)
            addPairKeys(keys, words.at(i), words.at(j), Forms::Exact);
    if (words.size() == 1) {
        addSingleKeys(keys, words.first(), Forms::Exact);
        for (const QChar initial : insured.name.initials())
            keys.insert(initialKey(words.first(), initial));
    }
    addCommonKeys(keys, insured);
    return keys.values();
}

QList<qint64> typoKeysForInsured(const MatchSubject &insured)
{
    QSet<qint64> keys;
    const QStringList words = insured.name.words().mid(0, KeyWords);
    for (int i = 0; i < words.size(); ++i)
        for (int j = i + 1; j < words.size(); ++j)
            addPairKeys(keys, words.at(i), words.at(j), Forms::OneLetterLess);
    if (words.size() == 1)
        addSingleKeys(keys, words.first(), Forms::OneLetterLess);
    return keys.values();
}

Kind kindOf(qint64 key)
{
    return Kind(key % 4);
}

} // namespace MatchKeys

} // namespace al3
