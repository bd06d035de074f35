/*
 * Shows a fixed-size picker of clients in name order over a paged ClientListModel, with a pane
 * that describes the current client and, optionally, a pane for an AL3 transaction's insured name
 * and address. prepare() resets the result, reads the transaction data and chooses a starting
 * client: the given id, else a confident suggestion, else the first name that matches the insured
 * name's beginning. It then positions the grid on that client. Keys typed into the grid drive a
 * type-ahead search, the index strip jumps by letter, and scrolling to the top reads earlier
 * pages. accept() and reject() leave either the chosen id and keyfield or -1 and "ASSIGN".
 */
#include "ui/ClientPickerDialog.h"

#include "assign/ClientFromTransaction.h"
#include "assign/ClientSuggestions.h"
#include "base/ErrorMessage.h"
#include "base/Prompt.h"
#include "format/NameRules.h"
#include "html/HtmlBuilder.h"
#include "html/TemplateProducer.h"
#include "store/Connection.h"
#include "store/Query.h"
#include "ui/ClientListModel.h"
#include "ui/IndexStrip.h"
#include "ui/TypeAhead.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlField>
#include <QTableView>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace al3 {

namespace {

// The pane is display only: it has no scroll bars, takes no focus, follows no links and keeps a
// fixed height, so the template must fit.
QTextBrowser *makePane(QWidget *parent, const QColor &textColour, int height)
{
    auto *pane = new QTextBrowser(parent);
    pane->setFrameShape(QFrame::NoFrame);
    pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane->setOpenLinks(false);
    pane->setFixedHeight(height);
    pane->setFocusPolicy(Qt::NoFocus);
    pane->document()->setDocumentMargin(2);
    QPalette p = pane->palette();
    p.setColor(QPalette::Text, textColour);
    p.setColor(QPalette::Base, Qt::white);
    pane->setPalette(p);
    QFont font(QStringLiteral("Calibri"));
    font.setPointSize(8);
    pane->document()->setDefaultFont(font);
    return pane;
}

// Display texts of a client's columns for the pane: postal codes and phone
// numbers in their display forms.
QMap<QString, QString> clientDisplay(const QSqlRecord &record)
{
    // Field names are lower-cased so that a column named ZIP or HomePhone still gets the
    // postal-code or phone display form.
    QMap<QString, QString> columns;
    for (int i = 0; i < record.count(); ++i) {
        const QString name = record.fieldName(i).toLower();
        const QVariant value = record.value(i);
        if (name == QLatin1String("zip"))
            columns.insert(name, formatPostalCode(value.toString().trimmed()));
        else if (name.endsWith(QLatin1String("phone")))
            columns.insert(name, formatPhoneNumber(value.toString().trimmed()));
        else
            columns.insert(name, TemplateProducer::displayText(value));
    }
    return columns;
}

} // namespace

