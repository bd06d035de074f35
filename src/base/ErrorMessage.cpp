/*
 * Turns exceptions and raw text into text fit for a message.
 */
#include "base/ErrorMessage.h"

#include "base/Error.h"

#include <algorithm>

namespace al3 {

QString errorMessage(const std::exception &e)
{
    if (const auto *error = dynamic_cast<const Error *>(&e))
        return error->message();
    // Exceptions not derived from Error give their what() text, decoded as UTF-8.
    return QString::fromUtf8(e.what());
}

QString visibleText(const QString &text)
{
    const auto isControl = [](QChar c) { return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F); };
    // Text with no control characters is returned as it is.
    if (std::none_of(text.begin(), text.end(), isControl))
        return text;
    QString out;
    out.reserve(text.size() + 16);
    // For example, a tab (9) becomes \x09 and U+0085 becomes \x85.
    for (const QChar c : text) {
        if (isControl(c))
            out +=
                QStringLiteral("\\x") + QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

} // namespace al3
