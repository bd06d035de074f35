/*
 * Builds and runs the "Add Client" form over one client row of a LiveTable. Every line edit and
 * combo box is registered under its column name in edits_ or combos_. loadRecord fills the boxes
 * from the row through those maps, checkInformation validates them, and updateInformation writes
 * them back. accept runs, in order, the checks, the same-address question, taking a new client
 * number, and the write-back, and only then closes the dialog. A focusChanged connection tints the
 * title of the group box that holds the focus, and the destructor drops that connection first.
 */
#include "ui/AddClientDialog.h"

#include "assign/ClientFromTransaction.h"
#include "base/ErrorMessage.h"
#include "base/Prompt.h"
#include "format/NameRules.h"
#include "format/NameSplit.h"
#include "store/Connection.h"
#include "store/LiveTable.h"
#include "store/Query.h"
#include "store/RecordHelpers.h"
#include "store/Schema.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace al3 {

namespace {

// The six phone columns, which updateInformation stores as digits only.
const char *const phoneColumns[] = {"homephone", "workphone1", "workphone2", "faxphone", "mobilephone", "otherphone"};

// Linear search of the table's column definitions; a column that is not defined gives 0.
int columnWidth(const LiveTable &table, const QString &column)
{
    for (const ColumnDef &c : table.definition().columns)
        if (c.name == column)
            return c.width;
    return 0;
}

QString trimmed(const QLineEdit *edit)
{
    return edit->text().trimmed();
}

} // namespace

