#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace al3 {

class Connection;
struct TableDef;

// Reads the AL3 data dictionary (al3data\elements) and the AL3 code lists
// (al3data\ddt) from delimited text files and loads them into the database.
//
// A dictionary folder holds elements.txt, ddt.txt or both: UTF-8 text, one row
// a line. The first line names the columns (the tables' column names, any
// letter case, any order); its separator, a tab when the line has one and "|"
// otherwise, separates the fields of every line. Fields are trimmed, blank lines
// skipped. resources/dictionary/README.md describes the format in full.
class DictionaryLoader {
public:
    static const QString ElementsFile; // "elements.txt"
    static const QString CodesFile;    // "ddt.txt"

    // Reads whichever of the two files the folder holds. False when it holds
    // neither or when any line is bad; errors() then says which.
    bool readFolder(const QString &folder);
    // Reads the text of one file for "elements" or "ddt"; fileName names it in
    // the messages. False when a line is bad.
    bool readText(const QString &table, const QString &fileName, const QString &text);

    // "elements.txt, line 12: ..." for every bad line read so far.
    const QStringList &errors() const { return errors_; }
    bool hasElements() const { return elements_.present; }
    bool hasCodes() const { return codes_.present; }
    int elementCount() const { return static_cast<int>(elements_.rows.size()); }
    int codeCount() const { return static_cast<int>(codes_.rows.size()); }

    // Replaces all rows of each table read by the rows read, in one database
    // transaction, so a failure leaves both tables as they were. A code row
    // whose kav_code is blank keeps the host translation already stored for the
    // same list and value. Throws DatabaseError, also when errors() is not empty.
    void load(Connection &connection) const;

private:
    struct ParsedTable {
        const TableDef *def = nullptr;
        bool present = false;
        QStringList columns; // schema names, in the order of the file's header
        QList<QVariantList> rows;
    };

    bool parse(ParsedTable &table, const QString &fileName, const QString &text);
    static void insertRows(Connection &connection, const TableDef &def, const QStringList &columns,
                           const QList<QVariantList> &rows);

    ParsedTable elements_;
    ParsedTable codes_;
    QStringList errors_;
};

} // namespace al3
