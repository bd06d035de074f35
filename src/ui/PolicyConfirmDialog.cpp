/*
 * Shows, before an assignment writes anything, the AL3 transaction card and, unless the
 * transaction becomes a new policy, the KAV policy card it would overwrite, then a field-by-field
 * list of what Ok writes. prepare reads the transaction joined with its company names and, for an
 * update, the cpolicy row, fills each card's tag map, renders both cards from one template and
 * builds the PolicyChanges; showChanges turns those changes into the HTML table.
 * initializeComparison is prepare followed by exec. prepare resets the size, problem label, Ok
 * button, changes and toggle on each call, so one dialog can be reused across transactions.
 */
#include "ui/PolicyConfirmDialog.h"

#include "assign/AssignmentEngine.h"
#include "assign/BoundQuery.h"
#include "assign/TransactionRow.h"
#include "base/ErrorMessage.h"
#include "html/HtmlBuilder.h"
#include "html/TemplateProducer.h"
#include "store/CodeLookups.h"
#include "store/Query.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlRecord>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace al3 {

namespace {

// Each card's fixed height, also taken off the dialog height when the KAV card is hidden.
constexpr int paneHeight = 95;
constexpr int changesHeight = 200;
constexpr int dialogWidth = 575;
// 247 + 200 + 28 = 475 pixels, with the changes pane at its minimum height.
constexpr int dialogHeight = 247 + changesHeight + 28;

QTextBrowser *makePane(QWidget *parent)
{
    auto *pane = new QTextBrowser(parent);
    pane->setFrameShape(QFrame::NoFrame);
    pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane->setOpenLinks(false);
    pane->setFocusPolicy(Qt::NoFocus);
    pane->setFixedHeight(paneHeight);
    QFont font(QStringLiteral("Calibri"));
    font.setPointSize(9);
    pane->document()->setDefaultFont(font);
    return pane;
}

// An invalid or null date shows as an empty string rather than any locale text.
QString shortDate(const QDate &date)
{
    return date.isValid() ? QLocale().toString(date, QLocale::ShortFormat) : QString();
}

// An empty value shows as a grey italic "blank", so it stays visible in the table; any other value
// is escaped.
QString shownValue(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("<i style=\"color:#909090\">blank</i>") : htmlEscape(value);
}

// The field list of the changes pane; every value from the database or the
// download is escaped.
QString changesHtml(const PolicyChanges &changes, bool showUnchanged)
{
    const int changed = changes.changedCount();
    const int total = int(changes.fields().size());
    QString html = QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\" border=\"0\">");
    // A new policy has no before value: the table has two columns, field and value, and lists only
    // changed fields unless showUnchanged is set.
    if (changes.newPolicy()) {
        html += QStringLiteral("<tr><td colspan=\"2\"><b>") +
                PolicyConfirmDialog::tr("The new KAV policy gets these values") + QStringLiteral("</b></td></tr>");
        for (const PolicyChange &field : changes.fields()) {
            if (!field.changed && !showUnchanged)
                continue;
            html += QStringLiteral("<tr><td width=\"150\" style=\"color:#606060\">") + htmlEscape(field.caption) +
                    QStringLiteral("</td><td>") + shownValue(field.after) + QStringLiteral("</td></tr>");
        }
        return html + QStringLiteral("</table>");
    }

