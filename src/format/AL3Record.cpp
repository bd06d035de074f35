#include "format/AL3Record.h"

namespace al3 {

AL3Record::AL3Record(const QString &line) : text_(line)
{
    text_.replace(QLatin1Char('\''), QLatin1Char('~'));
}

bool AL3Record::isBlank() const
{
    for (const QChar c : text_) {
        if (c.unicode() > 32)
            return false;
    }
    return true;
}

QString AL3Record::numberField(int start, int length) const
{
    const QString value = field(start, length);
    return value.isEmpty() ? QStringLiteral("0") : value;
}

int AL3Record::integerField(int start, int length, bool *ok) const
{
    const QString value = field(start, length);
    bool converted = true;
    int result = value.isEmpty() ? 0 : value.toInt(&converted);
    if (!converted)
        result = 0;
    if (ok)
        *ok = converted;
    return result;
}

bool AL3Record::isEnvelope() const
{
    const QString code = groupCode();
    return code.isEmpty() || code.startsWith(QLatin1Char('1')) || code.startsWith(QLatin1Char('2')) ||
           code.startsWith(QLatin1Char('3'));
}

QString AL3Record::readField(const QString &record, int start, int length)
{
    if (start < 1 || length <= 0 || start > record.size())
        return {};
    QString value = trimControls(record.mid(start - 1, length));
    value.remove(QLatin1Char('?'));
    return value;
}

QString AL3Record::trimControls(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= 32)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

} // namespace al3
