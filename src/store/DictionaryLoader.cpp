/*
 * Reads the two dictionary text files, the element list and the code list, into rows checked
 * against the schema, then replaces both tables from them. readFolder and readText feed parse,
 * which fills a ParsedTable for each table and appends every fault to errors_. A table counts as
 * present only when its own parse added no error. load refuses while any error is recorded.
 * Otherwise, in one transaction, it replaces each present table through insertRows and carries
 * over the agency's kav_code values of the code list.
 */
#include "store/DictionaryLoader.h"

#include "store/Connection.h"
#include "store/DatabaseError.h"
#include "store/Schema.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace al3 {

const QString DictionaryLoader::ElementsFile = QStringLiteral("elements.txt");
const QString DictionaryLoader::CodesFile = QStringLiteral("ddt.txt");

namespace {

// A file that is wrong throughout would bury the first faults under thousands.
constexpr int MaxErrorsPerFile = 50;

// Any table other than elements gets the code list's columns.
QStringList requiredColumns(const QString &table)
{
    if (table == QLatin1String("elements"))
        return {QStringLiteral("al3group"), QStringLiteral("element"), QStringLiteral("start"),
                QStringLiteral("al3length"), QStringLiteral("description")};
    return {QStringLiteral("al3referenceid"), QStringLiteral("al3codevalue"), QStringLiteral("al3codedescription")};
}

// Columns that identify a row of the file; a second row with the same values is refused.
QStringList keyColumns(const QString &table)
{
    if (table == QLatin1String("elements"))
        return {QStringLiteral("al3group"), QStringLiteral("element")};
    return {QStringLiteral("al3referenceid"), QStringLiteral("al3codevalue")};
}

// A null that carries the column's type, so the bound value keeps that type.
QVariant nullOf(ColumnType type)
{
    switch (type) {
    case ColumnType::Integer:
    case ColumnType::AutoInc:
        return QVariant(QMetaType::fromType<int>());
    case ColumnType::Date:
        return QVariant(QMetaType::fromType<QDate>());
    case ColumnType::Double:
        return QVariant(QMetaType::fromType<double>());
    case ColumnType::Logical:
        return QVariant(QMetaType::fromType<bool>());
    default:
        return QVariant(QMetaType::fromType<QString>());
    }
}

// The stored value of one field, or an error text.
QVariant convertField(const ColumnDef &column, const QString &field, QString *error)
{
    if (field.isEmpty())
        // An empty text is stored as '' (filters such as al3codevalue <> '' rely on it), other types as null.
        return column.type == ColumnType::Character || column.type == ColumnType::Memo ? QVariant(QStringLiteral(""))
                                                                                       : nullOf(column.type);
    switch (column.type) {
    case ColumnType::Integer:
    case ColumnType::AutoInc: {
        bool ok = false;
        // On a bad number the error text is set and 0 is returned; parse then drops the whole row,
        // so the 0 is never stored.
        const int value = field.toInt(&ok);
        if (!ok)
            *error = QStringLiteral("%1 \"%2\" is not a whole number").arg(column.name, field);
        return value;
    }
    case ColumnType::Date: {
        // The ISO form is tried first, then month/day/year; a field valid in neither form sets the
        // error.
        QDate date = QDate::fromString(field, QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid())
            date = QDate::fromString(field, QStringLiteral("MM/dd/yyyy"));
        if (!date.isValid())
            *error = QStringLiteral("%1 \"%2\" is not a date (yyyy-mm-dd or mm/dd/yyyy)").arg(column.name, field);
        return date;
    }
    case ColumnType::Double: {
        bool ok = false;
        const double value = field.toDouble(&ok);
        if (!ok)
            *error = QStringLiteral("%1 \"%2\" is not a number").arg(column.name, field);
        return value;
    }
    case ColumnType::Logical: {
        // Case is ignored, so TRUE is true, while yes or 1 is refused.
        const QString word = field.toLower();
        if (word != QLatin1String("true") && word != QLatin1String("false"))
            *error = QStringLiteral("%1 \"%2\" is neither true nor false").arg(column.name, field);
        return word == QLatin1String("true");
    }
    case ColumnType::Character:
        // A width of 0 sets no limit; with a width of 3 the field abcd is refused.
        if (column.width > 0 && field.size() > column.width)
            *error = QStringLiteral("%1 \"%2\" is longer than %3 characters").arg(column.name, field).arg(column.width);
        return field;
    case ColumnType::Memo:
        return field;
    }
    return field;
}

} // namespace

bool DictionaryLoader::readFolder(const QString &folder)
{
    const QDir dir(folder);
    bool found = false;
    // Both files are tried even after one fails, so one run reports the faults of each. A missing
    // file is skipped, but at least one of the two must be there.
    for (const auto &[table, fileName] :
         {std::pair{QStringLiteral("elements"), ElementsFile}, std::pair{QStringLiteral("ddt"), CodesFile}}) {
        QFile file(dir.filePath(fileName));
        if (!file.exists())
            continue;
        found = true;
        if (!file.open(QIODevice::ReadOnly)) {
            errors_ << QStringLiteral("%1: cannot be read: %2").arg(fileName, file.errorString());
            continue;
        }
        readText(table, fileName, QString::fromUtf8(file.readAll()));
    }
    if (!found)
        errors_ << QStringLiteral("%1 holds neither %2 nor %3.")
                       .arg(QDir::toNativeSeparators(folder), ElementsFile, CodesFile);
    // True only when no error is recorded at all, including errors from earlier reads by this
    // loader.
    return errors_.isEmpty();
}

