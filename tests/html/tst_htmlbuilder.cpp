/*
 * QtTest cases for the HTML helpers and the template producer: escaping, shaded table rows,
 * summary rows, command links of the form cmd~a~b~c, page link lists, status images, and
 * TemplateProducer. TemplateProducer replaces `<#name ...>` tags with text from a handler callback
 * or from a current row. Two helpers keep the tests short. `hrefs` extracts anchor targets so link
 * tests compare targets rather than whole markup, and `answers` turns a fixed map into a handler.
 * The producer tests cover tag parsing, case rules, escaping, the precedence between row and
 * handler, and template file loading.
 */
#include "html/HtmlBuilder.h"
#include "html/LinkCommands.h"
#include "html/TemplateProducer.h"

#include <QRegularExpression>
#include <QSqlField>
#include <QTemporaryDir>
#include <QtTest>

using namespace al3;

namespace {

// The opening cell tag that buildTableRow uses for rows with an even index.
const QString Grey = QStringLiteral("<td bgcolor=\"#E8E8E8\">");

// Targets of the anchors of an HTML fragment, in order.
QStringList hrefs(const QString &html)
{
    QStringList hrefs;
    // The capture stops at the first quote, so a raw quote inside a generated target would break
    // the match; buildsLinks relies on this.
    auto it = QRegularExpression(QStringLiteral("<a href=\"([^\"]*)\">")).globalMatch(html);
    while (it.hasNext())
        hrefs << it.next().captured(1);
    return hrefs;
}

// The lambda keeps its own copy of the map. Tags not in it yield std::nullopt, which the producer
// renders as nothing.
TemplateProducer::TagHandler answers(const QMap<QString, QString> &answers)
{
    return [answers](const QString &tag, const TemplateProducer::TagParams &) -> std::optional<QString> {
        if (answers.contains(tag))
            return answers.value(tag);
        return std::nullopt;
    };
}

} // namespace

class TestHtmlBuilder : public QObject {
    Q_OBJECT

private slots:
    void escapesMarkup();
    void shadesEvenRows();
    void summaryRows_data();
    void summaryRows();
    void buildsLinks();
    void pageLinks_data();
    void pageLinks();
    void longListPageLinks();
    void imageSourcesNameTheFile();

    void producerAsksTheHandlerByExactName();
    void producerPassesParameters();
    void producerLeavesBrokenTagsAlone();
    void producerDoesNotExpandAnswersOrData();
    void rowColumnsAnswerTags();
    void sqlRecordDisplayTexts();
    void missingTemplateFails();
};

void TestHtmlBuilder::escapesMarkup()
{
    // Five characters are escaped, the apostrophe as "&#39;". Existing entities are escaped again
    // ("&amp;" becomes "&amp;amp;"), so escaping twice is visible.
    QCOMPARE(htmlEscape(QStringLiteral("O'Brien & Sons <Ltd> \"Co\"")),
             QStringLiteral("O&#39;Brien &amp; Sons &lt;Ltd&gt; &quot;Co&quot;"));
    QCOMPARE(htmlEscape(QStringLiteral("&amp;")), QStringLiteral("&amp;amp;"));
    QCOMPARE(htmlEscape(QString()), QString());
}

void TestHtmlBuilder::shadesEvenRows()
{
    const QStringList cells{QStringLiteral("a"), QStringLiteral("<b>b</b>")};
    // Even indices (0, 24) are grey and odd ones plain. Cell text is inserted as is, so the markup
    // in "<b>b</b>" survives, and no cells give a bare "<tr></tr>".
    QCOMPARE(buildTableRow(0, cells), "<tr>" + Grey + "a</td>" + Grey + "<b>b</b></td></tr>");
    QCOMPARE(buildTableRow(1, cells), QStringLiteral("<tr><td>a</td><td><b>b</b></td></tr>"));
    QCOMPARE(buildTableRow(24, {QStringLiteral("x")}), "<tr>" + Grey + "x</td></tr>");
    QCOMPARE(buildTableRow(25, {QStringLiteral("x")}), QStringLiteral("<tr><td>x</td></tr>"));
    QCOMPARE(buildTableRow(3, {}), QStringLiteral("<tr></tr>"));
}