AddClientDialog::AddClientDialog(LiveTable &client, Connection &connection, Prompt &prompt, QWidget *parent)
    : QDialog(parent), client_(client), connection_(connection), prompt_(prompt)
{
    setWindowTitle(tr("Add Client"));
    // Boxes are grey and turn pale yellow under focus; a group box whose dynamic property
    // focusInside is true (set by focusMoved) gets a blue title.
    setStyleSheet(QStringLiteral("QLineEdit, QComboBox, QDateEdit { background: rgb(235, 235, 235); }"
                                 "QLineEdit:focus, QComboBox:focus, QDateEdit:focus { background: rgb(255, 255, 215); }"
                                 "QGroupBox[focusInside=\"true\"]::title { color: blue; }"));

    // Top strip (red): customer since, agent, user, line and the three flags.
    auto *strip = new QWidget(this);
    strip->setAutoFillBackground(true);
    QPalette red = strip->palette();
    red.setColor(QPalette::Window, QColor(192, 0, 0));
    red.setColor(QPalette::WindowText, Qt::white);
    strip->setPalette(red);
    auto *stripLayout = new QGridLayout(strip);
    stripLayout->setContentsMargins(8, 6, 8, 6);
    since_ = new QDateEdit(strip);
    since_->setCalendarPopup(true);
    since_->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    since_->setMinimumDate(QDate(1900, 1, 1));
    // setSpecialValueText shows a blank while the date equals the minimum, so the box opens empty;
    // updateInformation stores null for that date.
    since_->setSpecialValueText(QStringLiteral(" ")); // the minimum stands for no date
    since_->setDate(since_->minimumDate());
    auto *agent = new QComboBox(strip);
    combos_.insert(QStringLiteral("agentcode"), agent);
    auto *user = new QComboBox(strip);
    combos_.insert(QStringLiteral("userid"), user);
    auto *line = new QComboBox(strip);
    line->addItems({tr("Business"), tr("Personal")});
    combos_.insert(QStringLiteral("line"), line);
    // Each pair becomes one column of the strip, label above box; the yes/no boxes are created
    // with the dialog as parent and moved into the strip at 187.
    const QList<QPair<QString, QWidget *>> top = {{tr("Customer Since"), since_},
                                                  {tr("Agent"), agent},
                                                  {tr("User"), user},
                                                  {tr("Line"), line},
                                                  {tr("Active"), addYesNo(QStringLiteral("active"))},
                                                  {tr("Mail To"), addYesNo(QStringLiteral("mailto"))},
                                                  {tr("Warning"), addYesNo(QStringLiteral("warning"))}};
    // Seven pairs give grid columns 0 to 6, with labels in row 0 and boxes in row 1.
    for (int i = 0; i < top.size(); ++i) {
        auto *label = new QLabel(top[i].first, strip);
        label->setStyleSheet(QStringLiteral("color: white;"));
        label->setBuddy(top[i].second);
        top[i].second->setParent(strip);
        stripLayout->addWidget(label, 0, i);
        stripLayout->addWidget(top[i].second, 1, i);
    }

    auto *information = new QGroupBox(tr("Information"), this);
    auto *infoForm = new QFormLayout(information);
    // The edit's length limit comes from the table's column width; a column not in the definition
    // gives 0, and addEdit then sets no limit.
    auto cut = [this](const char *column) {
        return addEdit(QLatin1String(column), columnWidth(client_, QLatin1String(column)));
    };
    infoForm->addRow(tr("Last Name"), cut("lastname"));
    infoForm->addRow(tr("First Name"), cut("firstname"));
    QLineEdit *mi = cut("mi");
    // textEdited fires only for typing, not for setText, so the upper-casing does not call itself
    // again; the cursor is put back because setText moves it to the end.
    connect(mi, &QLineEdit::textEdited, mi, [mi](const QString &text) {
        const int at = mi->cursorPosition();
        mi->setText(text.toUpper());
        mi->setCursorPosition(at);
    });
    infoForm->addRow(tr("MI"), mi);
    infoForm->addRow(tr("Address"), cut("address1"));
    infoForm->addRow(QString(), cut("address2"));
    // The postal code and phone boxes hold formatted text, so their limit is a fixed number rather
    // than the column width; the count of digits is checked against the column in
    // checkInformation.
    infoForm->addRow(tr("Postal Code"), addEdit(QStringLiteral("zip"), 10));
    infoForm->addRow(tr("City"), cut("city"));
    infoForm->addRow(tr("State / Province"), cut("state"));
    infoForm->addRow(tr("County"), cut("county"));
    infoForm->addRow(tr("Company"), cut("company"));
    auto *prefix = new QComboBox(information);
    // The last item is empty, so a row whose prefix is blank finds index 5 in loadRecord; any
    // other text not listed leaves no selection.
    prefix->addItems({QStringLiteral("Mr."), QStringLiteral("Ms."), QStringLiteral("Mrs."), QStringLiteral("Miss."),
                      QStringLiteral("Dr."), QString()});
    combos_.insert(QStringLiteral("prefix"), prefix);
    infoForm->addRow(tr("Prefix"), prefix);
    infoForm->addRow(tr("Salutation"), cut("salutation"));
    infoForm->addRow(tr("Suffix"), cut("sufix"));

    auto *phones = new QGroupBox(tr("Phone Numbers"), this);
    auto *phoneForm = new QFormLayout(phones);
    phoneForm->addRow(tr("Home Phone"), addEdit(QStringLiteral("homephone"), 13));
    // Two rows, each a work phone with its extension; only the first row carries the "Work Phones"
    // label.
    for (const char *n : {"1", "2"}) {
        auto *row = new QHBoxLayout;
        row->addWidget(addEdit(QStringLiteral("workphone") + QLatin1String(n), 13), 3);
        row->addWidget(new QLabel(tr("Ext"), phones));
        row->addWidget(addEdit(QStringLiteral("workext") + QLatin1String(n), 5), 1);
        phoneForm->addRow(QLatin1String(n) == QLatin1String("1") ? tr("Work Phones") : QString(), row);
    }
    phoneForm->addRow(tr("Fax"), addEdit(QStringLiteral("faxphone"), 13));
    phoneForm->addRow(tr("Cellular"), addEdit(QStringLiteral("mobilephone"), 13));
    phoneForm->addRow(tr("Other"), addEdit(QStringLiteral("otherphone"), 13));

    auto *internet = new QGroupBox(tr("Internet"), this);
    auto *netForm = new QFormLayout(internet);
    netForm->addRow(tr("Email"), addEdit(QStringLiteral("email"), 44));
    netForm->addRow(tr("Web"), addEdit(QStringLiteral("web"), 44));
    // focusMoved walks this list to decide which group title is highlighted.
    groups_ = {information, phones, internet};

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &AddClientDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &AddClientDialog::reject);

    auto *right = new QVBoxLayout;
    right->addWidget(phones);
    right->addWidget(internet);
    right->addStretch(1);
    auto *body = new QHBoxLayout;
    body->addWidget(information, 1);
    body->addLayout(right, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(strip);
    auto *inner = new QVBoxLayout;
    inner->setContentsMargins(8, 4, 8, 0);
    inner->addLayout(body, 1);
    inner->addWidget(buttons);
    layout->addLayout(inner, 1);
    setFixedSize(661, 533);

    // The connection is kept so the destructor can disconnect it; the lambda receives the widget
    // that now has the focus, or null.
    focusWatch_ =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusMoved(now); });

    // Agents: the trimmed, non-blank agent codes. Users: their names, keyed by id.
    Query query(connection_);
    // The agent combo takes each trimmed "code" value from the list this leaves open, skipping
    // blank codes.
    loadCodeList(query, 2);
    for (; !query.eof(); query.next())
        if (const QString code = query.text(QStringLiteral("code")).trimmed(); !code.isEmpty())
            agent->addItem(code);
    // Users are listed by name with their id as item data, so loadRecord and updateInformation
    // match a user by id, not by text.
    query.open(QStringLiteral("select id, keyfield from users order by keyfield"));
    for (; !query.eof(); query.next())
        user->addItem(query.text(QStringLiteral("keyfield")).trimmed(), query.integer(QStringLiteral("id")));
    query.close();
    // Runs after every combo is filled, since it selects the user and prefix by looking up the
    // items just added.
    loadRecord();
}