bool DictionaryLoader::readText(const QString &table, const QString &fileName, const QString &text)
{
    ParsedTable &target = table == QLatin1String("elements") ? elements_ : codes_;
    if (table != QLatin1String("elements") && table != QLatin1String("ddt")) {
        errors_ << QStringLiteral("%1: no dictionary table is called %2").arg(fileName, table);
        return false;
    }
    // The target is cleared before parsing, so a second read replaces the first read's result
    // instead of adding to it.
    target = ParsedTable{};
    target.def = findTable(table);
    return parse(target, fileName, text);
}

bool DictionaryLoader::parse(ParsedTable &table, const QString &fileName, const QString &text)
{
    const TableDef &def = *table.def;
    const qsizetype errorsBefore = errors_.size();
    int fileErrors = 0;
    // Only the first MaxErrorsPerFile faults of a file are listed, and the rest are counted for a
    // closing line. So 70 bad lines give 50 listed lines and a note of 20 more.
    auto fail = [&](int line, const QString &message) {
        if (++fileErrors <= MaxErrorsPerFile)
            errors_ << QStringLiteral("%1, line %2: %3").arg(fileName).arg(line).arg(message);
    };

    // A leading byte-order mark is dropped, and a carriage return at a line's end is trimmed, so
    // files with either line ending read alike.
    QString body = text;
    if (body.startsWith(QChar(0xFEFF)))
        body.remove(0, 1);
    QStringList lines = body.split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);

    const QString header = lines.value(0);
    if (header.trimmed().isEmpty()) {
        fail(1, QStringLiteral("the first line must name the columns"));
        return false;
    }
    // The header decides the separator for the whole file: a tab if the header holds one,
    // otherwise the vertical bar.
    const QChar separator = header.contains(QLatin1Char('\t')) ? QLatin1Char('\t') : QLatin1Char('|');
    for (const QString &raw : header.split(separator)) {
        const QString name = raw.trimmed();
        const ColumnDef *column = def.column(name);
        // Columns are kept under the schema's spelling of their names, so later lookups and the
        // insert use that spelling.
        if (!column)
            fail(1, QStringLiteral("%1 has no column \"%2\"").arg(def.name, name));
        else if (table.columns.contains(column->name))
            fail(1, QStringLiteral("column \"%1\" is named twice").arg(name));
        else
            table.columns << column->name;
    }
    for (const QString &required : requiredColumns(def.name))
        if (!table.columns.contains(required))
            fail(1, QStringLiteral("the header lacks the column %1").arg(required));
    // A faulty header stops the file here, since its rows could not be matched to columns.
    if (fileErrors > 0)
        return false;

    // element, start and al3length appear only in the element list; for the code list elementAt is
    // -1 and the element checks are skipped.
    const qsizetype elementAt = table.columns.indexOf(QStringLiteral("element"));
    const qsizetype startAt = table.columns.indexOf(QStringLiteral("start"));
    const qsizetype lengthAt = table.columns.indexOf(QStringLiteral("al3length"));
    QList<qsizetype> keyAt;
    for (const QString &key : keyColumns(def.name))
        keyAt << table.columns.indexOf(key);
    QHash<QString, int> seen; // key of a row -> its line

    for (int i = 1; i < lines.size(); ++i) {
        const int lineNumber = i + 1;
        if (lines.at(i).trimmed().isEmpty())
            continue;
        const QStringList fields = lines.at(i).split(separator);
        // A row whose field count differs from the header's is refused whole.
        if (fields.size() != table.columns.size()) {
            fail(lineNumber,
                 QStringLiteral("%1 fields where the header names %2").arg(fields.size()).arg(table.columns.size()));
            continue;
        }
        QVariantList row;
        QStringList problems;
        for (int c = 0; c < fields.size(); ++c) {
            const ColumnDef &column = *def.column(table.columns.at(c));
            QString error;
            row << convertField(column, fields.at(c).trimmed(), &error);
            if (!error.isEmpty())
                problems << error;
        }
        if (problems.isEmpty()) {
            // The first key column must hold text: al3group for elements and al3referenceid for
            // codes.
            if (row.at(keyAt.first()).toString().isEmpty())
                problems << QStringLiteral("%1 is empty").arg(table.columns.at(keyAt.first()));
            // In the element list, element must be given and must not be negative. An element of 0
            // needs no start or length, while a positive one needs both to be at least 1; start
            // and al3length are required columns there, so their indexes are valid.
            if (elementAt >= 0) {
                if (row.at(elementAt).isNull())
                    problems << QStringLiteral("element is empty");
                else if (row.at(elementAt).toInt() < 0)
                    problems << QStringLiteral("element is negative");
                else if (row.at(elementAt).toInt() > 0 && (row.at(startAt).toInt() < 1 || row.at(lengthAt).toInt() < 1))
                    problems << QStringLiteral("an element needs a start and an al3length of at least 1");
            }
        }
        if (!problems.isEmpty()) {
            fail(lineNumber, problems.join(QStringLiteral("; ")));
            continue;
        }
        // The key joins the key columns' values, each followed by a separator character, so the
        // values (ab, c) and (a, bc) give different keys.
        QString key;
        for (qsizetype k : keyAt)
            key += row.at(k).toString() + QChar(0x1F);
        // A repeated key is reported with the line where that key first appeared.
        if (const auto earlier = seen.constFind(key); earlier != seen.constEnd()) {
            fail(lineNumber, QStringLiteral("repeats the %1 of line %2")
                                 .arg(keyColumns(def.name).join(QStringLiteral(" and ")))
                                 .arg(earlier.value()));
            continue;
        }
        seen.insert(key, lineNumber);
        table.rows << row;
    }
    if (fileErrors > MaxErrorsPerFile)
        errors_ << QStringLiteral("%1: %2 more bad lines not listed").arg(fileName).arg(fileErrors - MaxErrorsPerFile);
    // present compares the error count with its value at the start, so only this file's faults
    // count. A failed table keeps no rows, so load never inserts part of it.
    table.present = errors_.size() == errorsBefore;
    if (!table.present)
        table.rows.clear();
    return table.present;
}

