/*
 * Turns raw AL3 values into display text. formatByDataType applies the implied decimals and
 * trailing sign of N and S types with withImpliedDecimals, then rewrites the number with
 * shortestDecimal. formatByClass dispatches on the element class to the date, time, money, phone
 * and name forms and trims the result. Dates are read through the RecordValues rules and written
 * as MM/dd/yyyy, and an unreadable date gives empty text.
 */
#include "format/ValueFormat.h"

#include "format/RecordValues.h"

namespace al3 {

namespace {

QString monthDayYear(const QDate &date)
{
    // An invalid date, including one that could not be read, shows as empty text rather than Qt's
    // invalid-date text.
    return date.isValid() ? date.toString(QStringLiteral("MM/dd/yyyy")) : QString();
}

// Characters start..start+length-1 (1-based); parts past the end are absent.
QString sub(const QString &text, int start, int length)
{
    return text.mid(start - 1, length);
}

// Number of implied decimals from the data type's second character; 0 for
// "V", "N", "0", a missing or an unknown second character.
int impliedDecimals(const QString &type)
{
    // "N2" gives 2; "S", "SV" or "N" with no second character give 0.
    if (type.size() < 2 || !type.at(1).isDigit())
        return 0;
    return type.at(1).digitValue();
}

// Optional sign, digits, optional period and digits, with at least one digit:
// written back without leading zeros, trailing decimal zeros or a "+".
// Anything else gives empty. Works on the text so long values keep every digit.
QString shortestDecimal(const QString &text)
{
    int i = 0;
    bool negative = false;
    // Only one leading sign is read; a sign anywhere later reaches the else branch below and
    // empties the result.
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    QString whole;
    QString fraction;
    bool seenPeriod = false;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= u'0' && c <= u'9') {
            (seenPeriod ? fraction : whole).append(c);
        } else if (c == u'.' && !seenPeriod) {
            seenPeriod = true;
        } else {
            return {};
        }
    }
    // A text holding only a sign or only a period has no digits and gives empty.
    if (whole.isEmpty() && fraction.isEmpty())
        return {};

    // Leading zeros of the whole part and trailing zeros of the fraction are dropped: "-007.50"
    // gives "-7.5". A value that is all zeros returns "0" at the next check, before any sign is
    // added, so "-0.00" gives "0".
    qsizetype firstNonZero = 0;
    while (firstNonZero < whole.size() && whole.at(firstNonZero) == u'0')
        ++firstNonZero;
    whole = whole.mid(firstNonZero);
    while (!fraction.isEmpty() && fraction.endsWith(u'0'))
        fraction.chop(1);

    if (whole.isEmpty() && fraction.isEmpty())
        return QStringLiteral("0");
    QString result = whole.isEmpty() ? QStringLiteral("0") : whole;
    if (!fraction.isEmpty())
        result += u'.' + fraction;
    return negative ? u'-' + result : result;
}

QString withImpliedDecimals(const QString &digits, int decimals)
{
    // The split is clamped at 0: digits "12345" with 2 decimals give "123.45", and "5" with 2
    // gives ".5", which shortestDecimal writes as "0.5".
    const qsizetype split = qMax<qsizetype>(0, digits.size() - decimals);
    return digits.left(split) + u'.' + digits.mid(split);
}

// Name element: the first character selects the layout of the packed fields.
QString formatName(const QString &value)
{
    if (value.isEmpty())
        return {};
    const QString blank = QStringLiteral(" ");
    switch (value.at(0).unicode()) {
    case 'C':
        return sub(value, 2, 51);
    case 'F':
        // F layout: parts at 2-9, 10-36, 37-56 and 57-60, each non-blank one followed by a blank.
        return appendIfNotEmpty(sub(value, 2, 8), blank) + appendIfNotEmpty(sub(value, 10, 27), blank) +
               appendIfNotEmpty(sub(value, 37, 20), blank) + sub(value, 57, 4);
    case 'G':
        return appendIfNotEmpty(sub(value, 2, 30), blank) + sub(value, 32, 29);
    case 'P':
        return appendIfNotEmpty(sub(value, 2, 8), blank) + appendIfNotEmpty(sub(value, 10, 16), blank) +
               appendIfNotEmpty(sub(value, 26, 11), blank) + appendIfNotEmpty(sub(value, 37, 20), blank) +
               sub(value, 57, 4);
    default:
        // An unknown layout is shown as it came.
        return value;
    }
}

QString formatPhone(const QString &value)
{
    // "8005551234" gives "(800) 555-1234"; characters 11-14 are added as " x1234" only when they
    // are not blank.
    QString result = u'(' + sub(value, 1, 3) + QStringLiteral(") ") + sub(value, 4, 3) + u'-' + sub(value, 7, 4);
    const QString extension = sub(value, 11, 4);
    if (!extension.trimmed().isEmpty())
        result += QStringLiteral(" x") + extension;
    return result;
}

