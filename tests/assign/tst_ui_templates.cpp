/*
 * Renders the HTML templates from the source tree through TemplateProducer and shows them in a
 * QTextBrowser. This checks their text, pictures and links. Each data row pairs a template with
 * the tag answers a view's handler would give (already HTML) and a data-set row of plain text. The
 * test records every tag the producer asks for, requires the view's tags and allows no unanswered
 * ones. It then inspects the rendered plain text and image resources, and saves a screenshot. The
 * second test builds links from LinkTarget values, clicks each in the viewer and parses the
 * clicked URL back into the same target.
 */
#include "html/HtmlBuilder.h"
#include "html/LinkCommands.h"
#include "html/TemplateProducer.h"

#include <QImage>
#include <QPixmap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QtTest>

using namespace al3;

using TagValues = QMap<QString, QString>;
// Registers the map type so it can serve as a QTest data column.
Q_DECLARE_METATYPE(TagValues)

namespace {

QString htmlFolder()
{
    // The folder is taken from the source tree through the AL3_SOURCE_DIR string, so the templates
    // as checked in are tested.
    return QStringLiteral(AL3_SOURCE_DIR "/resources/html");
}

QString image(const QString &fileName)
{
    return buildImageSource(htmlFolder(), fileName);
}

// Two rows of the Assign list: one with a client chosen and its policies
// listed, one already assigned.
QString assignRows()
{
    const QString folder = htmlFolder();
    // The policy text mixes an apostrophe with escaped "&" and "<>", so the rendered page must
    // show them as literal characters.
    const QString policyCell = buildLink(QStringLiteral("A"), 0, 501, 0, QStringLiteral("HO-1234'5")) +
                               QStringLiteral("<br>&nbsp;- ") + htmlEscape(QStringLiteral("Safe & Sound <Mutual>")) +
                               QStringLiteral("<br>&nbsp;- HOME<br>&nbsp;- New Business");
    // Two client links joined by linkSeparator: a NEW link with -1 and one for client 88.
    const QString clientCell = buildLink(QStringLiteral("C"), 0, 501, -1, QStringLiteral("NEW")) + linkSeparator() +
                               buildLink(QStringLiteral("C"), 0, 501, 88, QStringLiteral("O'Brien, Pat"));
    // The two status images, one true and one false, are the two pictures the "unassigned" row
    // expects.
    const QString policies = QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"5\" border=\"0\">") +
                             QStringLiteral("<tr><td width=\"125\">") + buildStatusImage(folder, true) +
                             buildLink(QStringLiteral("P"), 0, 501, 9001, QStringLiteral("KAV-77")) +
                             QStringLiteral("</td><td width=\"100\">Safe</td><td width=\"100\">HOME</td></tr>") +
                             QStringLiteral("<tr><td width=\"125\">") + buildStatusImage(folder, false) +
                             buildLink(QStringLiteral("P"), 0, 501, 9002, QStringLiteral("KAV-12")) +
                             QStringLiteral("</td><td width=\"100\">Safe</td><td width=\"100\">AUTO</td></tr></table>");
    const QString first =
        buildTableRow(0, {policyCell, htmlEscape(QStringLiteral("O'BRIEN PAT")), clientCell,
                          buildLink(QStringLiteral("NP"), 0, 501, 88, QStringLiteral("NEW")) + linkSeparator(),
                          policies + QStringLiteral("\r\n")});
    // An already assigned row, with an empty fourth cell.
    const QString second = buildTableRow(1, {buildLink(QStringLiteral("A"), 1, 502, 0, QStringLiteral("CA998877")) +
                                                 QStringLiteral("<br>&nbsp;- Blue Ridge<br>&nbsp;- AUTOP<br>&nbsp;- "),
                                             QStringLiteral("DOE JANE"), QStringLiteral("Assigned"), QString(),
                                             QStringLiteral("Assigned\r\n")});
    return first + second;
}

QString fullViewSample()
{
    // The company name is escaped, so the view must show "Smith & Sons <Mutual>" literally.
    return QStringLiteral("<a name=\"anchor_index_3\"></a>"
                          "<table style=\"padding-left: 0px;\" class=\"caption\" bgcolor=\"white\" width=\"100%\" "
                          "cellspacing=\"2\" cellpadding=\"2\" border=\"0\">\r\n"
                          "<tr><td width=\"66%\" colspan=\"2\"><b>Basic Policy Information</b></td></tr>"
                          "<tr><td class=\"caption\" width=\"66%\" style=\"padding-left: 0px;\">Policy Number</td>"
                          "<td class=\"data\">HO1234</td></tr>"
                          "<tr><td class=\"caption\" width=\"66%\" style=\"padding-left: 0px;\">Company</td>"
                          "<td class=\"data\">") +
           htmlEscape(QStringLiteral("Smith & Sons <Mutual>")) + QStringLiteral("</td></tr><br></table>");
}