void DictionaryLoader::insertRows(Connection &connection, const TableDef &def, const QStringList &columns,
                                  const QList<QVariantList> &rows)
{
    QStringList quoted, marks;
    for (const QString &column : columns) {
        quoted << QLatin1Char('"') + column + QLatin1Char('"');
        marks << QStringLiteral("?");
    }
    // Column names are quoted and every value is a positional placeholder. The statement passes
    // through the connection's translate and is prepared once, then run for each row.
    const QString statement =
        QStringLiteral("insert into %1 (%2) values (%3)")
            .arg(def.sqlName(), quoted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    QSqlQuery query(connection.database());
    if (!query.prepare(connection.translate(statement)))
        throw DatabaseError(query.lastError().text(), statement);
    for (const QVariantList &row : rows) {
        // Values are bound by position in column order. The first failed row throws, so load never
        // reaches its commit.
        for (int c = 0; c < row.size(); ++c)
            query.bindValue(c, row.at(c));
        if (!query.exec())
            throw DatabaseError(query.lastError().text(), statement);
    }
}

void DictionaryLoader::load(Connection &connection) const
{
    // A recorded fault in either file keeps both tables from loading.
    if (!errors_.isEmpty())
        throw DatabaseError(QStringLiteral("The dictionary files have bad lines; nothing was loaded."));
    Transaction transaction(connection);
    // A table whose file was not read is left in the database as it is.
    if (elements_.present) {
        connection.execute(QStringLiteral("delete from al3data\\elements"));
        insertRows(connection, *elements_.def, elements_.columns, elements_.rows);
    }
    if (codes_.present) {
        // The host translations are the agency's own work (line-of-business
        // settings); a new code list must not wipe them.
        QHash<QString, QString> kept;
        // The existing kav_code values are read before the delete below, keyed on list and code
        // value; rows whose kav_code is empty are not kept.
        QSqlQuery old(connection.database());
        const QString select =
            QStringLiteral("select al3referenceid, al3codevalue, kav_code from al3data\\ddt where kav_code <> ''");
        if (!old.exec(connection.translate(select)))
            throw DatabaseError(old.lastError().text(), select);
        while (old.next())
            kept.insert(old.value(0).toString() + QChar(0x1F) + old.value(1).toString(), old.value(2).toString());
        old.finish();

        QStringList columns = codes_.columns;
        qsizetype kavAt = columns.indexOf(QStringLiteral("kav_code"));
        // A file without a kav_code column gets one appended, and each row is padded with an empty
        // text to fill it.
        if (kavAt < 0) {
            columns << QStringLiteral("kav_code");
            kavAt = columns.size() - 1;
        }
        const qsizetype listAt = columns.indexOf(QStringLiteral("al3referenceid"));
        const qsizetype valueAt = columns.indexOf(QStringLiteral("al3codevalue"));
        QList<QVariantList> rows;
        rows.reserve(codes_.rows.size());
        for (QVariantList row : codes_.rows) {
            if (row.size() < columns.size())
                row << QStringLiteral("");
            // A value given in the file wins. An empty one takes the old value for the same list
            // and code, or an empty text. For example, an old row X/01 with kav_code ABC and a new
            // X/01 row without one is inserted with ABC.
            if (row.at(kavAt).toString().isEmpty())
                row[kavAt] = kept.value(row.at(listAt).toString() + QChar(0x1F) + row.at(valueAt).toString(),
                                        QStringLiteral(""));
            rows << row;
        }
        connection.execute(QStringLiteral("delete from al3data\\ddt"));
        insertRows(connection, *codes_.def, columns, rows);
    }
    transaction.commit();
}

} // namespace al3
