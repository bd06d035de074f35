#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace al3 {

// Produces a page from a template by replacing every <#name> tag, with or
// without parameters after the name (<#name a=1 b="two words">), by the text
// that the view's handler returns for it.
//
// The handler compares tag names exactly, letter case included, and answers
// with HTML (plain text goes through htmlEscape first) or with std::nullopt
// when it has nothing to say: the tag then becomes empty. Answers are
// inserted as they stand and are not searched for tags again.
//
// Bound to a row (setRow), the producer is the data-set variant: a tag
// without parameters that names a column of the row (any letter case) is
// first replaced by the column's display text, HTML-escaped; the handler is
// still asked and may replace it.
class TemplateProducer {
public:
    using TagParams = QList<QPair<QString, QString>>;
    using TagHandler = std::function<std::optional<QString>(const QString &tag, const TagParams &params)>;

    TemplateProducer() = default;
    explicit TemplateProducer(TagHandler handler);

    void setHandler(TagHandler handler);
    void setTemplateFile(const QString &path);
    const QString &templateFile() const { return templateFile_; }

    // The row whose columns answer tags; a map gives display texts by column name.
    void setRow(const QSqlRecord &record);
    void setRow(const QMap<QString, QString> &columns);
    void clearRow();

    // Reads the template file (UTF-8) and produces it. A file that cannot be
    // read throws Error with the file system's message.
    QString produce() const;
    QString produceText(const QString &templateText) const;

    // Display text of a column value: null is empty, dates "mm/dd/yyyy",
    // logical values "Yes"/"No", numbers in their shortest form.
    static QString displayText(const QVariant &value);

private:
    QString answer(const QString &tag, const TagParams &params) const;

    TagHandler handler_;
    QString templateFile_;
    QMap<QString, QString> columns_; // keys in lower case
};

} // namespace al3
