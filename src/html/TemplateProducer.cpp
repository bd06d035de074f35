/*
 * Fills an HTML template by replacing each "<#name params>" tag with its answer while copying all
 * other text. A tag without parameters is first answered by the current row's column of that name,
 * matched in any letter case and HTML-escaped. The handler, when set, may replace the answer to
 * any tag. The row comes from setRow (a database record turned into display text, or a ready map)
 * and stays until the next setRow or clearRow, so it must be set before producing. produce reads
 * the template file as UTF-8 and throws Error when the file cannot be opened.
 */
#include "html/TemplateProducer.h"

#include "base/Error.h"
#include "html/HtmlBuilder.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <stdexcept>

namespace al3 {

namespace {

const QString TagOpen = QStringLiteral("<#");

bool isQuote(QChar ch)
{
    return ch == u'"' || ch == u'\'';
}

// Reads the rest of a tag from i (just past the name) up to and including its
// closing '>'. Returns false, leaving i anywhere, when the tag never closes.
bool readParams(const QString &text, int &i, TemplateProducer::TagParams &params)
{
    const int n = text.size();
    while (i < n) {
        const QChar ch = text.at(i);
        if (ch.isSpace()) {
            ++i;
            continue;
        }
        if (ch == u'>') {
            ++i;
            return true;
        }
        QString name;
        while (i < n && text.at(i) != u'=' && text.at(i) != u'>' && !text.at(i).isSpace())
            name += text.at(i++);
        QString value;
        if (i < n && text.at(i) == u'=') {
            ++i;
            if (i < n && isQuote(text.at(i))) {
                const QChar quote = text.at(i++);
                // A quoted value may hold blanks and '>'; a quote that never closes makes the
                // whole tag unfinished.
                const int end = text.indexOf(quote, i);
                if (end < 0)
                    return false;
                value = text.mid(i, end - i);
                i = end + 1;
            } else {
                while (i < n && text.at(i) != u'>' && !text.at(i).isSpace())
                    value += text.at(i++);
            }
        }
        params.append({name, value});
    }
    return false;
}

} // namespace

TemplateProducer::TemplateProducer(TagHandler handler) : handler_(std::move(handler)) {}

void TemplateProducer::setHandler(TagHandler handler)
{
    handler_ = std::move(handler);
}

void TemplateProducer::setTemplateFile(const QString &path)
{
    templateFile_ = path;
}

void TemplateProducer::setRow(const QSqlRecord &record)
{
    columns_.clear();
    for (int i = 0; i < record.count(); ++i)
        columns_.insert(record.fieldName(i).toLower(), record.isNull(i) ? QString() : displayText(record.value(i)));
}

void TemplateProducer::setRow(const QMap<QString, QString> &columns)
{
    columns_.clear();
    for (auto it = columns.cbegin(); it != columns.cend(); ++it)
        columns_.insert(it.key().toLower(), it.value());
}

void TemplateProducer::clearRow()
{
    columns_.clear();
}

QString TemplateProducer::produce() const
{
    QFile file(templateFile_);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Error(QStringLiteral("Cannot open file \"%1\". %2").arg(templateFile_, file.errorString()));
    }
    return produceText(QString::fromUtf8(file.readAll()));
}

QString TemplateProducer::produceText(const QString &templateText) const
{
    QString page;
    page.reserve(templateText.size());
    const int n = templateText.size();
    int pos = 0;
    while (pos < n) {
        const int start = templateText.indexOf(TagOpen, pos);
        if (start < 0)
            break;
        page += QStringView(templateText).mid(pos, start - pos);

        int i = start + TagOpen.size();
        const int nameStart = i;
        // The name runs up to a blank or '>', so "<#>" gives an empty name.
        while (i < n && templateText.at(i) != u'>' && !templateText.at(i).isSpace())
            ++i;
        const QString name = templateText.mid(nameStart, i - nameStart);
        TagParams params;
        if (!readParams(templateText, i, params)) {
            // An unfinished tag is not a tag: the rest stays as written.
            pos = start;
            break;
        }
        page += answer(name, params);
        pos = i;
    }
    page += QStringView(templateText).mid(pos);
    return page;
}

QString TemplateProducer::answer(const QString &tag, const TagParams &params) const
{
    QString text;
    // Column values are escaped, but a handler's answer is inserted as given. When the handler
    // returns nothing, the column text stays, or empty text for a tag with parameters.
    if (params.isEmpty())
        text = htmlEscape(columns_.value(tag.toLower()));
    if (handler_) {
        if (std::optional<QString> answered = handler_(tag, params))
            text = *answered;
    }
    return text;
}

QString TemplateProducer::displayText(const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("MM/dd/yyyy"));
    case QMetaType::QDateTime: {
        const QDateTime stamp = value.toDateTime();
        // A timestamp at exactly midnight shows only its date; any other shows 12-hour time with
        // AM/PM.
        if (stamp.time() == QTime(0, 0))
            return stamp.date().toString(QStringLiteral("MM/dd/yyyy"));
        return stamp.toString(QStringLiteral("MM/dd/yyyy hh:mm:ss AP"));
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    case QMetaType::Double:
    case QMetaType::Float:
        // The shortest round-tripping form is used, so 0.1 shows as "0.1" and not with the binary
        // tail.
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return value.toString();
    }
}

} // namespace al3
