/*
 * Splits a person's name written in one of three shapes into last name, first name, initial and
 * suffix, and builds the display form back from those parts. splitPersonName and splitCommaName
 * take out their pieces and then hand the record to finishLastName, which removes a trailing
 * suffix and restores capitals inside the last name. splitKeyfieldName reuses splitCommaName and
 * then turns the first word of a two-word last name into the initial.
 */
#include "format/NameSplit.h"

#include "format/NameRules.h"

namespace al3 {

namespace {

QString capitaliseAfter(QString text, QChar mark)
{
    const qsizetype at = text.indexOf(mark);
    if (at >= 0 && at + 1 < text.size())
        text[at + 1] = text.at(at + 1).toUpper();
    return text;
}

// The first character as given, the rest in lower case.
QString keepFirstLowerRest(const QString &text)
{
    return text.left(1) + text.mid(1).toLower();
}

// Takes a trailing suffix off the last name and restores the capitals that
// lower-casing removed: "Mc" names, double-barrelled and two-word names.
void finishLastName(SplitName &name)
{
    QString &last = name.lastName;
    const int blank = findNameSuffix(last);
    if (blank > 0) {
        // findNameSuffix gives the 0-based index of the suffix's first letter: "Smith jr" gives 6
        // and the decider 'j'. Only " sr" and " jr" begin with s or j, so every other suffix is
        // raised whole ("iii" to "III").
        const QChar decider = last.at(blank).toLower();
        if (decider == u's')
            name.suffix = QStringLiteral("Sr");
        else if (decider == u'j')
            name.suffix = QStringLiteral("Jr");
        else
            name.suffix = last.mid(blank).toUpper();
        // The suffix goes before the capitals below are restored, so the blank in front of it is
        // not taken for a two-word last name.
        last = last.left(blank).trimmed();
    }
    if (last.left(2).toUpper() == u"MC")
        last = QStringLiteral("Mc") + last.mid(2, 1).toUpper() + last.mid(3);
    last = capitaliseAfter(last, u'-');
    last = capitaliseAfter(last, u' ');
}

} // namespace

SplitName splitPersonName(const QString &text)
{
    SplitName name;
    QString s = collapseBlanks(text.trimmed());
    if (s.isEmpty())
        return name;
    // Blanks are collapsed first so that "MR  JOHN" still meets "MR ". stripTitle raises the whole
    // text, which keepFirstLowerRest then turns into capitalised words.
    s = stripTitle(s);

    const qsizetype blank = s.indexOf(u' ');
    if (blank < 0) {
        // A single word is the last name, and its first letter also serves as the first name:
        // "SMITH" gives first "S", last "Smith".
        name.firstName = s.left(1);
        name.lastName = keepFirstLowerRest(s);
    } else {
        name.firstName = keepFirstLowerRest(s.left(blank));
        qsizetype lastStart = blank + 1;
        // A single letter between first and last name is the middle initial.
        if (blank + 2 < s.size() && s.at(blank + 2) == u' ') {
            name.initial = s.at(blank + 1).toUpper();
            lastStart = blank + 3;
        }
        // Without a one-letter middle word, everything after the first word is the last name:
        // "JOHN QUINCY SMITH" gives "Quincy Smith" once finishLastName raises the letter after the
        // blank.
        name.lastName = keepFirstLowerRest(s.mid(lastStart));
    }
    finishLastName(name);
    return name;
}

SplitName splitCommaName(const QString &text)
{
    SplitName name;
    const QString s = collapseBlanks(text.trimmed());
    if (s.isEmpty())
        return name;

    const qsizetype comma = s.indexOf(u',');
    if (comma < 0) {
        // No comma: all of it is the last name.
        name.lastName = keepFirstLowerRest(s);
    } else {
        name.lastName = keepFirstLowerRest(s.left(comma)).trimmed();
        // "SMITH JR, JOHN Q" gives first "John" and initial "Q" here, and finishLastName later
        // gives last "Smith", suffix "Jr".
        name.firstName = properCaseName(s.mid(comma + 1).trimmed()).trimmed();
        const qsizetype blank = name.firstName.indexOf(u' ');
        if (blank >= 0) {
            name.initial = name.firstName.mid(blank + 1, 1).toUpper();
            name.firstName.truncate(blank);
        }
    }
    finishLastName(name);
    return name;
}

SplitName splitKeyfieldName(const QString &key)
{
    SplitName name = splitCommaName(key);
    const qsizetype blank = name.lastName.indexOf(u' ');
    if (blank > 0) {
        // This initial replaces any initial taken from the given names.
        name.initial = name.lastName.left(1);
        name.lastName = name.lastName.mid(blank + 1).trimmed();
    }
    return name;
}

QString formClientKeyfield(const QString &last, const QString &suffix, const QString &first, const QString &initial)
{
    QString keyfield = last.trimmed();
    if (!suffix.trimmed().isEmpty())
        keyfield += u' ' + suffix.trimmed();
    // Without a first name or initial the comma remains: "Smith" alone gives "Smith,".
    keyfield += QStringLiteral(", ") + first.trimmed() + u' ' + initial;
    return keyfield.trimmed();
}

} // namespace al3
