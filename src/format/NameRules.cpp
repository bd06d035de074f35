/*
 * Free functions that reshape names, postal codes and phone numbers; none keeps state, and only
 * takeGenerationSuffix edits its argument. properCaseName has an in-place path for ASCII text and
 * a general path built from substrings, and both follow the same rules. normalisePostalCode gives
 * the bare form that formatPostalCode lays out again: "53202-1234" becomes "532021234" and then
 * "53202-1234" again, while "k1a0b1" becomes "K1A0B1" and then "K1A 0B1".
 */
#include "format/NameRules.h"

#include <algorithm>
#include <array>

namespace al3 {

namespace {

// Only ASCII letters count, so in properCaseName a character after an accented letter is treated
// as the start of a word.
bool isLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

char16_t asciiUpper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
}

char16_t asciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

// properCaseName for ASCII text, the common case, without a string per
// character: the same rules on the characters in place.
QString properCaseAscii(const char16_t *text, qsizetype size)
{
    // No branch below writes more characters than it consumes, so n never passes size and the
    // buffer never needs to grow.
    QString result(size, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(result.data());
    qsizetype n = 0;
    qsizetype i = 0;
    while (i < size) {
        const char16_t a = asciiUpper(text[i]);
        const char16_t b = i + 1 < size ? asciiUpper(text[i + 1]) : u'\0';
        const char16_t c = i + 2 < size ? asciiUpper(text[i + 2]) : u'\0';
        // MC wherever it occurs becomes "Mc" plus the next character in capitals: "MCDONALD" gives
        // M, c, D, and "ONALD" then follows a letter and is lowered, giving "McDonald".
        if (i + 1 < size && a == u'M' && b == u'C') {
            out[n++] = u'M';
            out[n++] = u'c';
            if (i + 2 < size)
                out[n++] = c;
            i += 3;
        } else if (i + 2 < size && ((a == u' ' && b == u'I' && c == u'V') || (a == u'I' && b == u'I' && c == u'I'))) {
            out[n++] = a;
            out[n++] = b;
            out[n++] = c;
            i += 3;
        } else if (i + 1 < size && a == u'I' && b == u'I') {
            out[n++] = a;
            out[n++] = b;
            i += 2;
        } else {
            // Each character after an ASCII letter is lowered and every other one raised:
            // "O'BRIEN" gives "O'Brien" because the apostrophe is not a letter.
            out[n++] = i > 0 && isLetter(QChar(text[i - 1])) ? asciiLower(text[i]) : a;
            ++i;
        }
    }
    result.truncate(n);
    return result;
}

} // namespace

QString properCaseName(const QString &text)
{
    const char16_t *chars = reinterpret_cast<const char16_t *>(text.constData());
    if (std::all_of(chars, chars + text.size(), [](char16_t c) { return c < 0x80; }))
        return properCaseAscii(chars, text.size());
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QString pair = text.mid(i, 2).toUpper();
        const QString triple = text.mid(i, 3).toUpper();
        if (pair == u"MC") {
            result += QStringLiteral("Mc");
            if (i + 2 < text.size())
                result += text.at(i + 2).toUpper();
            i += 3;
        } else if (triple == u" IV" || triple == u"III") {
            result += triple;
            i += 3;
        } else if (pair == u"II") {
            result += pair;
            i += 2;
        } else {
            const QChar c = text.at(i);
            result += (i > 0 && isLetter(text.at(i - 1))) ? c.toLower() : c.toUpper();
            ++i;
        }
    }
    return result;
}

QString stripTitle(const QString &text)
{
    const QString upper = text.toUpper();
    // Each prefix ends in a blank, so "MRS " is not taken for "MR " and "DRAKE" keeps its letters;
    // the result is upper case whether or not a title was found.
    for (const char *title : {"MR ", "MS ", "DR ", "MRS ", "MISS "}) {
        const QString prefix = QString::fromLatin1(title);
        if (upper.startsWith(prefix))
            return upper.mid(prefix.size());
    }
    return upper;
}

