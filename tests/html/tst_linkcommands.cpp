/*
 * Checks the text form of clickable link targets, four fields joined by tildes such as
 * "C~4~1234~-1", in both directions. The target builders must give text that parseLink reads back,
 * also when it has passed through an HTML attribute and a QUrl. parseLink must refuse wrong field
 * counts and bad numbers, and dispatchLink must turn a target into a LinkCommand by its command
 * text and numbers. The toString overloads below only make failed comparisons readable.
 */
#include "html/HtmlBuilder.h"
#include "html/LinkCommands.h"

#include <QRegularExpression>
#include <QtTest>

using namespace al3;

// Required so that LinkCommand can serve as a QTest data column in dispatchesClicks_data and be
// fetched with QFETCH.
Q_DECLARE_METATYPE(al3::LinkCommand)

namespace al3 {

// QCOMPARE finds these overloads by argument-dependent lookup because they sit in namespace al3
// beside the types, so a mismatch prints the fields rather than a bare failure.
char *toString(const LinkTarget &link)
{
    // Prints the fields in target order with tildes, so a parsed "G~21~10~3" shows as G~21~10~3
    // and can be set beside the input.
    return QTest::toString(QStringLiteral("%1~%2~%3~%4").arg(link.command).arg(link.a).arg(link.b).arg(link.c));
}

char *toString(const LinkCommand &command)
{
    return QTest::toString(QStringLiteral("action %1 command %2 row %3 transaction %4 client %5 target %6 first %7")
                               .arg(int(command.action))
                               .arg(command.command)
                               .arg(command.row)
                               .arg(command.transactionId)
                               .arg(command.clientId)
                               .arg(command.target)
                               .arg(command.firstRow));
}

} // namespace al3

namespace {

// The href of the first anchor of an HTML fragment, with its character
// references undone as an HTML parser would.
QString hrefOf(const QString &html)
{
    // Only the first anchor counts; with no match, captured(1) is an empty string and the
    // comparison with the target fails.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("<a href=\"([^\"]*)\">")).match(html);
    QString href = m.captured(1);
    href.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    href.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    href.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    href.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    // &amp; is undone last so that an encoded "&amp;quot;" turns into the text "&quot;" and not
    // into a quote mark, which a single pass of an HTML parser would also give.
    href.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return href;
}

LinkTarget parsed(const QString &target)
{
    // A failed parse becomes a target whose command is "<not parsed>" with default numbers, so the
    // test reports a readable mismatch instead of reading an empty optional.
    return parseLink(target).value_or(LinkTarget{QStringLiteral("<not parsed>")});
}

// Sets only the four fields that every dispatch case needs; clientId, target and firstRow keep
// their defaults unless a row sets them afterwards.
LinkCommand command(LinkAction action, const QString &command, int row, int transactionId)
{
    LinkCommand c;
    c.action = action;
    c.command = command;
    c.row = row;
    c.transactionId = transactionId;
    return c;
}

} // namespace

class TestLinkCommands : public QObject {
    Q_OBJECT

private slots:
    void parsesTargets_data();
    void parsesTargets();
    void rejectsMalformedTargets_data();
    void rejectsMalformedTargets();
    void roundTripsOddCommands_data();
    void roundTripsOddCommands();
    void plainCommandsKeepTheirForm();
    void dispatchesClicks_data();
    void dispatchesClicks();
};

void TestLinkCommands::parsesTargets_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("c");

    // The numeric fields may be negative, as -1 here and -5 below.
    QTest::newRow("new client") << "C~4~1234~-1"
                                << "C" << 4 << 1234 << -1;
    QTest::newRow("page three") << "G~21~10~3"
                                << "G" << 21 << 10 << 3;
    QTest::newRow("new policy") << "NP~0~7~-5"
                                << "NP" << 0 << 7 << -5;
    // Inside quotes the tilde is part of the command and does not split fields.
    QTest::newRow("quoted command with delimiter") << "\"a~b\"~1~2~3"
                                                   << "a~b" << 1 << 2 << 3;
    // A doubled quote inside a quoted command stands for one quote mark, so the command reads say
    // "hi".
    QTest::newRow("doubled quote") << "\"say \"\"hi\"\"\"~1~2~3"
                                   << "say \"hi\"" << 1 << 2 << 3;
    QTest::newRow("empty command") << "~0~0~0"
                                   << "" << 0 << 0 << 0;
    // The percent escapes are undone first: %22 is a quote and %20 a space, so the quoted command
    // x y comes out.
    QTest::newRow("percent-encoded") << "%22x%20y%22~1~-2~3"
                                     << "x y" << 1 << -2 << 3;
}

void TestLinkCommands::parsesTargets()
{
    QFETCH(QString, target);
    QFETCH(QString, command);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, c);

    QCOMPARE(parsed(target), (LinkTarget{command, a, b, c}));
}

void TestLinkCommands::rejectsMalformedTargets_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("empty") << "";
    QTest::newRow("too few fields") << "C~4~1234";
    QTest::newRow("too many fields") << "C~4~1234~-1~9";
    QTest::newRow("non-numeric") << "C~4~x~-1";
    QTest::newRow("empty number") << "C~4~~-1";
    QTest::newRow("decimal number") << "P~1~2~3.5";
    // Too large for a 32-bit int, so it must be refused rather than wrapped.
    QTest::newRow("out of range") << "P~1~2~99999999999";
    QTest::newRow("a web address") << "http://example.com/";
}