QString formatClassValue(const QString &cls, const QString &value)
{
    if (cls == u"DT8")
        return formatDateDT8(value);
    if (cls == u"DT6")
        return formatDateDT6(value);
    if (cls == u"D4Y") {
        const QString v = padLeft(value, 4, u'0');
        // Month from the first two characters, day fixed at 01, the year from the rest: "012025"
        // gives "01/01/2025", which normaliseDate then checks.
        return normaliseDate(sub(v, 1, 2) + QStringLiteral("/01/") + sub(v, 3, 4));
    }
    if (cls == u"D2Y") {
        const QString v = padLeft(value, 2, u'0');
        // "0325" gives "03/01/25"; normaliseDate only validates ten-character texts, so this form
        // is returned without a date check.
        return normaliseDate(sub(v, 1, 2) + QStringLiteral("/01/") + sub(v, 3, 2));
    }
    if (cls == u"TI")
        return sub(value, 1, 2) + u':' + sub(value, 3, 2);
    if (cls == u"WD" || cls == u"DC")
        return u'$' + value;
    if (cls == u"PH")
        return formatPhone(value);
    if (cls == u"NM")
        return formatName(value);
    return value; // "PCT", "MOD" and every other class
}

} // namespace

QString formatByDataType(const QString &type, const QString &value)
{
    if (type.isEmpty())
        return {};
    const QChar kind = type.at(0);
    if (kind != u'N' && kind != u'S')
        return value;

    const int decimals = impliedDecimals(type);
    // A sign counts only in the last position.
    const bool hasSign = !value.isEmpty() && (value.endsWith(u'+') || value.endsWith(u'-'));
    QString text;
    if (kind == u'S' && hasSign) {
        const QChar sign = value.back();
        const QString digits = value.left(value.size() - 1);
        // The trailing sign is moved to the front: type "S2" with "12345-" gives "-123.45".
        text = decimals > 0 ? sign + withImpliedDecimals(digits, decimals) : sign + digits;
    } else {
        // Unsigned, or a signed value whose sign position holds no sign: a
        // digit there belongs to the number and must not be moved in front.
        text = decimals > 0 ? withImpliedDecimals(value, decimals) : value;
    }
    // Blanks from padded fields are dropped so "   125" still parses; any other non-digit makes
    // shortestDecimal return empty.
    text.remove(u' ');
    return shortestDecimal(text);
}

QString formatByClass(const QString &cls, const QString &value)
{
    // Trimming here removes the blanks that padded fields and name parts leave at the ends.
    return formatClassValue(cls, value).trimmed();
}

QString formatDateDT8(const QString &value)
{
    return monthDayYear(dateFromDT8(value));
}

QString formatDateDT6(const QString &value)
{
    return formatDateDT6(value, QDate::currentDate().year());
}

QString formatDateDT6(const QString &value, int currentYear)
{
    return monthDayYear(dateFromDT6(value, currentYear));
}

QString expandYear(const QString &yy, int currentYear)
{
    bool ok = false;
    const int year = yy.toInt(&ok);
    // A year that is no number gets the current century.
    if (ok && centuryYear(year, currentYear) < 2000)
        return QStringLiteral("19") + yy;
    return QStringLiteral("20") + yy;
}

QString normaliseDate(const QString &text)
{
    QString result = text;
    // A missing day such as "03//2024" becomes "03/01/2024".
    result.replace(QStringLiteral("//"), QStringLiteral("/01/"));
    result = result.trimmed();
    if (result.size() != 10)
        return result;
    // Offsets of the digits in MM/dd/yyyy.
    static const int digitPositions[] = {0, 1, 3, 4, 6, 7, 8, 9};
    for (int i : digitPositions) {
        const QChar c = result.at(i);
        if (c < u'0' || c > u'9')
            return {};
    }
    if (result.at(2) != u'/' || result.at(5) != u'/')
        return {};
    // QDate rejects a day the month lacks, so "02/30/2024" becomes empty.
    const QDate date(result.mid(6, 4).toInt(), result.mid(0, 2).toInt(), result.mid(3, 2).toInt());
    return date.isValid() ? result : QString();
}

QString cleanCaption(const QString &description)
{
    QString result = description;
    // Ten is the length of "Deleted - ", matched in any letter case. "Deleted - Premium (old)"
    // gives "Premium " because the trim runs before the parenthesised tail is cut.
    const qsizetype deleted = result.indexOf(QStringLiteral("Deleted - "), 0, Qt::CaseInsensitive);
    if (deleted >= 0)
        result.remove(deleted, 10);
    result = result.trimmed();
    const qsizetype paren = result.indexOf(u'(');
    if (paren >= 0)
        result.truncate(paren);
    return result;
}

QString padLeft(const QString &text, int width, QChar fill)
{
    // With truncate false, a text longer than width comes back whole.
    return text.rightJustified(width, fill, false);
}

QString appendIfNotEmpty(const QString &text, const QString &separator)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? QString() : trimmed + separator;
}

} // namespace al3