// Names of the pictures that the document shows.
QStringList imageNames(const QTextDocument &document)
{
    QStringList names;
    // Walks every fragment of every block; each picture is a fragment with an image character
    // format.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat())
                names << format.toImageFormat().name();
        }
    }
    return names;
}

// The document may hold a loaded picture as a QImage, a QPixmap or raw bytes, so all three are
// handled; undecodable bytes give a null QImage.
QImage loadedImage(const QVariant &resource)
{
    if (resource.typeId() == QMetaType::QImage)
        return resource.value<QImage>();
    if (resource.typeId() == QMetaType::QPixmap)
        return resource.value<QPixmap>().toImage();
    return QImage::fromData(resource.toByteArray());
}

// Fragments of the document that are links: their target and a point inside them.
QList<QPair<QString, QPoint>> anchorsOf(QTextBrowser &browser)
{
    QList<QPair<QString, QPoint>> anchors;
    QTextDocument *document = browser.document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Only links of two or more characters are kept, so position + length / 2 lies inside
            // the fragment: a 10-character link at position 40 gets its cursor at 45.
            if (!fragment.charFormat().isAnchor() || fragment.length() < 2)
                continue;
            QTextCursor cursor(document);
            cursor.setPosition(fragment.position() + fragment.length() / 2);
            // The centre of the cursor rectangle is a viewport point that a mouse click can hit.
            anchors.append({fragment.charFormat().anchorHref(), browser.cursorRect(cursor).center()});
        }
    }
    return anchors;
}

void showPage(QTextBrowser &browser, const QString &html)
{
    // With link opening off, QTextBrowser emits anchorClicked instead of following the link; the
    // search path lets relative picture names resolve against the template folder.
    browser.setOpenLinks(false);
    browser.setSearchPaths({htmlFolder()});
    browser.resize(900, 600);
    browser.setHtml(html);
    browser.show();
    // The window must be exposed before layout positions and screenshots are meaningful.
    QVERIFY(QTest::qWaitForWindowExposed(&browser));
}

} // namespace

class TestUiTemplates : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void templatesShowTheirRows_data();
    void templatesShowTheirRows();
    void clickedLinksReachTheDispatch();

private:
    // Holds the screenshots; QTemporaryDir removes the folder when the test object is destroyed.
    QTemporaryDir pngs_;
};

void TestUiTemplates::initTestCase()
{
    QVERIFY(pngs_.isValid());
    // Fails early if the template folder cannot be found from the source tree.
    QVERIFY(QFileInfo::exists(htmlFolder() + QStringLiteral("/unassigned.html")));
}