QLineEdit *AddClientDialog::addEdit(const QString &column, int maxLength)
{
    // The object name is the column name, and the box is registered under the same key that edit()
    // looks up.
    auto *edit = new QLineEdit(this);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    edit->setObjectName(column);
    edits_.insert(column, edit);
    return edit;
}

QComboBox *AddClientDialog::addYesNo(const QString &column)
{
    auto *box = new QComboBox(this);
    // Yes is index 0 and No is index 1; loadRecord and updateInformation map index 0 to true,
    // index 1 to false, and -1 to null.
    box->addItems({tr("Yes"), tr("No")});
    combos_.insert(column, box);
    return box;
}

void AddClientDialog::loadRecord()
{
    // Every edit first gets the row's trimmed text; the lines below then reformat the postal code
    // and three phones and clear the fax, cellular and other boxes.
    for (auto it = edits_.begin(); it != edits_.end(); ++it)
        it.value()->setText(client_.text(it.key()).trimmed());
    edit(QStringLiteral("zip"))->setText(formatPostalCode(client_.text(QStringLiteral("zip")).trimmed()));
    for (const char *column : {"homephone", "workphone1", "workphone2"})
        edit(QLatin1String(column))->setText(formatPhoneNumber(client_.text(QLatin1String(column)).trimmed()));
    for (const char *column : {"faxphone", "mobilephone", "otherphone"})
        edit(QLatin1String(column))->clear();

    const QVariant line = client_.value(QStringLiteral("line"));
    // Null gives no selection, true selects Business (0), and false selects Personal (1);
    // checkInformation refuses an empty line.
    combo(QStringLiteral("line"))->setCurrentIndex(line.isNull() ? -1 : (line.toBool() ? 0 : 1));
    for (const char *column : {"active", "mailto", "warning"}) {
        const QVariant v = client_.value(QLatin1String(column));
        combo(QLatin1String(column))->setCurrentIndex(v.isNull() ? -1 : (v.toBool() ? 0 : 1));
    }
    // The agent always starts unselected, so checkInformation makes the user pick one.
    combo(QStringLiteral("agentcode"))->setCurrentIndex(-1);
    QComboBox *user = combo(QStringLiteral("userid"));
    // findData gives -1 when the row's user id is not in the list, leaving no user selected.
    user->setCurrentIndex(user->findData(client_.value(QStringLiteral("userid")).toInt()));
    QComboBox *prefix = combo(QStringLiteral("prefix"));
    prefix->setCurrentIndex(prefix->findText(client_.text(QStringLiteral("prefix")).trimmed()));
}