void TestHtmlBuilder::summaryRows_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("expected");

    // Three text cells and a number cell. A number of -1 becomes "<br>" to draw a blank separator
    // row, while every other negative value is printed as a number.
    QTest::newRow("first file, grey") << 0 << QStringList{"a.dat", "09:15:02 AM", "09:15:04 AM"} << 12
                                      << "<tr>" + Grey + "a.dat</td>" + Grey + "09:15:02 AM</td>" + Grey +
                                             "09:15:04 AM</td>" + Grey + "12</td></tr>";
    QTest::newRow("unassigned count, white") << 1 << QStringList{"", "", "<b>Unassigned:</b>"} << 0
                                             << "<tr><td></td><td></td><td><b>Unassigned:</b></td><td>0</td></tr>";
    QTest::newRow("blank separator") << 1 << QStringList{"", "", ""} << -1
                                     << "<tr><td></td><td></td><td></td><td><br></td></tr>";
    QTest::newRow("other negatives are numbers")
        << 1 << QStringList{"", "", ""} << -2 << "<tr><td></td><td></td><td></td><td>-2</td></tr>";
}

void TestHtmlBuilder::summaryRows()
{
    QFETCH(int, index);
    QFETCH(QStringList, texts);
    QFETCH(int, number);
    QFETCH(QString, expected);
    QCOMPARE(buildSummaryRow(index, texts.at(0), texts.at(1), texts.at(2), number), expected);
}

void TestHtmlBuilder::buildsLinks()
{
    // The target joins the command and the three numbers with '~', negative numbers included. The
    // link text is HTML-escaped.
    QCOMPARE(buildLink(QStringLiteral("C"), 4, 1234, -1, QStringLiteral("NEW")),
             QStringLiteral("<a href=\"C~4~1234~-1\">NEW</a>"));
    // Policy numbers and client names are data: they show, they do not act.
    QCOMPARE(buildLink(QStringLiteral("C"), 0, 5, 17, QStringLiteral("O'Neil & <Sons>")),
             QStringLiteral("<a href=\"C~0~5~17\">O&#39;Neil &amp; &lt;Sons&gt;</a>"));
    QCOMPARE(buildLink(QStringLiteral("A"), 1, 2, 0, QStringLiteral("AB\"><script>")),
             QStringLiteral("<a href=\"A~1~2~0\">AB&quot;&gt;&lt;script&gt;</a>"));
    // An odd command cannot close the attribute.
    const QString odd = buildLink(QStringLiteral("X\" onclick=\"y"), 1, 2, 3, QStringLiteral("t"));
    QCOMPARE(hrefs(odd).size(), 1);
    QVERIFY(!odd.contains(QStringLiteral("onclick=\"")));
    QCOMPARE(parseLink(hrefs(odd).at(0))->command, QStringLiteral("X\" onclick=\"y"));
}

void TestHtmlBuilder::pageLinks_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("perPage");
    QTest::addColumn<QStringList>("targets");

    // One link per page, at least one even for zero rows. The target is G~first row~page
    // size~page, where first row = (page - 1) * size + 1. For example, 101 rows at 50 per page
    // give pages starting at rows 1, 51 and 101.
    QTest::newRow("no rows") << 0 << 10 << QStringList{"G~1~10~1"};
    QTest::newRow("exactly one page") << 10 << 10 << QStringList{"G~1~10~1"};
    QTest::newRow("20 at 10") << 20 << 10 << QStringList{"G~1~10~1", "G~11~10~2"};
    QTest::newRow("25 at 10") << 25 << 10 << QStringList{"G~1~10~1", "G~11~10~2", "G~21~10~3"};
    QTest::newRow("26 at 25") << 26 << 25 << QStringList{"G~1~25~1", "G~26~25~2"};
    QTest::newRow("101 at 50") << 101 << 50 << QStringList{"G~1~50~1", "G~51~50~2", "G~101~50~3"};
    QTest::newRow("no page size") << 5 << 0 << QStringList{"G~1~0~1"};
}

void TestHtmlBuilder::pageLinks()
{
    QFETCH(int, rows);
    QFETCH(int, perPage);
    QFETCH(QStringList, targets);

    const QString links = buildPageLinks(rows, perPage);
    QCOMPARE(hrefs(links), targets);
    // Links are separated by linkSeparator(), so a list of n links holds n - 1 separators; each
    // caption is "Page_N".
    QCOMPARE(links.count(linkSeparator()), targets.size() - 1);
    for (int page = 1; page <= targets.size(); ++page)
        QVERIFY(links.contains(QStringLiteral(">Page_%1</a>").arg(page)));
}