ClientPickerDialog::ClientPickerDialog(Connection &connection, const QString &htmlPath, Prompt &prompt, QWidget *parent)
    : QDialog(parent), connection_(connection), htmlPath_(htmlPath), prompt_(prompt), directory_(connection)
{
    setWindowTitle(tr("Clients"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    model_ = new ClientListModel(directory_, this);
    grid_ = new QTableView(this);
    grid_->setModel(model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    // Rows are the font's height plus 4 pixels tall, which keeps the list compact.
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 4);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->horizontalHeader()->setHighlightSections(false);
    grid_->setShowGrid(false);
    // Tab leaves the grid instead of moving between cells, so focus can reach the buttons.
    grid_->setTabKeyNavigation(false);
    // The filter takes the grid's typing for the type-ahead search before the view can act on it.
    grid_->installEventFilter(this);

    strip_ = new IndexStrip(this);
    strip_->setFixedWidth(25);
    strip_->setButtonGap(2);
    strip_->setBorderWidth(0);
    strip_->setUpperCase(true);
    strip_->setPalette(white);

    searchStrip_ = new QLabel(QStringLiteral(" "), this);
    searchStrip_->setFixedHeight(22);
    searchStrip_->setAutoFillBackground(true);
    QPalette grey = searchStrip_->palette();
    grey.setColor(QPalette::Window, QColor(215, 215, 215));
    searchStrip_->setPalette(grey);
    // The label sits inside the grey strip and is hidden until a search finds no client.
    notFound_ = new QLabel(QStringLiteral("N  O  T     F  O  U  N  D"), searchStrip_);
    notFound_->setAlignment(Qt::AlignCenter);
    QPalette red = notFound_->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    notFound_->setPalette(red);
    QFont bold = notFound_->font();
    bold.setBold(true);
    notFound_->setFont(bold);
    auto *stripLayout = new QHBoxLayout(searchStrip_);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->addWidget(notFound_);
    notFound_->hide();

    clientPane_ = makePane(this, Qt::blue, 76);
    al3Pane_ = makePane(this, Qt::black, 75);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // The separator line is kept on the pane so that prepare() can show or hide it together with
    // the AL3 pane.
    al3Pane_->setProperty("line", QVariant::fromValue<QObject *>(line));

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(tr("Ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &ClientPickerDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ClientPickerDialog::reject);

    auto *top = new QHBoxLayout;
    top->setSpacing(0);
    top->addWidget(grid_);
    top->addWidget(strip_);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 6);
    layout->setSpacing(2);
    layout->addLayout(top, 1);
    layout->addWidget(searchStrip_);
    layout->addWidget(clientPane_);
    layout->addWidget(line);
    layout->addWidget(al3Pane_);
    layout->addSpacing(4);
    layout->addWidget(buttons);
    setFixedSize(248, 519);

    // Single shot, and restarted on each keystroke, so the search text clears 5 seconds after the
    // last key.
    clearTimer_ = new QTimer(this);
    clearTimer_->setSingleShot(true);
    clearTimer_->setInterval(5000);
    connect(clearTimer_, &QTimer::timeout, this, &ClientPickerDialog::clearSearch);
    connect(strip_, &IndexStrip::buttonClicked, this, &ClientPickerDialog::indexClicked);
    connect(grid_, &QTableView::doubleClicked, this, &ClientPickerDialog::accept);
    connect(grid_->verticalScrollBar(), &QScrollBar::valueChanged, this, &ClientPickerDialog::scrolled);
    // Any change of current row, by keys, mouse or a jump, rebuilds the client pane.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { showClient(); });
}

ClientPickerDialog::~ClientPickerDialog() = default;

void ClientPickerDialog::prepare(bool showAl3Information, int clientId, int transactionId)
{
    // Reset on each opening so that a dialog used again does not report the previous choice.
    resultClientId_ = -1;
    resultKeyfield_ = QStringLiteral("ASSIGN");
    showAl3_ = showAl3Information;
    al3Name_.clear();
    al3AddressRecord_.clear();
    al3Pane_->setVisible(showAl3_);
    if (auto *line = qobject_cast<QWidget *>(al3Pane_->property("line").value<QObject *>()))
        line->setVisible(showAl3_);
    if (showAl3_) {
        Query query(connection_);
        // The transaction id is substituted as a number into the AL3 transactions table query.
        query.open(QStringLiteral("select keyfield_search from al3data\\al3transactions where transaction_id=%1")
                       .arg(transactionId));
        if (!query.eof())
            al3Name_ = query.text(QStringLiteral("keyfield_search"));
        // The address is read for the transaction even when no name row was found.
        al3AddressRecord_ = fetchInsuredAddressLine(query, transactionId);
    }

    // Read afresh on every opening: clients made elsewhere meanwhile appear.
    std::optional<ClientEntry> start = clientId > 0 ? directory_.byId(clientId) : std::nullopt;
    // A suggestion is only considered when no valid client id was given and AL3 information is
    // shown.
    if (!start && showAl3_ && transactionId > 0) {
        // A suggestion that leaves little doubt beats a guess from the name's first letters.
        const QList<ClientSuggestion> suggested = ClientSuggestions(connection_).forTransaction(transactionId);
        if (!suggested.isEmpty() && suggested.first().confident)
            start = directory_.byId(suggested.first().clientId);
    }
    const QString name = al3Name_.trimmed();
    if (!start && !name.isEmpty()) {
        // The last three characters are dropped: "SMITHSON" searches "SMITHS". A name of three
        // characters or fewer gives an empty partial and goes straight to its first letter.
        const QString partial = name.left(name.size() - 3);
        if (!partial.isEmpty())
            start = directory_.firstStartingWith(partial);
        // When nothing matches even the first letter, start stays empty and the list opens at the
        // first client.
        if (!start)
            start = directory_.firstStartingWith(name.left(1));
    }
    if (start) {
        jumpTo(*start);
    } else {
        model_->reload();
        if (model_->rowCount() > 0)
            grid_->setCurrentIndex(model_->index(0, 0));
    }
    // Called directly, because the current row may be the same as at a previous opening, and then
    // currentRowChanged is not emitted.
    showClient();
    if (showAl3_)
        showAl3Pane();
    // Focus is on the grid so typing goes straight into the type-ahead search.
    grid_->setFocus();
}

int ClientPickerDialog::showModalAndJumpToClient(bool showAl3Information, int clientId, int transactionId)
{
    prepare(showAl3Information, clientId, transactionId);
    return exec();
}

int ClientPickerDialog::currentClientId() const
{
    const QModelIndex current = grid_->currentIndex();
    // -1 when the grid has no current row, as in an empty list.
    return current.isValid() ? model_->entry(current.row()).id : -1;
}

bool ClientPickerDialog::notFoundShown() const
{
    return !notFound_->isHidden();
}

void ClientPickerDialog::accept()
{
    const QModelIndex current = grid_->currentIndex();
    if (!current.isValid())
        return; // nothing to choose in an empty list
    const ClientEntry chosen = model_->entry(current.row());
    resultClientId_ = chosen.id;
    resultKeyfield_ = chosen.keyfield;
    QDialog::accept();
}

void ClientPickerDialog::reject()
{
    // Cancel, Escape and the window's close button all leave without a client.
    resultClientId_ = -1;
    // The result is cleared here as well, so a dialog reused after a choice reports nothing when
    // it is left without one.
    resultKeyfield_ = QStringLiteral("ASSIGN");
    QDialog::reject();
}

bool ClientPickerDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const int k = key->key();
        // Navigation keys, Tab and Escape go to the view as usual, so Escape still reaches the
        // dialog and rejects it.
        const bool navigation = k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_PageUp || k == Qt::Key_PageDown ||
                                k == Qt::Key_Home || k == Qt::Key_End || k == Qt::Key_Tab || k == Qt::Key_Backtab ||
                                k == Qt::Key_Escape;
        // Every other key without Ctrl or Alt is consumed, Enter included, so Enter in the grid
        // never presses Ok.
        if (!navigation && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            typeAheadKey(k, key->text());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ClientPickerDialog::typeAheadKey(int qtKey, const QString &keyText)
{
    // The timer stops while the key is handled and restarts at the end, so the 5 seconds count
    // from the last key.
    clearTimer_->stop();
    const TypeAheadAction action = applyTypeAheadKey(searchText_, qtKey, keyText);
    if (action == TypeAheadAction::Cleared) {
        clearSearch();
        return; // Enter only clears, and leaves the timer stopped
    }
    // After erasing, the earlier not-found state no longer holds; the shorter text is searched
    // again below.
    if (action == TypeAheadAction::Erased)
        notFound_->hide();
    if (!searchText_.trimmed().isEmpty()) {
        searchStrip_->setText(QLatin1Char(' ') + searchText_);
        try {
            // Each keystroke jumps to the first client with the whole typed prefix. On a miss the
            // grid keeps its position and the red label shows.
            notFound_->setVisible(!jumpToPrefix(searchText_));
        } catch (const std::exception &e) {
            // A database error is reported through the prompt instead of escaping from the event
            // filter.
            report(e);
        }
    } else {
        searchStrip_->setText(QStringLiteral(" "));
    }
    clearTimer_->start();
}

void ClientPickerDialog::clearSearch()
{
    clearTimer_->stop();
    notFound_->hide();
    searchStrip_->setText(QStringLiteral(" "));
    searchText_.clear();
}

void ClientPickerDialog::jumpTo(const ClientEntry &client)
{
    // positionOn() reuses the rows already held when the client is among them; otherwise it reads
    // the pages around the client.
    const int row = model_->positionOn(client);
    const QModelIndex index = model_->index(row, 0);
    grid_->setCurrentIndex(index);
    // The client is scrolled to the top line so that the names after it are visible.
    grid_->scrollTo(index, QAbstractItemView::PositionAtTop);
}

bool ClientPickerDialog::jumpToPrefix(const QString &prefix)
{
    const std::optional<ClientEntry> found = directory_.firstStartingWith(prefix);
    if (found)
        jumpTo(*found);
    return found.has_value();
}

void ClientPickerDialog::indexClicked(int, const QString &caption)
{
    try {
        // The caption's jump character is searched as a one-character prefix. A letter with no
        // clients leaves the position unchanged and shows no not-found label.
        jumpToPrefix(QString(IndexStrip::jumpCharacter(caption)));
    } catch (const std::exception &e) {
        report(e);
    }
    // Repaints the strip so that its button returns to its normal look after the click.
    strip_->update();
}

void ClientPickerDialog::scrolled(int value)
{
    // Earlier rows are read only when the view is at the very top and the model has not yet
    // reached the first client.
    if (value != grid_->verticalScrollBar()->minimum() || model_->atStart())
        return;
    try {
        const int added = model_->fetchEarlier();
        if (added > 0)
            grid_->verticalScrollBar()->setValue(grid_->verticalScrollBar()->value() + added);
    } catch (const std::exception &e) {
        report(e);
    }
}

void ClientPickerDialog::showClient()
{
    // With no current row the template is produced without a row, which gives an empty client
    // pane.
    const int id = currentClientId();
    try {
        TemplateProducer producer(
            [this](const QString &tag, const TemplateProducer::TagParams &) -> std::optional<QString> {
                // Only the image tag is answered here; every other tag is left to the row set
                // below.
                if (tag == QLatin1String("imagefile"))
                    return buildImageSource(htmlPath_, QStringLiteral("pelmoralogo.jpg"));
                return std::nullopt;
            });
        producer.setTemplateFile(QDir(htmlPath_).filePath(QStringLiteral("al3clientinfo.html")));
        // The client's record is read by id each time the row changes and turned into display
        // texts.
        if (id >= 0)
            producer.setRow(clientDisplay(directory_.record(id)));
        clientPane_->setHtml(producer.produce());
    } catch (const std::exception &e) {
        // A failure to read or produce is shown in the pane instead of being raised.
        clientPane_->setPlainText(errorMessage(e));
    }
}

void ClientPickerDialog::showAl3Pane()
{
    // Fills the same template with the transaction's insured name and address. Names and address
    // lines are proper-cased, state and postal code are kept as they are, and every value is
    // HTML-escaped.
    const InsuredAddress address = InsuredAddress::fromRecord(al3AddressRecord_);
    const QMap<QString, QString> values{
        {QStringLiteral("keyfield"), properCaseName(al3Name_.trimmed())},
        {QStringLiteral("address1"), properCaseName(address.address1)},
        {QStringLiteral("address2"), properCaseName(address.address2)},
        {QStringLiteral("city"), properCaseName(address.city)},
        {QStringLiteral("state"), address.state},
        {QStringLiteral("zip"), address.postalCode},
    };
    TemplateProducer producer(
        [this, values](const QString &tag, const TemplateProducer::TagParams &) -> std::optional<QString> {
            if (tag == QLatin1String("imagefile"))
                return buildImageSource(htmlPath_, QStringLiteral("acordlogo.jpg"));
            if (const auto it = values.find(tag); it != values.end())
                return htmlEscape(*it);
            return std::nullopt;
        });
    producer.setTemplateFile(QDir(htmlPath_).filePath(QStringLiteral("al3clientinfo.html")));
    try {
        // A template or read error shows as plain text in the pane.
        al3Pane_->setHtml(producer.produce());
    } catch (const std::exception &e) {
        al3Pane_->setPlainText(errorMessage(e));
    }
}

void ClientPickerDialog::report(const std::exception &e)
{
    // Errors from type-ahead, index jumps and scrolling go to the user through the prompt, and the
    // dialog stays open.
    prompt_.error(errorMessage(e));
}

} // namespace al3