// Always returns false, so a check can end with "return refuse(...)"; the focus goes to the box at
// fault.
bool AddClientDialog::refuse(const QString &message, QWidget *focus)
{
    prompt_.warn(message);
    focus->setFocus();
    return false;
}

// The checks run in a fixed order and stop at the first failure, so the user fixes one box at a
// time.
bool AddClientDialog::checkInformation()
{
    QComboBox *line = combo(QStringLiteral("line"));
    if (line->currentText().trimmed().isEmpty())
        return refuse(tr("You must select a line."), line);
    // Personal (index 1) needs first and last name; Business needs a company name.
    if (line->currentIndex() == 1) {
        if (trimmed(edit(QStringLiteral("firstname"))).isEmpty())
            return refuse(tr("You must enter in a first name."), edit(QStringLiteral("firstname")));
        if (trimmed(edit(QStringLiteral("lastname"))).isEmpty())
            return refuse(tr("You must enter in a last name."), edit(QStringLiteral("lastname")));
    } else if (trimmed(edit(QStringLiteral("company"))).isEmpty()) {
        return refuse(tr("You must enter in a company name."), edit(QStringLiteral("company")));
    }
    if (combo(QStringLiteral("agentcode"))->currentText().trimmed().isEmpty())
        return refuse(tr("You must assign an agent."), combo(QStringLiteral("agentcode")));
    if (combo(QStringLiteral("userid"))->currentIndex() < 0)
        return refuse(tr("You must assign a user."), combo(QStringLiteral("userid")));

    // Entries stored as digits must fit their columns.
    const QList<QPair<QString, QString>> named = {
        {QStringLiteral("homephone"), tr("home phone")},         {QStringLiteral("workphone1"), tr("first work phone")},
        {QStringLiteral("workphone2"), tr("second work phone")}, {QStringLiteral("faxphone"), tr("fax")},
        {QStringLiteral("mobilephone"), tr("cellular phone")},   {QStringLiteral("otherphone"), tr("other phone")}};
    for (const auto &[column, label] : named) {
        const int width = columnWidth(client_, column);
        // Only digits count: with a column width of 10, "(555) 555-12345" holds 11 digits and is
        // refused.
        if (digitsOnly(edit(column)->text()).size() > width)
            return refuse(tr("The %1 number has more than %2 digits.").arg(label).arg(width), edit(column));
    }
    const int zipWidth = columnWidth(client_, QStringLiteral("zip"));
    if (digitsOnly(edit(QStringLiteral("zip"))->text()).size() > zipWidth)
        return refuse(tr("The postal code has more than %1 digits.").arg(zipWidth), edit(QStringLiteral("zip")));
    return true;
}

