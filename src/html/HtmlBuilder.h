#pragma once

#include <QString>
#include <QStringList>

// Small HTML pieces shared by the page views: shaded table rows, command
// links, page links and pictures of the HTML folder. Cell texts are HTML;
// text that comes from carriers, clients or policies goes through htmlEscape
// before it becomes part of a cell.
namespace al3 {

// & < > " and ' as character references, so the text shows as written.
QString htmlEscape(const QString &text);

// "&nbsp;&nbsp;|&nbsp;&nbsp;", the separator between links in one cell.
// Qt's HTML parser shows "&nbsp" without its semicolon as text, so every
// non-breaking space in our pages is written "&nbsp;".
QString linkSeparator();

// <tr>, each cell as <td>cell</td>, </tr>. Cells of rows with an even index
// (the row's position in the whole list) carry bgcolor="#E8E8E8".
QString buildTableRow(int rowIndex, const QStringList &cells);

// A table row of the three cells and the number in decimal, or "<br>" in
// place of the number when it is -1 (three empty cells and -1 give a blank
// separator row).
QString buildSummaryRow(int rowIndex, const QString &first, const QString &second, const QString &third, int number);

// <a href="command~a~b~c">text</a>; the text is escaped, the target built by
// buildLinkTarget so that parseLink gives back command, a, b and c.
QString buildLink(const QString &command, int a, int b, int c, const QString &text);

// Links "Page_1", "Page_2", ... (command G: first row, rows per page, page
// number), separated by linkSeparator(); at least the link to page 1.
QString buildPageLinks(int rowCount, int rowsPerPage);
// The same for a list of any length: up to 20 pages every link; beyond, the
// first and last three pages and three on either side of the page that starts
// at firstRow, with an ellipsis over each gap.
QString buildPageLinks(int rowCount, int rowsPerPage, int firstRow);

// The value for an <img src="..."> naming a picture of the HTML folder by its
// full path (a file URL, already escaped for the attribute).
QString buildImageSource(const QString &htmlPath, const QString &fileName);

// The 16 x 16 status picture of a KAV policy: active.gif or terminiated.gif.
QString buildStatusImage(const QString &htmlPath, bool active);

} // namespace al3
