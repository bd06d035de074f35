#pragma once

#include <QString>

// Word-level rules for names and addresses taken from AL3 data, and the bare
// digit forms the host system keeps for phones and postal codes.
namespace al3 {

// Capitalises each word and lower-cases the rest; "Mc" is followed by a
// capital and "II", "III" and " IV" stay in capitals.
QString ProperCaseName(const QString &text);

// Upper-case text without a leading "MR ", "MS ", "DR ", "MRS " or "MISS ".
QString StripTitle(const QString &text);

// 1-based position of the blank before a trailing " sr", " jr", " ii", " iii",
// " iv", " v" or " md" (any letter case after the first character), or 0.
int FindNameSuffix(const QString &text);

// Removes " III", " II", " JR" or " SR" (the first kind found, every
// occurrence) from the text and returns "III", "II", "JR", "SR" or empty.
QString TakeGenerationSuffix(QString &text);

// Keeps the first given name: cuts at "&" or " and ", then reduces the middle
// word to its initial ("JOHN ALBERT SMITH" -> "JOHN A SMITH").
QString ShortenGivenNames(const QString &text);

// The first word before " AND " or " & ", or the whole text when neither occurs.
QString FirstGivenName(const QString &text);

// The trimmed text after its last blank.
QString LastWord(const QString &text);

// Runs of blanks reduced to one blank.
QString CollapseBlanks(const QString &text);

QString DigitsOnly(const QString &text);

// Digits only for a code that starts with a digit; otherwise upper case with
// only letters A-Z, digits and blanks.
QString NormalisePostalCode(const QString &text);

// "(999)999-9999" for ten digits, "999-9999" for seven, otherwise empty.
QString FormatPhoneNumber(const QString &digits);

// Five or seven characters as they are, six as "A1A 1A1", nine as
// "99999-9999", otherwise empty.
QString FormatPostalCode(const QString &code);

} // namespace al3

// The name splitting and search-key rules built on these.
#include "al3view/NameSplit.h"
#include "al3view/SearchKey.h"