// Long lists: the first and last pages and those around the current one.
void TestHtmlBuilder::longListPageLinks()
{
    // The third argument is the first row of the current page. With 20 pages every page is listed
    // whatever the current one.
    QCOMPARE(buildPageLinks(200, 10, 101), buildPageLinks(200, 10)); // 20 pages: every one
    // With 50 pages and page 21 current, the list shows pages 1-3, 18-24 and 48-50. That is three
    // pages at each end and three on each side of the current page, with one ellipsis for each
    // gap.
    const QString links = buildPageLinks(500, 10, 201);              // 50 pages, page 21 shown
    QCOMPARE(hrefs(links), (QStringList{"G~1~10~1", "G~11~10~2", "G~21~10~3", "G~171~10~18", "G~181~10~19",
                                        "G~191~10~20", "G~201~10~21", "G~211~10~22", "G~221~10~23", "G~231~10~24",
                                        "G~471~10~48", "G~481~10~49", "G~491~10~50"}));
    QCOMPARE(links.count(QStringLiteral("&hellip;")), 2);
    // With page 1 current, pages 1-4 merge into one leading group, followed by 48-50: seven links.
    QCOMPARE(hrefs(buildPageLinks(500, 10, 1)).size(), 7); // pages 1-4 and 48-50
}

void TestHtmlBuilder::imageSourcesNameTheFile()
{
    QTemporaryDir dir;
    // The folder name contains '&', quotes and '%' to check that the src attribute is a file URL
    // escaped for HTML. It must hold no raw quote, and after undoing "&amp;" it must map back to
    // the exact path.
    const QString folder = dir.filePath(QStringLiteral("Html & \"Pics\" 50%"));
    QVERIFY(QDir().mkpath(folder));

    const QString img = buildStatusImage(folder, true);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^<img src=\"([^\"]*)\"( [^<>]*)>$")).match(img);
    QVERIFY2(m.hasMatch(), qPrintable(img));
    QCOMPARE(m.captured(2), QStringLiteral(" valign=\"bottom\" align=\"left\" width=\"16\" height=\"16\""));
    QString src = m.captured(1);
    src.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    QCOMPARE(QUrl(src).toLocalFile(), folder + QStringLiteral("/active.gif"));

    QVERIFY(buildStatusImage(folder, false).contains(QStringLiteral("/terminiated.gif\"")));
}

void TestHtmlBuilder::producerAsksTheHandlerByExactName()
{
    const TemplateProducer producer(answers({{"Name", "N"}, {"pagelink", "<a href=\"G~1~10~1\">Page_1</a>"}}));
    // The handler receives the tag name exactly as written, so only "Name" matches, and unanswered
    // tags vanish. A tag inside an attribute value is replaced too, and a producer without a
    // handler empties every tag.
    QCOMPARE(producer.produceText(QStringLiteral("[<#Name>|<#name>|<#NAME>|<#other>]")), QStringLiteral("[N|||]"));
    QCOMPARE(producer.produceText(QStringLiteral("<p><#pagelink></p><#pagelink>")),
             QStringLiteral("<p><a href=\"G~1~10~1\">Page_1</a></p><a href=\"G~1~10~1\">Page_1</a>"));
    QCOMPARE(producer.produceText(QStringLiteral("<img src=\"<#Name>\">")), QStringLiteral("<img src=\"N\">"));
    QCOMPARE(TemplateProducer().produceText(QStringLiteral("a<#x>b")), QStringLiteral("ab"));
}

void TestHtmlBuilder::producerPassesParameters()
{
    QString seenName;
    TemplateProducer::TagParams seenParams;
    const TemplateProducer producer([&](const QString &tag, const TemplateProducer::TagParams &params) {
        seenName = tag;
        seenParams = params;
        return std::optional<QString>(QStringLiteral("R"));
    });
    // The first word is the tag name. Values may be bare, double-quoted or single-quoted, and
    // quoted values may contain blanks and '>'. A parameter without '=' gets an empty value, and a
    // newline separates parameters like a blank.
    QCOMPARE(producer.produceText(QStringLiteral("x<#row width=5 title=\"a b>c\" flag\ncaption='one two'>y")),
             QStringLiteral("xRy"));
    QCOMPARE(seenName, QStringLiteral("row"));
    const TemplateProducer::TagParams expected{
        {"width", "5"}, {"title", "a b>c"}, {"flag", ""}, {"caption", "one two"}};
    QCOMPARE(seenParams, expected);
}

void TestHtmlBuilder::producerLeavesBrokenTagsAlone()
{
    const TemplateProducer producer(answers({{"a", "A"}}));
    // A tag without its closing '>', or with a quote that is never closed, stays in the output
    // unchanged. "< #" with a blank is not a tag.
    QCOMPARE(producer.produceText(QStringLiteral("<#a> and <#a")), QStringLiteral("A and <#a"));
    QCOMPARE(producer.produceText(QStringLiteral("<#a x=\"never closed>")), QStringLiteral("<#a x=\"never closed>"));
    QCOMPARE(producer.produceText(QStringLiteral("no tags < # here")), QStringLiteral("no tags < # here"));
    QCOMPARE(producer.produceText(QString()), QString());
}

