/*
 * Builds the insured's search key from the packed AL3 name field. buildSearchKey picks the layout
 * by the field's first character, cuts the fixed-position parts, joins the non-blank ones with
 * appendIfNotEmpty and proper-cases the result. A free-form person name (layout C or G when the
 * transaction is not commercial) goes to reorderToLastFirst instead, which cleans the text, drops
 * the layout letter and splits the rest with splitPersonName into last name, first name and
 * initial.
 */
#include "format/SearchKey.h"

#include "format/NameRules.h"
#include "format/NameSplit.h"
#include "format/ValueFormat.h"

namespace al3 {

namespace {

// Characters start..start+length-1 of the name field (1-based).
QString sub(const QString &text, int start, int length)
{
    return text.mid(start - 1, length);
}

} // namespace

QString buildSearchKey(bool commercial, const QString &field)
{
    if (field.trimmed().isEmpty())
        return {};
    const QString comma = QStringLiteral(", ");
    const QString blank = QStringLiteral(" ");
    // The blank check above guarantees a first character; a layout letter other than C, F, G or P
    // gives an empty key.
    switch (field.at(0).unicode()) {
    case 'C':
        return commercial ? properCaseName(sub(field, 2, 51)) : reorderToLastFirst(field);
    case 'F':
        // The last name (positions 37-56) comes first with ", ", then only the first given name of
        // positions 10-36 with a blank, so a person key ends in a blank.
        return properCaseName(appendIfNotEmpty(sub(field, 37, 20), comma) +
                              appendIfNotEmpty(firstGivenName(sub(field, 10, 27)), blank));
    case 'G':
        if (!commercial)
            return reorderToLastFirst(field);
        return properCaseName(appendIfNotEmpty(sub(field, 2, 30), blank) + sub(field, 32, 29));
    case 'P':
        // P layout gives last name (37-56), first name (10-25) and the one-character initial at
        // 26, e.g. "Smith, John A " before proper-casing.
        return properCaseName(appendIfNotEmpty(sub(field, 37, 20), comma) +
                              appendIfNotEmpty(sub(field, 10, 16), blank) + appendIfNotEmpty(sub(field, 26, 1), blank));
    default:
        return {};
    }
}

QString reorderToLastFirst(const QString &field)
{
    QString s = collapseBlanks(field.left(50).trimmed());
    s = s.replace(QStringLiteral("MC "), QStringLiteral("MC")).trimmed();
    s = s.replace(QStringLiteral("MAC "), QStringLiteral("MAC")).trimmed();

    // The last word is taken before the layout letter and the suffix are removed; it serves as the
    // last name when the split finds only one usable part.
    const QString last = properCaseName(lastWord(s));
    takeGenerationSuffix(s);

    s = s.mid(1).trimmed(); // the layout letter
    if (s.isEmpty())
        return {};
    s = shortenGivenNames(s).trimmed();

    const SplitName name = splitPersonName(s);
    // A part shorter than two characters after trimming counts as missing.
    const bool hasLast = name.lastName.trimmed().size() >= 2;
    const bool hasFirst = name.firstName.trimmed().size() >= 2;
    if (hasLast && hasFirst)
        return name.lastName + QStringLiteral(", ") + name.firstName + u' ' + name.initial;
    if (hasLast)
        return last + QStringLiteral(", ") + name.lastName;
    return last + QStringLiteral(", ") + name.firstName + u' ' + name.lastName;
}

} // namespace al3
