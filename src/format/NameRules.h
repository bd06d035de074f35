#pragma once

#include <QString>

// Word-level rules for names and addresses taken from AL3 data, and the bare
// digit forms the host system keeps for phones and postal codes.
namespace al3 {

// Capitalises each word and lower-cases the rest; "Mc" is followed by a
// capital and "II", "III" and " IV" stay in capitals.
QString properCaseName(const QString &text);

// Upper-case text without a leading "MR ", "MS ", "DR ", "MRS " or "MISS ".
QString stripTitle(const QString &text);

// 1-based position of the blank before a trailing " sr", " jr", " ii", " iii",
// " iv", " v" or " md" (any letter case after the first character), or 0.
int findNameSuffix(const QString &text);

// Removes " III", " II", " JR" or " SR" (the first kind found, every
// occurrence) from the text and returns "III", "II", "JR", "SR" or empty.
QString takeGenerationSuffix(QString &text);

// Keeps the first given name: cuts at "&" or " and ", then reduces the middle
// word to its initial ("JOHN ALBERT SMITH" -> "JOHN A SMITH").
QString shortenGivenNames(const QString &text);

// The first word before " AND " or " & ", or the whole text when neither occurs.
QString firstGivenName(const QString &text);

// The trimmed text after its last blank.
QString lastWord(const QString &text);

// Runs of blanks reduced to one blank.
QString collapseBlanks(const QString &text);

QString digitsOnly(const QString &text);

// Digits only for a code that starts with a digit; otherwise upper case with
// only letters A-Z, digits and blanks.
QString normalisePostalCode(const QString &text);

// "(999)999-9999" for ten digits, "999-9999" for seven, otherwise empty.
QString formatPhoneNumber(const QString &digits);

// Five or seven characters as they are, six as "A1A 1A1", nine as
// "99999-9999", otherwise empty.
QString formatPostalCode(const QString &code);

} // namespace al3

// The name splitting and search-key rules built on these.
#include "format/NameSplit.h"
#include "format/SearchKey.h"
