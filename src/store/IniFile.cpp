#include "store/IniFile.h"

#include <QFile>

namespace al3 {

namespace {
QString keyOf(const QString &section, const QString &key)
{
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
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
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
    return fromText(QString::fromUtf8(f.readAll()));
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
    const int v = value(section, key).toInt(&ok);
    return ok ? v : fallback;
}

} // namespace al3
