/*
 * Builds the HTML fragments the page views share. buildLink wraps escaped text in an anchor whose
 * target comes from buildLinkTarget, buildPageLinks chains such links with command G, and
 * buildTableRow shades rows by their index. buildImageSource turns picture paths into file URLs.
 * Cell texts given to buildTableRow are inserted as they are; only link texts and image sources
 * are escaped here.
 */
#include "html/HtmlBuilder.h"

#include "html/LinkCommands.h"

#include <QDir>
#include <QUrl>

namespace al3 {

QString htmlEscape(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    // Each character is checked on its own; the single quote uses the numeric reference because
    // "&apos;" is not an HTML 4 entity.
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        case u'&':
            escaped += QStringLiteral("&amp;");
            break;
        case u'<':
            escaped += QStringLiteral("&lt;");
            break;
        case u'>':
            escaped += QStringLiteral("&gt;");
            break;
        case u'"':
            escaped += QStringLiteral("&quot;");
            break;
        case u'\'':
            escaped += QStringLiteral("&#39;");
            break;
        default:
            escaped += ch;
        }
    }
    return escaped;
}

QString linkSeparator()
{
    return QStringLiteral("&nbsp;&nbsp;|&nbsp;&nbsp;");
}

QString buildTableRow(int rowIndex, const QStringList &cells)
{
    // Rows with an odd index stay plain, and even ones (row 0 included) are shaded.
    const QString open = rowIndex % 2 != 0 ? QStringLiteral("<td>") : QStringLiteral("<td bgcolor=\"#E8E8E8\">");
    QString row = QStringLiteral("<tr>");
    for (const QString &cell : cells)
        row += open + cell + QStringLiteral("</td>");
    row += QStringLiteral("</tr>");
    return row;
}

QString buildSummaryRow(int rowIndex, const QString &first, const QString &second, const QString &third, int number)
{
    const QString last = number == -1 ? QStringLiteral("<br>") : QString::number(number);
    return buildTableRow(rowIndex, {first, second, third, last});
}

QString buildLink(const QString &command, int a, int b, int c, const QString &text)
{
    return QStringLiteral("<a href=\"") + buildLinkTarget(command, a, b, c) + QStringLiteral("\">") + htmlEscape(text) +
           QStringLiteral("</a>");
}

QString buildPageLinks(int rowCount, int rowsPerPage)
{
    int pages = 1;
    if (rowsPerPage > 0)
        pages = qMax(1, (rowCount + rowsPerPage - 1) / rowsPerPage);

    QString links;
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            links += linkSeparator();
        // Link numbers are first row, rows per page and page, e.g. page 3 at 20 per page starts at
        // row 41.
        links += buildLink(QStringLiteral("G"), rowsPerPage * (page - 1) + 1, rowsPerPage, page,
                           QStringLiteral("Page_") + QString::number(page));
    }
    return links;
}

QString buildPageLinks(int rowCount, int rowsPerPage, int firstRow)
{
    const int pages = rowsPerPage > 0 ? qMax(1, (rowCount + rowsPerPage - 1) / rowsPerPage) : 1;
    if (pages <= 20)
        return buildPageLinks(rowCount, rowsPerPage);
    // Thousands of links would make every page long to lay out and to read:
    // the first and last pages, and those around the current one.
    const int current = rowsPerPage > 0 ? qBound(1, (firstRow - 1) / rowsPerPage + 1, pages) : 1;
    QString links;
    int previous = 0;
    for (int page = 1; page <= pages; ++page) {
        // With 50 pages and current page 25, pages 1-3, 22-28 and 48-50 are shown.
        const bool shown = page <= 3 || page > pages - 3 || qAbs(page - current) <= 3;
        if (!shown)
            continue;
        if (previous > 0)
            links += page == previous + 1 ? linkSeparator() : QStringLiteral("&nbsp;&nbsp;&hellip;&nbsp;&nbsp;");
        links += buildLink(QStringLiteral("G"), rowsPerPage * (page - 1) + 1, rowsPerPage, page,
                           QStringLiteral("Page_") + QString::number(page));
        previous = page;
    }
    return links;
}

QString buildImageSource(const QString &htmlPath, const QString &fileName)
{
    // An empty htmlPath uses the bare file name. The URL is fully encoded and then HTML-escaped
    // for the attribute.
    const QString path = htmlPath.isEmpty() ? fileName : QDir(htmlPath).filePath(fileName);
    return htmlEscape(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
}

QString buildStatusImage(const QString &htmlPath, bool active)
{
    const QString picture = active ? QStringLiteral("active.gif") : QStringLiteral("terminiated.gif");
    return QStringLiteral("<img src=\"") + buildImageSource(htmlPath, picture) +
           QStringLiteral("\" valign=\"bottom\" align=\"left\" width=\"16\" height=\"16\">");
}

} // namespace al3
