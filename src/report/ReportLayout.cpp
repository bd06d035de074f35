/*
 * Builds ReportLayout values from the built-in definition or from a line-based text file, and does
 * the page arithmetic that the exporter and the painter rely on. Parser walks the file one line at
 * a time and checks each keyword's value count and ranges. On any problem it throws
 * ReportLayoutError naming the file and line. After parsing, resolveIndexes gives each field its
 * position in rowColumns(), which is the order rows hold their values. rowsOnPage, pageCount and
 * firstRowOfPage all treat the first page as shorter by the title band's height.
 */
#include "report/ReportLayout.h"

#include "report/ReportLayoutError.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <limits>

namespace al3 {

namespace {

// Shorthand for the built-in layout's columns; the fields' indexes stay -1 until resolveIndexes
// runs.
ReportColumn column(const char *heading, double width, std::initializer_list<ReportField> fields)
{
    return {QLatin1String(heading), width, QList<ReportField>(fields)};
}

// A field drawn as text, not as a check box.
ReportField text(const char *name)
{
    return {QLatin1String(name), false};
}

// Splits a line into words; a word in double quotes may hold spaces, and ""
// inside it stands for one quote.
bool splitWords(const QString &line, QStringList *words)
{
    // Appends to *words and does not clear it. A line such as title 12 yellow 14 "AL3 ""New""
    // List" gives five words, the last being AL3 "New" List. It returns false only when a quote is
    // opened and never closed.
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        while (i < n && line[i].isSpace())
            ++i;
        if (i >= n)
            break;
        QString word;
        if (line[i] == QLatin1Char('"')) {
            ++i;
            bool closed = false;
            while (i < n) {
                if (line[i] == QLatin1Char('"')) {
                    if (i + 1 < n && line[i + 1] == QLatin1Char('"')) {
                        word += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                word += line[i++];
            }
            if (!closed)
                return false;
        } else {
            // An unquoted word runs to the next space, so a quote in its middle is kept as an
            // ordinary character.
            while (i < n && !line[i].isSpace())
                word += line[i++];
        }
        *words << word;
    }
    return true;
}

// line_ counts up from zero and is never reset, so each parse needs a fresh Parser for the line
// numbers in errors to be right.
class Parser {
public:
    Parser(const QString &fileName) : fileName_(fileName) {}

    [[noreturn]] void fail(const QString &what) const
    {
        throw ReportLayoutError(QStringLiteral("The report layout %1 cannot be used: line %2: %3")
                                    .arg(QDir::toNativeSeparators(fileName_))
                                    .arg(line_)
                                    .arg(what));
    }

    // Accepts a decimal number from minimum to 1000 inclusive; NaN and infinity are refused. With
    // minimum 1, as for font sizes, "0.5" fails.
    double length(const QString &word, double minimum = 0) const
    {
        bool ok = false;
        const double v = word.toDouble(&ok);
        if (!ok || !std::isfinite(v) || v < minimum || v > 1000)
            fail(QStringLiteral("\"%1\" is not a length in millimetres").arg(word));
        return v;
    }

    // The count includes the keyword itself, so 3 means two values; the message therefore reports
    // count - 1.
    void expectCount(const QStringList &words, int count) const
    {
        if (words.size() != count)
            fail(QStringLiteral("\"%1\" takes %2 value(s)").arg(words.first()).arg(count - 1));
    }

    ReportLayout parse(const QString &text)
    {
        ReportLayout layout;
        layout.columns.clear();
        bool sawHeader = false;
        // Splits on '\n' only; the '\r' of a CRLF file is removed by trimmed().
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (const QString &raw : lines) {
            ++line_;
            const QString trimmed = raw.trimmed();
            // Blank lines and lines starting with '#' are skipped, but they still advance line_ so
            // error line numbers match the file.
            if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
                continue;
            QStringList w;
            if (!splitWords(trimmed, &w))
                fail(QStringLiteral("a quoted text is not closed"));
            // Keywords are case-insensitive. w cannot be empty here because the trimmed line is
            // not empty.
            const QString key = w.first().toLower();
            if (!sawHeader) {
                // The version is compared as text, so only "1" passes, and "1.0" fails.
                if (key != QLatin1String("report") || w.size() != 2 || w[1] != QLatin1String("1"))
                    fail(QStringLiteral("the file must start with \"report 1\""));
                sawHeader = true;
            } else if (key == QLatin1String("page")) {
                expectCount(w, 3);
                const QString size = w[1].toLower();
                if (size == QLatin1String("letter"))
                    layout.pageSize = QPageSize::Letter;
                else if (size == QLatin1String("legal"))
                    layout.pageSize = QPageSize::Legal;
                else if (size == QLatin1String("a4"))
                    layout.pageSize = QPageSize::A4;
                else
                    fail(QStringLiteral("paper \"%1\" is not Letter, Legal or A4").arg(w[1]));
                const QString orientation = w[2].toLower();
                if (orientation == QLatin1String("landscape"))
                    layout.orientation = QPageLayout::Landscape;
                else if (orientation == QLatin1String("portrait"))
                    layout.orientation = QPageLayout::Portrait;
                else
                    fail(QStringLiteral("\"%1\" is not portrait or landscape").arg(w[2]));
            } else if (key == QLatin1String("margins")) {
                expectCount(w, 5);
                layout.margins = QMarginsF(length(w[1]), length(w[2]), length(w[3]), length(w[4]));
            } else if (key == QLatin1String("font")) {
                expectCount(w, 3);
                layout.fontFamily = w[1];
                layout.fontPoints = length(w[2], 1);
            } else if (key == QLatin1String("title")) {
                expectCount(w, 5);
                layout.titleHeight = length(w[1]);
                // Accepts colour names such as "yellow" as well as hex forms.
                layout.titleColor = QColor::fromString(w[2]);
                if (!layout.titleColor.isValid())
                    fail(QStringLiteral("\"%1\" is not a colour").arg(w[2]));
                layout.titlePoints = length(w[3], 1);
                layout.title = w[4];
            } else if (key == QLatin1String("header")) {
                expectCount(w, 2);
                layout.headerHeight = length(w[1]);
            } else if (key == QLatin1String("detail")) {
                expectCount(w, 2);
                // At least 1 mm, because rowsOnPage divides by this height.
                layout.detailHeight = length(w[1], 1);
            } else if (key == QLatin1String("footer")) {
                expectCount(w, 2);
                layout.footerHeight = length(w[1]);
            } else if (key == QLatin1String("column")) {
                if (w.size() < 4)
                    fail(QStringLiteral("\"column\" takes a heading, a width and at least one value"));
                ReportColumn c{w[1], length(w[2], 1), {}};
                for (qsizetype i = 3; i < w.size(); ++i) {
                    ReportField f;
                    // Column names are lowercased. A ":check" suffix is cut off and marks the
                    // field as a check box, so "Assigned:check" becomes column "assigned" with
                    // check set.
                    f.column = w[i].toLower();
                    if (f.column.endsWith(QLatin1String(":check"))) {
                        f.column.chop(6);
                        f.check = true;
                    }
                    if (!isReportRowColumn(f.column))
                        fail(QStringLiteral("\"%1\" is not a column of the report rows").arg(w[i]));
                    c.fields << f;
                }
                layout.columns << c;
            } else {
                fail(QStringLiteral("unknown keyword \"%1\"").arg(w.first()));
            }
        }
        if (!sawHeader)
            fail(QStringLiteral("the file is empty"));
        if (layout.columns.isEmpty())
            fail(QStringLiteral("the layout has no columns"));
        // Uses the oriented paper size. The side margins must leave some width, and the margins
        // plus all four bands must fit the height so at least one detail line fits. On Letter
        // landscape (279.4 × 215.9 mm) the defaults need 12.7 + 12 + 7 + 7 + 5 = 43.7 mm.
        const QSizeF paper = layout.paperSize();
        if (layout.margins.left() + layout.margins.right() >= paper.width() ||
            layout.margins.top() + layout.margins.bottom() + layout.titleHeight + layout.headerHeight +
                    layout.footerHeight + layout.detailHeight >
                paper.height())
            fail(QStringLiteral("the margins and bands leave no room for a detail line"));
        return layout;
    }

private:
    QString fileName_;
    int line_ = 0;
};

// A column used by two fields gives both the same index. This must run after the columns are
// final, because rowColumns is derived from them.
void resolveIndexes(ReportLayout &layout)
{
    const QStringList columns = layout.rowColumns();
    for (ReportColumn &c : layout.columns)
        for (ReportField &f : c.fields)
            f.index = int(columns.indexOf(f.column));
}

} // namespace

// Distinct names in order of first use; the built-in layout yields "assigned", "keyfield",
// "import_date" and so on.
QStringList ReportLayout::rowColumns() const
{
    QStringList out;
    for (const ReportColumn &c : columns)
        for (const ReportField &f : c.fields)
            if (!out.contains(f.column))
                out << f.column;
    return out;
}

QSizeF ReportLayout::paperSize() const
{
    // QPageSize gives portrait dimensions, so landscape swaps width and height.
    const QSizeF size = QPageSize(pageSize).size(QPageSize::Millimeter);
    return orientation == QPageLayout::Landscape ? size.transposed() : size;
}

QPageLayout ReportLayout::pageLayout() const
{
    // The report draws its own margins: the device's page is the whole paper.
    return QPageLayout(QPageSize(pageSize), orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

int ReportLayout::rowsOnPage(int page) const
{
    // With the defaults on Letter landscape, 215.9 − 12.7 − 7 − 7 = 189.2 mm is available, leaving
    // 177.2 mm on page 0. At 5 mm per line that gives floor(35.44) = 35 rows, and floor(37.84) =
    // 37 on later pages.
    const double room = paperSize().height() - margins.top() - margins.bottom() - headerHeight - footerHeight -
                        (page == 0 ? titleHeight : 0);
    // The 1e-9 keeps a quotient that lands just under a whole number from losing a row, and at
    // least one row is returned even when the bands overfill the page.
    return std::max(1, int(std::floor(room / detailHeight + 1e-9)));
}

int ReportLayout::pageCount(qint64 rows) const
{
    const int first = rowsOnPage(0);
    if (rows <= first)
        return 1;
    const int other = rowsOnPage(1);
    // A ceiling division over the pages after the first. With 100 rows and 35/37 per page this is
    // 1 + (65 + 36) / 37 = 3 pages, holding 35 + 37 + 28 rows. Zero rows still gives 1 page.
    const qint64 pages = 1 + (rows - first + other - 1) / other;
    return int(std::min<qint64>(pages, std::numeric_limits<int>::max()));
}

qint64 ReportLayout::firstRowOfPage(int page) const
{
    // With 35 rows on the first page and 37 on later ones, page 2 starts at row 72.
    return page <= 0 ? 0 : rowsOnPage(0) + qint64(page - 1) * rowsOnPage(1);
}

ReportLayout builtInReportLayout()
{
    ReportLayout layout;
    // The widths add up to 266.7 mm, exactly Letter landscape's width less the default 6.35 mm
    // side margins. The first column shows the assigned flag as a check box, followed by the
    // keyfield text.
    layout.columns = {
        column("Assigned", 46, {{QStringLiteral("assigned"), true}, text("keyfield")}),
        column("Imported", 20, {text("import_date")}),
        column("Transaction", 22, {text("transaction_type")}),
        column("Policy Number", 32, {text("policy_number")}),
        column("Client", 50, {text("keyfield_search")}),
        column("Carrier", 45, {text("carrier_name")}),
        column("Line", 12, {text("line")}),
        column("Date", 20, {text("transaction_date")}),
        column("Effective", 19.7, {text("transaction_effective_date")}),
    };
    resolveIndexes(layout);
    return layout;
}

ReportLayout parseReportLayout(const QString &text, const QString &fileName)
{
    ReportLayout layout = Parser(fileName).parse(text);
    resolveIndexes(layout);
    return layout;
}

ReportLayout readReportLayout(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportLayoutError(QStringLiteral("The report layout %1 cannot be read: %2")
                                    .arg(QDir::toNativeSeparators(path), file.errorString()));
    // Files over 1 MiB are refused before being read; the content is decoded as UTF-8.
    if (file.size() > 1024 * 1024)
        throw ReportLayoutError(
            QStringLiteral("The report layout %1 is too large to be a layout.").arg(QDir::toNativeSeparators(path)));
    return parseReportLayout(QString::fromUtf8(file.readAll()), path);
}

bool isReportRowColumn(const QString &column)
{
    if (column == QLatin1String("keyfield") || column == QLatin1String("carrier_name"))
        return true;
    const TableDef *t = findTable(QStringLiteral("al3transactions"));
    // Besides being found, the column's stored name must equal the text exactly.
    return t && t->column(column) && t->column(column)->name == column;
}

} // namespace al3