    html += QStringLiteral("<tr><td colspan=\"4\"><b>");
    // The heading counts changed fields against all fields; 3 of 12 reads "Ok changes 3 of the 12
    // fields it writes into the KAV policy".
    if (changed == 0)
        html += PolicyConfirmDialog::tr("Nothing in the KAV policy changes: it already holds these values");
    else
        html += PolicyConfirmDialog::tr("Ok changes %1 of the %2 fields it writes into the KAV policy")
                    .arg(changed)
                    .arg(total);
    html += QStringLiteral("</b></td></tr>");
    // The column header is left out only when no field row would follow it: nothing changed and
    // unchanged fields are hidden.
    if (changed > 0 || showUnchanged)
        html += QStringLiteral("<tr style=\"color:#606060\"><td width=\"150\">") + PolicyConfirmDialog::tr("Field") +
                QStringLiteral("</td><td>") + PolicyConfirmDialog::tr("In KAV now") +
                QStringLiteral("</td><td width=\"16\"></td><td>") + PolicyConfirmDialog::tr("After Ok") +
                QStringLiteral("</td></tr>");
    for (const PolicyChange &field : changes.fields()) {
        // Changed fields are highlighted and bold, before then arrow then after; unchanged ones
        // appear only when expanded, greyed with their current value.
        if (field.changed) {
            html += QStringLiteral("<tr bgcolor=\"#FFF1CC\"><td><b>&#9679;&nbsp;") + htmlEscape(field.caption) +
                    QStringLiteral("</b></td><td>") + shownValue(field.before) +
                    QStringLiteral("</td><td>&#8594;</td><td><b>") + shownValue(field.after) +
                    QStringLiteral("</b></td></tr>");
        } else if (showUnchanged) {
            // An unchanged field that Ok still writes reads "unchanged"; one it does not write
            // shows the field's own note instead.
            const QString note = field.written ? PolicyConfirmDialog::tr("unchanged") : field.note;
            html += QStringLiteral("<tr style=\"color:#707070\"><td>&nbsp;&nbsp;&nbsp;") + htmlEscape(field.caption) +
                    QStringLiteral("</td><td>") + shownValue(field.before) + QStringLiteral("</td><td></td><td><i>") +
                    htmlEscape(note) + QStringLiteral("</i></td></tr>");
        }
    }
    return html + QStringLiteral("</table>");
}

} // namespace

PolicyConfirmDialog::PolicyConfirmDialog(Connection &connection, const QString &htmlPath, QWidget *parent)
    : QDialog(parent), connection_(connection), htmlPath_(htmlPath)
{
    setWindowTitle(tr("Policy Confirm"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    setPalette(white);

    kav_ = makePane(this);
    al3_ = makePane(this);
    // The changes pane scrolls vertically only and takes the layout's spare height, above its
    // 200-pixel minimum.
    changesPane_ = new QTextBrowser(this);
    changesPane_->setFrameShape(QFrame::NoFrame);
    changesPane_->setOpenLinks(false);
    changesPane_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont changesFont(QStringLiteral("Calibri"));
    changesFont.setPointSize(9);
    changesPane_->document()->setDefaultFont(changesFont);
    changesPane_->setMinimumHeight(changesHeight);
    unchangedToggle_ = new QPushButton(this);
    unchangedToggle_->setCheckable(true);
    unchangedToggle_->setFlat(true);
    unchangedToggle_->setCursor(Qt::PointingHandCursor);
    unchangedToggle_->setStyleSheet(QStringLiteral("QPushButton { color: #1F4E8C; text-decoration: underline; "
                                                   "border: none; padding: 2px 4px; text-align: left; }"));
    // Each toggle rebuilds the changes table with or without the unchanged rows.
    connect(unchangedToggle_, &QPushButton::toggled, this, [this] { showChanges(); });

    problem_ = new QLabel(this);
    problem_->setWordWrap(true);
    QPalette red = problem_->palette();
    red.setColor(QPalette::WindowText, QColor(192, 0, 0));
    problem_->setPalette(red);
    // Hidden until prepare finds a reason to block Ok.
    problem_->hide();

    auto *buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(tr("Ok"), QDialogButtonBox::AcceptRole);
    QPushButton *cancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    for (QPushButton *b : {ok_, cancel})
        b->setMinimumSize(78, 24);
    ok_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 8, 8);
    layout->setSpacing(0);
    layout->addWidget(kav_);
    layout->addWidget(al3_);
    auto *changesRow = new QVBoxLayout;
    changesRow->setContentsMargins(8, 4, 0, 4);
    changesRow->setSpacing(2);
    changesRow->addWidget(changesPane_, 1);
    changesRow->addWidget(unchangedToggle_, 0, Qt::AlignLeft);
    layout->addLayout(changesRow, 1);
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 0, 0, 0);
    bottom->addWidget(problem_, 1);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
    setMinimumSize(dialogWidth, dialogHeight);
    resize(dialogWidth, dialogHeight);
}

