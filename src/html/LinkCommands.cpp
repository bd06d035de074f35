/*
 * Encodes and decodes the link targets of the assignment pages and turns a target into a
 * LinkCommand. buildLinkTarget quotes the command when needed, joins it to the three numbers with
 * "~" and percent-encodes the text. parseLink undoes the encoding, splits with splitFields and
 * requires four fields with integer numbers, and dispatchLink maps the command and numbers to an
 * action.
 */
#include "html/LinkCommands.h"

#include <QStringList>

namespace al3 {

namespace {

const QChar Delimiter = u'~';
const QChar Quote = u'"';

bool needsQuotes(const QString &field)
{
    for (const QChar ch : field) {
        // Blanks, control characters, the delimiter or a quote force quoting, so splitFields reads
        // the command back as one field.
        if (ch == Delimiter || ch == Quote || ch.isSpace() || ch < u' ')
            return true;
    }
    return false;
}

QString quoteField(const QString &field)
{
    if (!needsQuotes(field))
        return field;
    QString quoted = field;
    // Inner quotes are doubled: a"b becomes "a""b".
    quoted.replace(Quote, QStringLiteral("\"\""));
    return Quote + quoted + Quote;
}

// Delimited-text splitting with the double quote as quoting character.
QStringList splitFields(const QString &text)
{
    QStringList fields;
    QString field;
    int i = 0;
    const int n = text.size();
    while (true) {
        field.clear();
        // Inside quotes a doubled quote stands for one and "~" is kept. After the closing quote,
        // characters up to the next delimiter are still appended by the loop below, so "\"a~b\"~1"
        // gives "a~b" and "1".
        if (i < n && text.at(i) == Quote) {
            ++i;
            while (i < n) {
                if (text.at(i) == Quote) {
                    if (i + 1 < n && text.at(i + 1) == Quote) {
                        field.append(Quote);
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field.append(text.at(i++));
            }
        }
        while (i < n && text.at(i) != Delimiter)
            field.append(text.at(i++));
        fields.append(field);
        // An empty text gives one empty field, and a trailing delimiter gives a final empty field.
        if (i >= n)
            break;
        ++i; // the delimiter
    }
    return fields;
}

std::optional<int> toInteger(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

QString buildLinkTarget(const QString &command, int a, int b, int c)
{
    const QString text = quoteField(command) + Delimiter + QString::number(a) + Delimiter + QString::number(b) +
                         Delimiter + QString::number(c);
    // The encoded text is plain ASCII, so reading it as Latin-1 keeps it unchanged.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

std::optional<LinkTarget> parseLink(const QString &target)
{
    const QString decoded = QUrl::fromPercentEncoding(target.toUtf8());
    const QStringList fields = splitFields(decoded);
    if (fields.size() != 4)
        return std::nullopt;
    const auto a = toInteger(fields.at(1));
    const auto b = toInteger(fields.at(2));
    const auto c = toInteger(fields.at(3));
    // Any number field that is not an integer, as in "C~4~x~1", rejects the whole target.
    if (!a || !b || !c)
        return std::nullopt;
    return LinkTarget{fields.at(0), *a, *b, *c};
}

QString linkTargetFromUrl(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded);
}

LinkCommand dispatchLink(const QString &target)
{
    const std::optional<LinkTarget> link = parseLink(target);
    if (!link)
        return {};

    LinkCommand command;
    command.command = link->command;
    // G uses only a, the first row; b and c are ignored.
    if (link->command == u"G") {
        command.action = LinkAction::ShowPage;
        command.firstRow = link->a;
        return command;
    }

    command.row = link->a;
    command.transactionId = link->b;
    if (link->command == u"A") {
        command.action = LinkAction::ShowTransaction;
    } else if (link->command == u"C") {
        // Only -1 means a new client; any other value, 0 included, opens the picker.
        if (link->c == -1) {
            command.action = LinkAction::AddClient;
        } else {
            command.action = LinkAction::AssignToClient;
            command.clientId = link->c;
        }
    } else if (link->command == u"S" && link->c > 0) {
        command.action = LinkAction::ChooseClient;
        command.clientId = link->c;
    } else if (link->command == u"P" || link->command == u"NP") {
        command.action = LinkAction::AssignToPolicy;
        command.target = link->c;
    } else {
        // An unknown command gives the default LinkCommand: action None and an empty command.
        return {};
    }
    return command;
}

} // namespace al3