void TestUiTemplates::templatesShowTheirRows_data()
{
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<TagValues>("answers"); // the view's handler, HTML
    QTest::addColumn<TagValues>("row");     // the data-set row, plain text
    QTest::addColumn<QStringList>("requiredTags");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("images");

    // Summary rows cover an escaped file name, an "Unassigned:" label in bold and a row with only
    // -1.
    const QString summary = buildSummaryRow(0, QStringLiteral("ACME0101.DAT"), QStringLiteral("09:15:02 AM"),
                                            QStringLiteral("09:15:04 AM"), 12) +
                            buildSummaryRow(1, htmlEscape(QStringLiteral("O'Hare<1>.dat")),
                                            QStringLiteral("09:15:04 AM"), QStringLiteral("09:15:05 AM"), 3) +
                            buildSummaryRow(1, {}, {}, QStringLiteral("<b>Unassigned:</b>"), 7) +
                            buildSummaryRow(1, {}, {}, {}, -1);
    QTest::newRow("transactions") << "transactions.html" << TagValues{{"transactions", summary}} << TagValues{}
                                  << QStringList{"transactions"}
                                  << QStringList{"ACME0101.DAT", "O'Hare<1>.dat", "Unassigned:", "12"} << 1;

    QTest::newRow("unassigned")
        << "unassigned.html" << TagValues{{"unassigned", assignRows()}, {"pagelink", buildPageLinks(25, 10)}}
        << TagValues{} << QStringList{"unassigned", "pagelink"}
        << QStringList{"HO-1234'5", "Safe & Sound <Mutual>", "O'Brien, Pat", "KAV-77", "KAV-12", "Assigned", "Page_3"}
        << 2;

    QTest::newRow("transactionview") << "transactionview.html" << TagValues{{"AL3Data", fullViewSample()}}
                                     << TagValues{} << QStringList{"AL3Data"}
                                     << QStringList{"Basic Policy Information", "HO1234", "Smith & Sons <Mutual>"} << 0;

    // Upper-case keys: the test matches row columns to tags ignoring case, so "KEYFIELD" answers
    // "keyfield".
    const TagValues client{{"ID", "88"},
                           {"GROUPID", "88"},
                           {"KEYFIELD", "O'Brien & <Sons>"},
                           {"ADDRESS1", "12 Elm St"},
                           {"ADDRESS2", "Apt 3"},
                           {"CITY", "Springfield"},
                           {"STATE", "IL"},
                           {"ZIP", "62704-1234"},
                           {"HOMEPHONE", "(217) 555-0101"},
                           {"WORKPHONE1", "(217) 555-0199"},
                           {"EMAIL", "pat@example.com"}};
    // The address tags are required of both al3clientinfo panes and of al3syncinfo.
    const QStringList addressTags{"keyfield", "address1", "address2", "city", "state", "zip", "imagefile"};
    // The client pane answers only imagefile; the address comes from the data-set row.
    QTest::newRow("al3clientinfo, client pane")
        << "al3clientinfo.html" << TagValues{{"imagefile", image("pelmoralogo.jpg")}} << client << addressTags
        << QStringList{"O'Brien & <Sons>", "12 Elm St", "Springfield", "62704-1234"} << 1;

    // The AL3 pane answers everything itself, so keyfield is escaped as HTML.
    const TagValues al3Address{{"keyfield", htmlEscape("O'Brien, Pat")},
                               {"address1", "12 Elm Street"},
                               {"address2", ""},
                               {"city", "Springfield"},
                               {"state", "IL"},
                               {"zip", "627041234"},
                               {"imagefile", image("acordlogo.jpg")}};
    QTest::newRow("al3clientinfo, AL3 pane") << "al3clientinfo.html" << al3Address << TagValues{} << addressTags
                                             << QStringList{"O'Brien, Pat", "12 Elm Street", "627041234"} << 1;

    QTest::newRow("policycompare") << "policycompare.html"
                                   << TagValues{{"policynumber", "HO-1234'5"},
                                                {"company", htmlEscape("Safe & Sound <Mutual>")},
                                                {"line", "HOME"},
                                                {"active", "Terminated Policy"},
                                                {"premium", "$1234.5"},
                                                {"termenddate", "03/01/2025"},
                                                {"imagefile", image("pelmoralogo.jpg")}}
                                   << TagValues{} << QStringList{"policynumber", "company",     "line",     "active",
                                                                 "premium",      "termenddate", "imagefile"}
                                   << QStringList{"HO-1234'5", "Safe & Sound <Mutual>", "$1234.5", "Terminated Policy",
                                                  "03/01/2025"}
                                   << 1;

    QTest::newRow("al3syncinfo") << "al3syncinfo.html" << TagValues{{"keyfield", ""},
                                                                    {"address1", "400 Oak Ave"},
                                                                    {"address2", ""},
                                                                    {"city", "Peoria"},
                                                                    {"state", "IL"},
                                                                    {"zip", "61602"},
                                                                    {"imagefile", image("acordlogo.jpg")}}
                                 << TagValues{} << addressTags << QStringList{"400 Oak Ave", "Peoria", "61602"} << 1;

    // al3moveinfo takes everything from the row, with no handler answers and no pictures.
    QTest::newRow("al3moveinfo") << "al3moveinfo.html" << TagValues{} << client
                                 << QStringList{"keyfield", "address1", "city", "state", "zip"}
                                 << QStringList{"O'Brien & <Sons>", "12 Elm St", "(217) 555-0101", "pat@example.com"}
                                 << 0;
}