void AddClientDialog::accept()
{
    // Any exception from the checks, the queries, the counter or the write-back is shown and
    // leaves the dialog open; QDialog::accept runs only after all of these succeed.
    try {
        if (!checkInformation())
            return;
        Query query(connection_);
        if (!confirmNewClientAddress(query, prompt_, client_.text(QStringLiteral("address1")),
                                     client_.text(QStringLiteral("city")), client_.text(QStringLiteral("zip")),
                                     client_.text(QStringLiteral("state")))) {
            reject(); // No: the whole new client is abandoned
            return;
        }
        // Waits a bounded time for a number held by another workstation; the
        // dialog stays open when none comes.
        const int id =
            nextCounterWait(connection_, QStringLiteral("data"), QStringLiteral("id"), prompt_, counterWait_);
        // Zero or less means no number was obtained within counterWait_; the row is left
        // unchanged, so OK can be tried again.
        if (id <= 0) {
            prompt_.warn(tr("No number for the new client could be taken. Please try OK again."));
            return;
        }
        updateInformation(id);
    } catch (const std::exception &e) {
        prompt_.error(errorMessage(e));
        return;
    }
    QDialog::accept();
}

void AddClientDialog::updateInformation(int id)
{
    // The new client is its own group: id and groupid get the same number.
    client_.setValue(QStringLiteral("id"), id);
    client_.setValue(QStringLiteral("groupid"), id);
    const QDate since = since_->date();
    // The minimum date stands for "no date" and is stored as null.
    client_.setValue(QStringLiteral("clientsince"), since > since_->minimumDate() ? QVariant(since) : QVariant());
    for (const char *column : phoneColumns)
        client_.setValue(QLatin1String(column), digitsOnly(edit(QLatin1String(column))->text()));
    client_.setValue(QStringLiteral("zip"), digitsOnly(edit(QStringLiteral("zip"))->text()));

    // These text columns are stored exactly as typed, without trimming.
    for (const char *column : {"lastname", "firstname", "mi", "address1", "address2", "city", "state", "county",
                               "company", "salutation", "sufix", "workext1", "workext2", "email", "web"})
        client_.setValue(QLatin1String(column), edit(QLatin1String(column))->text());
    // Index 0 (Business) stores true; any other index, including none, stores false.
    const bool business = combo(QStringLiteral("line"))->currentIndex() == 0;
    client_.setValue(QStringLiteral("line"), business);
    for (const char *column : {"active", "mailto", "warning"}) {
        const int index = combo(QLatin1String(column))->currentIndex();
        // An unselected flag box (-1) stores null rather than false.
        client_.setValue(QLatin1String(column), index < 0 ? QVariant() : QVariant(index == 0));
    }
    client_.setValue(QStringLiteral("agentcode"), combo(QStringLiteral("agentcode"))->currentText().trimmed());
    client_.setValue(QStringLiteral("userid"), combo(QStringLiteral("userid"))->currentData());
    client_.setValue(QStringLiteral("prefix"), combo(QStringLiteral("prefix"))->currentText());

    // A business client is keyed by its company; a personal one by formClientKeyfield from last
    // name, suffix, first name and initial.
    const QString keyfield =
        business ? trimmed(edit(QStringLiteral("company")))
                 : formClientKeyfield(trimmed(edit(QStringLiteral("lastname"))), trimmed(edit(QStringLiteral("sufix"))),
                                      trimmed(edit(QStringLiteral("firstname"))), edit(QStringLiteral("mi"))->text());
    // Cut to the column width: with a width of 30, a 35-character company keeps its first 30
    // characters.
    client_.setValue(QStringLiteral("keyfield"), keyfield.left(columnWidth(client_, QStringLiteral("keyfield"))));
}

// The focus leaves the dialog's boxes while the base class takes them down,
// after this class's own members are gone: stop watching it first.
AddClientDialog::~AddClientDialog()
{
    disconnect(focusWatch_);
}

void AddClientDialog::focusMoved(QWidget *now)
{
    for (QGroupBox *group : groups_) {
        // now is null when the focus leaves the application, and then no group counts as focused.
        const bool inside = now && group->isAncestorOf(now);
        if (group->property("focusInside").toBool() != inside) {
            group->setProperty("focusInside", inside);
            // Unpolish and polish make the style sheet test the focusInside property again; only
            // groups whose state changed are repolished.
            group->style()->unpolish(group);
            group->style()->polish(group);
        }
    }
}

} // namespace al3