void TestLinkCommands::rejectsMalformedTargets()
{
    QFETCH(QString, target);
    QVERIFY(!parseLink(target).has_value());
    // A target that does not parse must dispatch to no action at all.
    QCOMPARE(dispatchLink(target).action, LinkAction::None);
}

void TestLinkCommands::roundTripsOddCommands_data()
{
    QTest::addColumn<QString>("command");
    // Each command holds something that plain text, an HTML attribute or a URL treats specially:
    // the tilde, quotes, spaces, a percent sign, URL punctuation, HTML characters, a tab,
    // non-ASCII letters, and the empty string.
    const char *const commands[] = {"C",    "a~b", "q\"uote",         "\"",   "~",         "sp ace",  " lead",
                                    "100%", "%41", "#frag?x=1&y:2/z", "<&>'", "tab\there", "ünïcødé", ""};
    for (const char *command : commands)
        QTest::newRow(command) << QString::fromUtf8(command);
}

// Through the target text, through the HTML attribute and through the URL
// that the viewer reports.
void TestLinkCommands::roundTripsOddCommands()
{
    QFETCH(QString, command);
    // The int extremes test the sign and the full width of every number field.
    const LinkTarget expected{command, -7, 2147483647, -2147483647 - 1};

    const QString target = buildLinkTarget(command, expected.a, expected.b, expected.c);
    QCOMPARE(parsed(target), expected);

    // hrefOf undoes the character references, so what is left must equal the target text exactly.
    const QString href = hrefOf(buildLink(command, expected.a, expected.b, expected.c, QStringLiteral("x")));
    QCOMPARE(href, target);
    const QUrl reported(href);
    // The href must not be read as an absolute URL with a scheme, or the viewer would report it as
    // something else.
    QVERIFY(reported.isRelative());
    QCOMPARE(parsed(linkTargetFromUrl(reported)), expected);
    // Both linkTargetFromUrl and the plain toString of the URL must give text that parses back to
    // the same target.
    QCOMPARE(parsed(reported.toString()), expected);
}

void TestLinkCommands::plainCommandsKeepTheirForm()
{
    // Commands that need no quoting stay in the bare form shown.
    QCOMPARE(buildLinkTarget(QStringLiteral("C"), 4, 1234, -1), QStringLiteral("C~4~1234~-1"));
    QCOMPARE(buildLinkTarget(QStringLiteral("NP"), 0, 7, 12), QStringLiteral("NP~0~7~12"));
    QCOMPARE(linkTargetFromUrl(QUrl(QStringLiteral("G~21~10~3"))), QStringLiteral("G~21~10~3"));
}

void TestLinkCommands::dispatchesClicks_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<LinkCommand>("expected");

    // For A the command row and transaction come from a and b; c plays no part.
    QTest::newRow("A shows the transaction") << "A~3~501~0" << command(LinkAction::ShowTransaction, "A", 3, 501);
    // For C the c field picks the action: -1 adds a client, 0 opens the picker, and any other
    // value also opens the picker with that value as clientId.
    QTest::newRow("C -1 adds a client") << "C~4~1234~-1" << command(LinkAction::AddClient, "C", 4, 1234);

    LinkCommand pick = command(LinkAction::AssignToClient, "C", 4, 1234);
    QTest::newRow("C 0 picks a client") << "C~4~1234~0" << pick;
    pick.clientId = 88;
    QTest::newRow("C id reopens the picker on the client") << "C~4~1234~88" << pick;

    LinkCommand policy = command(LinkAction::AssignToPolicy, "P", 2, 77);
    policy.target = 9001;
    // P and NP both assign to a policy; c becomes the target field.
    QTest::newRow("P writes into a KAV policy") << "P~2~77~9001" << policy;
    LinkCommand newPolicy = command(LinkAction::AssignToPolicy, "NP", 2, 77);
    newPolicy.target = 88;
    QTest::newRow("NP writes a new policy") << "NP~2~77~88" << newPolicy;

    LinkCommand choose = command(LinkAction::ChooseClient, "S", 5, 77);
    choose.clientId = 88;
    QTest::newRow("S chooses a suggested client") << "S~5~77~88" << choose;
    // S with c of 0 yields a default LinkCommand, the same as for an unknown command.
    QTest::newRow("S without a client does nothing") << "S~5~77~0" << LinkCommand{};

    LinkCommand page;
    page.action = LinkAction::ShowPage;
    page.command = "G";
    page.firstRow = 21;
    // For G only a is used, as firstRow; row and transactionId stay at their defaults.
    QTest::newRow("G shows a page, b and c unused") << "G~21~10~3" << page;

    QTest::newRow("unknown command") << "X~1~2~3" << LinkCommand{};
    // Lower-case c matches no command, so dispatch gives a default LinkCommand.
    QTest::newRow("commands are case-sensitive") << "c~4~1234~-1" << LinkCommand{};
    QTest::newRow("malformed") << "C~4~oops~-1" << LinkCommand{};
}

void TestLinkCommands::dispatchesClicks()
{
    QFETCH(QString, target);
    QFETCH(LinkCommand, expected);
    QCOMPARE(dispatchLink(target), expected);
}

// Runs the tests under a core application with no GUI.
QTEST_GUILESS_MAIN(TestLinkCommands)
#include "tst_linkcommands.moc"