void TestHtmlBuilder::producerDoesNotExpandAnswersOrData()
{
    TemplateProducer producer(answers({{"a", "<#b>"}, {"b", "B"}}));
    // A single pass: an answer containing a tag is not scanned again. Row values are HTML-escaped,
    // while handler answers are inserted as markup.
    QCOMPARE(producer.produceText(QStringLiteral("<#a><#b>")), QStringLiteral("<#b>B"));

    producer.setRow(QMap<QString, QString>{{"keyfield", "<#b>"}});
    QCOMPARE(producer.produceText(QStringLiteral("<#keyfield>")), QStringLiteral("&lt;#b&gt;"));
}

void TestHtmlBuilder::rowColumnsAnswerTags()
{
    TemplateProducer producer([](const QString &tag, const TemplateProducer::TagParams &) -> std::optional<QString> {
        if (tag == u"imagefile")
            return QStringLiteral("logo.jpg");
        if (tag == u"city")
            return QStringLiteral("Overridden");
        return std::nullopt;
    });
    producer.setRow(
        QMap<QString, QString>{{"KEYFIELD", "O'Brien & <Sons>"}, {"City", "Springfield"}, {"zip", "12345"}});

    // Row columns match tag names regardless of case. A tag with parameters ("zip x=1") gets
    // nothing from the row, and a handler answer ("city") wins over a row column of the same name.
    QCOMPARE(producer.produceText(QStringLiteral("<#keyfield>|<#KeyField>|<#zip x=1>|<#city>|<#imagefile>|<#nope>")),
             QStringLiteral("O&#39;Brien &amp; &lt;Sons&gt;|O&#39;Brien &amp; &lt;Sons&gt;||Overridden|logo.jpg|"));

    producer.clearRow();
    // clearRow() removes the row values, and the handler keeps answering.
    QCOMPARE(producer.produceText(QStringLiteral("<#keyfield>|<#imagefile>")), QStringLiteral("|logo.jpg"));
}

void TestHtmlBuilder::sqlRecordDisplayTexts()
{
    QSqlRecord record;
    const auto add = [&record](const QString &name, QMetaType::Type type, const QVariant &value) {
        QSqlField field(name, QMetaType(type));
        field.setValue(value);
        record.append(field);
    };
    add(QStringLiteral("id"), QMetaType::Int, 42);
    add(QStringLiteral("keyfield"), QMetaType::QString, QStringLiteral("Smith, John"));
    add(QStringLiteral("clientsince"), QMetaType::QDate, QDate(2023, 2, 5));
    add(QStringLiteral("active"), QMetaType::Bool, true);
    add(QStringLiteral("premium"), QMetaType::Double, 1234.5);
    add(QStringLiteral("email"), QMetaType::QString, QVariant());
    add(QStringLiteral("changed"), QMetaType::QDateTime, QDateTime(QDate(2024, 12, 31), QTime(15, 4, 5)));

    TemplateProducer producer;
    producer.setRow(record);
    // Field types decide the display text: dates as MM/dd/yyyy, true as "Yes", doubles without
    // trailing zeros, null as empty, and date-times on a 12-hour clock with AM/PM. "ID" finds "id"
    // because row names ignore case.
    QCOMPARE(producer.produceText(
                 QStringLiteral("<#ID>;<#keyfield>;<#clientsince>;<#active>;<#premium>;<#email>;<#changed>")),
             QStringLiteral("42;Smith, John;02/05/2023;Yes;1234.5;;12/31/2024 03:04:05 PM"));
}

void TestHtmlBuilder::missingTemplateFails()
{
    QTemporaryDir dir;
    TemplateProducer producer;
    producer.setTemplateFile(dir.filePath(QStringLiteral("missing.html")));
    try {
        // A missing template throws std::runtime_error whose message names the file.
        producer.produce();
        QFAIL("a missing template must fail");
    } catch (const std::runtime_error &error) {
        QVERIFY(QString::fromStdString(error.what()).contains(QStringLiteral("missing.html")));
    }

    QFile file(dir.filePath(QStringLiteral("page.html")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The template file is read as UTF-8, so the two-byte é comes through unchanged around the
    // replaced tag.
    file.write("<p>\xc3\xa9 <#t></p>");
    file.close();
    producer.setTemplateFile(file.fileName());
    producer.setHandler(answers({{"t", "T"}}));
    QCOMPARE(producer.produce(), QString::fromUtf8("<p>\xc3\xa9 T</p>"));
}

// Same QCoreApplication main and moc include as the other test, for the same reason.
QTEST_GUILESS_MAIN(TestHtmlBuilder)
#include "tst_htmlbuilder.moc"