QString PolicyConfirmDialog::problem() const
{
    // While the label is hidden, problem() reads empty, so text left from an earlier prepare does
    // not count.
    return problem_->isHidden() ? QString() : problem_->text();
}

void PolicyConfirmDialog::prepare(int transactionId, int targetId, const QString &command, int userId)
{
    // "NP" means the transaction becomes a new policy; any other command compares against the
    // cpolicy row targetId.
    const bool newPolicy = command == QLatin1String("NP");
    kav_->setVisible(!newPolicy);
    // Without the KAV card the dialog is that card's height shorter.
    const int height = newPolicy ? dialogHeight - paneHeight : dialogHeight;
    setMinimumSize(dialogWidth, height);
    resize(dialogWidth, height);
    problem_->hide();
    ok_->setEnabled(true);
    changes_ = PolicyChanges();
    unchangedToggle_->setChecked(false);

    Query lookup(connection_);
    // A left join, so a transaction whose naic has no naiccodes row is still found, with both
    // company names null.
    QSqlQuery q = runBound(connection_,
                           QStringLiteral("select t.*, n.al3_company_name, n.kav_company_name from "
                                          "al3data\\al3transactions t left join naiccodes n on t.naic=n.naic_code "
                                          "where t.transaction_id=?"),
                           {transactionId});
    TransactionRow row;
    // If no transaction is found, row keeps its default values and the AL3 card shows them.
    const bool haveTransaction = q.next();
    if (haveTransaction)
        row = TransactionRow::fromRecord(q.record());
    // Each result is finished as soon as its record is copied, before the next query runs on the
    // same connection.
    q.finish();
    al3Values_ = {
        {QStringLiteral("policynumber"), row.policyNumber},
        {QStringLiteral("company"), row.kavCompanyName.trimmed().isEmpty() ? row.al3CompanyName : row.kavCompanyName},
        {QStringLiteral("line"), row.lobCode},
        {QStringLiteral("active"), lookupCodeDescription(lookup, QStringLiteral("CBPUR"), row.transactionType)},
        {QStringLiteral("premium"), QStringLiteral("$") + sqlFloatValue(row.premium)},
        {QStringLiteral("termenddate"), shortDate(row.periodEndDate)}};
    showCard(al3_, al3Values_, QStringLiteral("acordlogo.jpg"));

    kavValues_.clear();
    if (newPolicy) {
        // For a new policy the changes are built only when the transaction exists; otherwise
        // changes_ stays as reset above.
        if (haveTransaction)
            changes_ = PolicyChanges::forNewPolicy(lookup, row, targetId, userId);
        showChanges();
        return;
    }
    QSqlQuery policy = runBound(connection_, QStringLiteral("select * from cpolicy where id=?"), {targetId});
    const bool found = policy.next();
    // A missing policy gives an empty record, so the KAV card shows empty text, "$" alone for
    // premium and, since active reads false, "Terminated Policy".
    const QSqlRecord p = found ? policy.record() : QSqlRecord();
    policy.finish();
    kavValues_ = {{QStringLiteral("policynumber"), p.value(QStringLiteral("policyno")).toString()},
                  {QStringLiteral("company"), p.value(QStringLiteral("company")).toString()},
                  {QStringLiteral("line"), p.value(QStringLiteral("type")).toString()},
                  {QStringLiteral("active"),
                   p.value(QStringLiteral("active")).toBool() ? tr("Active Policy") : tr("Terminated Policy")},
                  {QStringLiteral("premium"),
                   QStringLiteral("$") + (found && !p.isNull(QStringLiteral("premium"))
                                              ? sqlFloatValue(p.value(QStringLiteral("premium")).toDouble())
                                              : QString())},
                  {QStringLiteral("termenddate"), shortDate(dateFromVariant(p.value(QStringLiteral("periodend"))))}};
    showCard(kav_, kavValues_, QStringLiteral("pelmoralogo.jpg"));
    // The missing policy is checked first; a missing transaction has an empty policy number and so
    // lands in the second branch. In both, Ok is disabled and changes_ stays as reset.
    if (!found) {
        // Deleted or moved meanwhile: nothing to write into.
        problem_->setText(tr("This KAV policy no longer exists (deleted or moved meanwhile)."));
        problem_->show();
        ok_->setEnabled(false);
    } else if (row.policyNumber.trimmed().isEmpty()) {
        problem_->setText(tr("This transaction has no policy number: create a new policy for it instead."));
        problem_->show();
        ok_->setEnabled(false);
    } else if (haveTransaction) {
        changes_ = PolicyChanges::forUpdate(lookup, row, p, userId);
    }
    showChanges();
}

