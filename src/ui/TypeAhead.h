#pragma once

#include <QString>

namespace al3 {

enum class TypeAheadAction { Appended, Erased, Cleared, Ignored };

// Applies one key press of a list window's type-ahead search to the search
// text: blank , - . 0-9 = A-Z a-z are appended in upper case; Backspace erases
// the last character of a search that is not blank; Enter asks for a clear.
TypeAheadAction applyTypeAheadKey(QString &searchText, int qtKey, const QString &keyText);

} // namespace al3