int findNameSuffix(const QString &text)
{
    if (text.isEmpty())
        return 0;
    const QString lowered = text.at(0) + text.mid(1).toLower();
    // indexOf finds the first occurrence, and it must also end the text. In "Smith iii", " ii"
    // ends one short and fails, so " iii" is found next. For "Smith Jr" the blank is at index 5,
    // and 6 is returned, which is the index of the suffix's first letter.
    for (const char *suffix : {" sr", " jr", " ii", " iii", " iv", " v", " md"}) {
        const QString word = QString::fromLatin1(suffix);
        const qsizetype at = lowered.indexOf(word);
        if (at >= 0 && at + word.size() == lowered.size())
            return int(at) + 1;
    }
    return 0;
}

QString takeGenerationSuffix(QString &text)
{
    // " III" is tried before " II" because " II" lies inside " III" and would leave a stray I.
    // Matching is case-sensitive, so the text is expected in upper case.
    static const std::array<std::pair<const char *, const char *>, 4> suffixes{
        {{" III", "III"}, {" II", "II"}, {" JR", "JR"}, {" SR", "SR"}}};
    for (const auto &[word, suffix] : suffixes) {
        const QString found = QString::fromLatin1(word);
        if (text.contains(found)) {
            text.remove(found);
            text = text.trimmed();
            return QString::fromLatin1(suffix);
        }
    }
    return {};
}

QString shortenGivenNames(const QString &text)
{
    QString s = text;
    const qsizetype andAt = s.indexOf(QStringLiteral(" and "));
    const qsizetype ampersandAt = s.indexOf(u'&');
    if (andAt >= 0)
        s.truncate(andAt);
    else if (ampersandAt >= 0)
        s.truncate(ampersandAt);
    s = s.trimmed();

    const qsizetype blank = s.indexOf(u' ');
    const QString firstWord = blank >= 0 ? s.left(blank) : QString();
    const QString rest = blank >= 0 ? s.mid(blank + 1) : s;
    const qsizetype restBlank = rest.indexOf(u' ');
    // With three or more words, the second becomes its initial and the rest is kept: "JOHN ALBERT
    // B SMITH" gives "JOHN A B SMITH". Two words come back unchanged.
    if (restBlank >= 0)
        return firstWord + u' ' + rest.left(1) + u' ' + rest.mid(restBlank + 1).trimmed();
    return firstWord + u' ' + rest;
}

QString firstGivenName(const QString &text)
{
    // Unlike shortenGivenNames, this looks for " AND " in capitals and needs blanks around "&".
    // When neither occurs, the whole trimmed text is returned, not its first word.
    qsizetype cut = text.indexOf(QStringLiteral(" AND "));
    if (cut < 0)
        cut = text.indexOf(QStringLiteral(" & "));
    if (cut < 0)
        return text.trimmed();
    const QString before = text.left(cut).trimmed();
    const qsizetype blank = before.indexOf(u' ');
    return blank >= 0 ? before.left(blank) : before;
}

QString lastWord(const QString &text)
{
    const QString s = text.trimmed();
    return s.mid(s.lastIndexOf(u' ') + 1).trimmed();
}

QString collapseBlanks(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (c != u' ' || !result.endsWith(u' '))
            result += c;
    }
    return result;
}

QString digitsOnly(const QString &text)
{
    QString result;
    for (const QChar c : text) {
        if (isDigit(c))
            result += c;
    }
    return result;
}

QString normalisePostalCode(const QString &text)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return {};
    if (isDigit(s.at(0)))
        return digitsOnly(s);
    QString result;
    for (const QChar c : s.toUpper()) {
        if (c == u' ' || isDigit(c) || (c >= u'A' && c <= u'Z'))
            result += c;
    }
    return result;
}

QString formatPhoneNumber(const QString &digits)
{
    if (digits.size() == 10)
        return u'(' + digits.left(3) + u')' + digits.mid(3, 3) + u'-' + digits.mid(6, 4);
    if (digits.size() == 7)
        return digits.left(3) + u'-' + digits.mid(3, 4);
    return {};
}

QString formatPostalCode(const QString &code)
{
    // The size of the normalised code picks the layout: six characters are an unspaced Canadian
    // code, nine a ZIP+4.
    switch (code.size()) {
    case 5:
    case 7:
        return code;
    case 6:
        return code.left(3) + u' ' + code.mid(3, 3);
    case 9:
        return code.left(5) + u'-' + code.mid(5, 4);
    default:
        return {};
    }
}

} // namespace al3
