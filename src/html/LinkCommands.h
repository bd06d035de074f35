#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// The grammar of the link targets that the assignment pages carry, and what a
// click on each one asks the window to do. A target is four fields separated
// by "~": a command and three decimal integers, e.g. "C~4~1234~-1".
namespace al3 {

struct LinkTarget {
    QString command;
    int a = 0;
    int b = 0;
    int c = 0;

    bool operator==(const LinkTarget &) const = default;
};

// command~a~b~c. The plain commands of the pages (A, C, NP, P, G) come out
// as they stand; a command holding "~", '"' or blanks is quoted the
// delimited-text way, and anything outside letters, digits and "-._~" is
// percent-encoded so the target survives the HTML attribute and the viewer's
// URL handling unchanged.
QString buildLinkTarget(const QString &command, int a, int b, int c);

// Splits a target at "~" (a field in double quotes may hold "~", doubled
// quotes stand for one) after undoing the percent-encoding of
// buildLinkTarget. Exactly four fields with three integers, otherwise nothing.
std::optional<LinkTarget> parseLink(const QString &target);

// The target text of a link that the HTML viewer reports as a URL.
QString linkTargetFromUrl(const QUrl &url);

enum class LinkAction {
    None,            // unknown command or malformed target: do nothing
    ShowTransaction, // A: whole-transaction view of transactionId
    AddClient,       // C with c = -1: new client from the transaction
    AssignToClient,  // C otherwise: client picker, opening on clientId (0: none yet)
    ShowPage,        // G: show the page that starts at firstRow
    AssignToPolicy,  // P or NP: write the transaction into target
    ChooseClient,    // S: choose the suggested client clientId without the picker
};

// What a click on a target asks for, with the link's numbers by meaning.
struct LinkCommand {
    LinkAction action = LinkAction::None;
    QString command;       // the link's command ("P" or "NP" matter to AssignToPolicy)
    int row = 0;           // row index in the Assign list (A, C, P, NP)
    int transactionId = 0; // A, C, P, NP
    int clientId = 0;      // AssignToClient, ChooseClient
    int target = 0;        // AssignToPolicy: the KAV policy id (P) or the client id (NP)
    int firstRow = 0;      // showPage: 1-based number of the page's first row

    bool operator==(const LinkCommand &) const = default;
};

// Commands are compared exactly, letter case included.
LinkCommand dispatchLink(const QString &target);

} // namespace al3
