/*
 * Parses INI text into one flat hash keyed by the lower-cased "section/key", so lookups ignore
 * letter case. fromFile turns the file's bytes into text with textOf and then hands that text to
 * fromText. The getters only read the hash.
 */
#include "store/IniFile.h"

#include <QFile>
#include <QStringDecoder>

namespace al3 {

namespace {
QString keyOf(const QString &section, const QString &key)
{
    // Example: section "Paths" and key "Ivans" give "paths/ivans"; keys that come before any
    // header are stored under "/key".
    return (section + QLatin1Char('/') + key).toLower();
}
} // namespace

IniFile IniFile::fromText(const QString &text)
{
    IniFile ini;
    QString section;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // A header sets the section for every line that follows it, and its inner text is
            // trimmed, so "[ Main ]" is section "Main".
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line with no '=' or with '=' as its first character (an empty key) is ignored.
        if (eq <= 0)
            continue;
        const QString k = keyOf(section, line.left(eq).trimmed());
        if (!ini.values_.contains(k)) // the first occurrence counts
            ini.values_.insert(k, line.mid(eq + 1).trimmed());
    }
    return ini;
}

IniFile IniFile::fromFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Passing nullptr discards the reason, so bytes that textOf refuses read as an empty file,
    // just like an unreadable one.
    return fromText(textOf(f.readAll(), nullptr));
}

bool IniFile::contains(const QString &section, const QString &key) const
{
    return values_.contains(keyOf(section, key));
}

QString IniFile::value(const QString &section, const QString &key, const QString &fallback) const
{
    return values_.value(keyOf(section, key), fallback);
}

int IniFile::integer(const QString &section, const QString &key, int fallback) const
{
    bool ok = false;
    // Text such as "12abc", or the empty text of a missing key, fails conversion and gives the
    // fallback.
    const int v = value(section, key).toInt(&ok);
    return ok ? v : fallback;
}

QString IniFile::textOf(const QByteArray &bytes, QString *problem)
{
    const auto refuse = [problem](const QString &why) {
        if (problem)
            *problem = why;
        return QString();
    };
    // A UTF-16 byte order mark, or a zero in either of the first two bytes (as ASCII characters
    // have in UTF-16), marks the file as UTF-16.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") ||
        (bytes.size() >= 2 && (bytes.at(0) == 0 || bytes.at(1) == 0)))
        return refuse(QStringLiteral("it is saved as UTF-16 (\"Unicode\"); save it again as plain text (UTF-8 or "
                                     "ANSI)"));
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        // The unsigned cast keeps bytes of 0x80 and above out of this test. Tab, CR, LF and 0x1A
        // pass, and any other byte below 0x20 refuses the file.
        if (u < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != '\x1A')
            return refuse(QStringLiteral("it is not a text file (it holds the control byte \\x%1)")
                              .arg(QString::number(u, 16).toUpper().rightJustified(2, QLatin1Char('0'))));
    }
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    // The whole view is decoded in one call, and hasError afterwards decides between the UTF-8
    // result and Latin-1.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(view);
    if (!utf8.hasError())
        return text;
    // A single invalid UTF-8 sequence makes the entire text decode as Latin-1, one character per
    // byte, so no byte is dropped.
    return QString::fromLatin1(view);
}

} // namespace al3