void TestUiTemplates::templatesShowTheirRows()
{
    QFETCH(QString, templateName);
    QFETCH(TagValues, answers);
    QFETCH(TagValues, row);
    QFETCH(QStringList, requiredTags);
    QFETCH(QStringList, shown);
    QFETCH(int, images);

    QStringList asked;
    // Records each tag asked; nullopt means the handler has no value for that tag.
    TemplateProducer producer([&](const QString &tag, const TemplateProducer::TagParams &) -> std::optional<QString> {
        asked << tag;
        if (answers.contains(tag))
            return answers.value(tag);
        return std::nullopt;
    });
    producer.setTemplateFile(htmlFolder() + u'/' + templateName);
    // A row is set only when the data row has one.
    if (!row.isEmpty())
        producer.setRow(row);
    const QString page = producer.produce();

    // The template carries its view's tags and nothing the view leaves unanswered.
    for (const QString &tag : requiredTags)
        QVERIFY2(asked.contains(tag), qPrintable(tag));
    QStringList rowColumns;
    for (const QString &column : row.keys())
        rowColumns << column.toLower();
    // Any tag asked must be answered by the handler or match a row column ignoring case, so a
    // template tag the view cannot fill fails the test.
    for (const QString &tag : asked)
        QVERIFY2(answers.contains(tag) || rowColumns.contains(tag.toLower()), qPrintable("unanswered " + tag));
    // No text beginning with "<#" may survive in the produced page.
    QVERIFY(!page.contains(QStringLiteral("<#")));

    QTextBrowser browser;
    showPage(browser, page);
    const QString text = browser.toPlainText();
    for (const QString &expected : shown)
        QVERIFY2(text.contains(expected), qPrintable(expected + " missing from:\n" + text));
    // A literal "&nbsp" in the plain text would mean an entity had been escaped a second time.
    QVERIFY2(!text.contains(QStringLiteral("&nbsp")), qPrintable(text));

    const QStringList names = imageNames(*browser.document());
    QCOMPARE(names.size(), images);
    for (const QString &name : names) {
        // The resource lookup goes through the search path set in showPage.
        const QVariant resource = browser.document()->resource(QTextDocument::ImageResource, QUrl(name));
        QVERIFY2(resource.isValid(), qPrintable("picture not found: " + name));
        QVERIFY2(!loadedImage(resource).isNull(), qPrintable("picture does not load: " + name));
    }

    const QPixmap shot = browser.grab();
    QVERIFY(!shot.isNull());
    // The data tag becomes the file name: "al3clientinfo, client pane" gives
    // "al3clientinfo-client-pane.png".
    const QString fileName = QString::fromLatin1(QTest::currentDataTag())
                                 .replace(QStringLiteral(", "), QStringLiteral("-"))
                                 .replace(u' ', u'-') +
                             QStringLiteral(".png");
    QVERIFY(shot.save(pngs_.filePath(fileName)));
    // When AL3_TEMPLATE_PNG_DIR is set, a copy of each screenshot is also saved there.
    const QString extraFolder = qEnvironmentVariable("AL3_TEMPLATE_PNG_DIR");
    if (!extraFolder.isEmpty())
        QVERIFY(shot.save(QDir(extraFolder).filePath(fileName)));
}

// The links of a page, clicked in the viewer, come back as the targets they
// were built from, odd commands included.
void TestUiTemplates::clickedLinksReachTheDispatch()
{
    // The odd commands contain a tilde, quotes, a space and URL-reserved characters, so
    // buildLink's encoding must survive the viewer and parsing unchanged.
    const QList<LinkTarget> targets{{QStringLiteral("C"), 4, 1234, -1},
                                    {QStringLiteral("P"), 0, 501, 9001},
                                    {QStringLiteral("G"), 21, 10, 3},
                                    {QStringLiteral("a~\"b\" c"), -1, 0, 2},
                                    {QStringLiteral("#x?y=1&z:/%41"), 7, 8, 9}};
    QString html = QStringLiteral("<html><body><table>");
    for (const LinkTarget &t : targets)
        html += QStringLiteral("<tr><td>") + buildLink(t.command, t.a, t.b, t.c, QStringLiteral("click here")) +
                QStringLiteral("</td></tr>");
    html += QStringLiteral("</table></body></html>");

    QTextBrowser browser;
    showPage(browser, html);
    const QUrl before = browser.source();
    QSignalSpy clicked(&browser, &QTextBrowser::anchorClicked);

    const auto anchors = anchorsOf(browser);
    QCOMPARE(anchors.size(), targets.size());
    for (int i = 0; i < anchors.size(); ++i) {
        // Clicks the middle of each link; one more anchorClicked signal must follow each click.
        QTest::mouseClick(browser.viewport(), Qt::LeftButton, Qt::NoModifier, anchors.at(i).second);
        QCOMPARE(clicked.size(), i + 1);
        // A failed parse yields a default LinkTarget, which then compares unequal to the expected
        // target.
        const QString target = linkTargetFromUrl(clicked.at(i).at(0).toUrl());
        QCOMPARE(parseLink(target).value_or(LinkTarget{}), targets.at(i));
    }
    // The first target, command "C" with -1, dispatches to AddClient.
    QCOMPARE(dispatchLink(linkTargetFromUrl(clicked.at(0).at(0).toUrl())).action, LinkAction::AddClient);
    // The viewer reports clicks and does not navigate.
    QCOMPARE(browser.source(), before);
    QVERIFY(browser.toPlainText().contains(QStringLiteral("click here")));
}

// Generates main() that runs every private slot of the test class.
QTEST_MAIN(TestUiTemplates)
#include "tst_ui_templates.moc"
