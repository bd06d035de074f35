#pragma once

#include <QHash>
#include <QString>

namespace al3 {

// A plain INI reader: [SECTION] headers, key=value lines, ; and # comments.
// Values are taken literally (backslashes and commas are ordinary characters),
// section and key names ignore letter case.
class IniFile {
public:
    static IniFile fromText(const QString &text);
    static IniFile fromFile(const QString &path); // an unreadable file reads as empty

    // The text of an INI file's bytes: UTF-8 (a byte order mark dropped), or
    // the Windows code page's Latin-1 letters when the bytes are not UTF-8.
    // Sets *problem (and returns empty) for bytes no text editor saves as a
    // plain INI file: UTF-16, NUL or other control bytes.
    static QString textOf(const QByteArray &bytes, QString *problem);

    bool contains(const QString &section, const QString &key) const;
    QString value(const QString &section, const QString &key, const QString &fallback = {}) const;
    // Whole numbers only; anything else (or a missing key) gives the fallback.
    int integer(const QString &section, const QString &key, int fallback) const;

private:
    QHash<QString, QString> values_; // "section/key" in lower case -> value
};

} // namespace al3
