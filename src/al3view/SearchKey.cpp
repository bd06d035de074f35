/*
 * Derives the search key of a name field from its first character, the layout letter.
 * BuildSearchKey takes parts of the field at fixed 1-based positions for each layout. In the C and
 * G layouts, non-commercial names go to ReorderToLastFirst, which strips titles and suffixes and
 * rearranges the name as last name first.
 */
#include "al3view/SearchKey.h"

#include "al3view/NameRules.h"
#include "al3view/NameSplit.h"
#include "al3view/ValueFormat.h"

namespace al3 {

namespace {

// Characters start..start+length-1 of the name field (1-based).
QString Sub(const QString &text, int start, int length)
{
    // Converts the 1-based start to mid's 0-based one: start 10, length 27 reads indices 9 to 35.
    // A field shorter than that gives a shorter or empty result.
    return text.mid(start - 1, length);
}

} // namespace

QString BuildSearchKey(bool commercial, const QString &field)
{
    // A blank field returns an empty key before at(0) is read.
    if (field.trimmed().isEmpty())
        return {};
    const QString comma = QStringLiteral(", ");
    const QString blank = QStringLiteral(" ");
    switch (field.at(0).unicode()) {
    case 'C':
        return commercial ? ProperCaseName(Sub(field, 2, 51)) : ReorderToLastFirst(field);
    case 'F':
        return ProperCaseName(AppendIfNotEmpty(Sub(field, 37, 20), comma)
                              + AppendIfNotEmpty(FirstGivenName(Sub(field, 10, 27)), blank));
    case 'G':
        if (!commercial)
            return ReorderToLastFirst(field);
        return ProperCaseName(AppendIfNotEmpty(Sub(field, 2, 30), blank) + Sub(field, 32, 29));
    case 'P':
        return ProperCaseName(AppendIfNotEmpty(Sub(field, 37, 20), comma)
                              + AppendIfNotEmpty(Sub(field, 10, 16), blank)
                              + AppendIfNotEmpty(Sub(field, 26, 1), blank));
    default:
        return {};
    }
}

QString ReorderToLastFirst(const QString &field)
{
    QString s = CollapseBlanks(field.left(50).trimmed());
    // Joins "MC DONALD" into "MCDONALD" so the prefix stays with its surname when the name is
    // split.
    s = s.replace(QStringLiteral("MC "), QStringLiteral("MC")).trimmed();
    s = s.replace(QStringLiteral("MAC "), QStringLiteral("MAC")).trimmed();

    // Taken before the generation suffix is removed on the next line.
    const QString lastWord = ProperCaseName(LastWord(s));
    TakeGenerationSuffix(s);

    // After trimming, the first character is the layout letter.
    s = s.mid(1).trimmed(); // the layout letter
    if (s.isEmpty())
        return {};
    s = ShortenGivenNames(s).trimmed();

    const SplitName name = SplitPersonName(s);
    // A part shorter than two characters counts as missing. Both present gives "Last, First I";
    // otherwise the last word of the field leads.
    const bool hasLast = name.lastName.trimmed().size() >= 2;
    const bool hasFirst = name.firstName.trimmed().size() >= 2;
    if (hasLast && hasFirst)
        return name.lastName + QStringLiteral(", ") + name.firstName + u' ' + name.initial;
    if (hasLast)
        return lastWord + QStringLiteral(", ") + name.lastName;
    return lastWord + QStringLiteral(", ") + name.firstName + u' ' + name.lastName;
}

} // namespace al3