void PolicyConfirmDialog::showChanges()
{
    // With no changes found, both the pane and the toggle are hidden and the old table is cleared.
    const bool any = changes_.found();
    changesPane_->setVisible(any);
    const int hidden = changes_.unchangedCount();
    // The toggle appears only when some fields are hidden behind it.
    unchangedToggle_->setVisible(any && hidden > 0);
    if (!any) {
        changesPane_->clear();
        return;
    }
    const bool expanded = unchangedToggle_->isChecked();
    // One hidden field reads "Show 1 unchanged field", four read "Show 4 unchanged fields".
    const QString fields = hidden == 1 ? tr("field") : tr("fields");
    if (changes_.newPolicy())
        unchangedToggle_->setText(expanded ? tr("\u25BE Hide the blank fields")
                                           : tr("\u25B8 Show %1 blank %2").arg(hidden).arg(fields));
    else
        unchangedToggle_->setText(expanded ? tr("\u25BE Hide the unchanged fields")
                                           : tr("\u25B8 Show %1 unchanged %2").arg(hidden).arg(fields));
    // The scroll position is kept across the rebuild, so the toggle does not throw the pane back
    // to the top.
    const int scroll = changesPane_->verticalScrollBar()->value();
    changesPane_->setHtml(changesHtml(changes_, expanded));
    changesPane_->verticalScrollBar()->setValue(scroll);
}

int PolicyConfirmDialog::initializeComparison(int transactionId, int targetId, const QString &command, int userId)
{
    // Only Ok accepts the dialog, so the result is QDialog::Accepted only when the caller may
    // write.
    prepare(transactionId, targetId, command, userId);
    return exec();
}

void PolicyConfirmDialog::showCard(QTextBrowser *pane, const QMap<QString, QString> &values, const QString &image)
{
    // The lambda holds copies of values and image; "imagefile" gets the card's image source, a tag
    // named in values gets its escaped value, and any other tag gets nothing.
    TemplateProducer producer(
        [this, values, image](const QString &tag, const TemplateProducer::TagParams &) -> std::optional<QString> {
            if (tag == QLatin1String("imagefile"))
                return buildImageSource(htmlPath_, image);
            if (const auto it = values.find(tag); it != values.end())
                return htmlEscape(*it);
            return std::nullopt;
        });
    // Both cards use the same policycompare.html and differ only in their values and image.
    producer.setTemplateFile(QDir(htmlPath_).filePath(QStringLiteral("policycompare.html")));
    // A template error is shown as plain text in that card's pane instead of leaving prepare.
    try {
        pane->setHtml(producer.produce());
    } catch (const std::exception &e) {
        pane->setPlainText(errorMessage(e));
    }
}

} // namespace al3
