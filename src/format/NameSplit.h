#pragma once

#include <QString>

// Splitting names into the parts a host client record keeps, and the client
// display name built from those parts.
namespace al3 {

struct SplitName {
    QString lastName;
    QString firstName;
    QString initial; // one upper-case letter or empty
    QString suffix;  // empty, "Sr", "Jr" or an upper-case suffix such as "III" or "MD"
};

// "first [initial] last [suffix]", with an optional leading title.
SplitName splitPersonName(const QString &text);
// "last [suffix], first [initial]".
SplitName splitCommaName(const QString &text);
// A search key: as splitCommaName, but a two-word last name gives its first
// letter as the initial ("Van Dyke, John" -> last "Dyke", initial "V").
SplitName splitKeyfieldName(const QString &key);

// Display name of a person: "Last Suffix, First I", trimmed. A business is
// shown under its trimmed company name instead.
QString formClientKeyfield(const QString &last, const QString &suffix, const QString &first, const QString &initial);

} // namespace al3
