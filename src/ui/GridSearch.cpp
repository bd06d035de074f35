/*
 * Adds letter-index and type-ahead searching to a table whose rows are ordered by one column. It
 * is parented to the grid and filters the grid's key presses. Each accepted key updates the search
 * text, relocates the selection and restarts a single-shot timer, so the text clears five seconds
 * after the last key. Clicking the strip jumps by the first character of the button's caption.
 */
#include "ui/GridSearch.h"

#include "ui/IndexStrip.h"
#include "ui/TypeAhead.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>

namespace al3 {

GridSearch::GridSearch(QTableWidget *grid, int column) : QObject(grid), grid_(grid), column_(column)
{
    strip_ = new IndexStrip;
    strip_->setUpperCase(true);
    // The strip caption's first character, upper-cased, is the search prefix; "123" therefore
    // jumps to the first row starting with "1". Focus is then returned to the grid so typing
    // continues there.
    connect(strip_, &IndexStrip::buttonClicked, this, [this](int, const QString &caption) {
        locate(QString(IndexStrip::jumpCharacter(caption)));
        grid_->setFocus();
        strip_->update();
    });

    panel_ = new QWidget;
    searchLabel_ = new QLabel;
    notFound_ = new QLabel(QStringLiteral("N  O  T     F  O  U  N  D"));
    notFound_->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    notFound_->hide();
    auto *layout = new QHBoxLayout(panel_);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->addWidget(searchLabel_, 1);
    layout->addWidget(notFound_);
    panel_->setMinimumHeight(notFound_->sizeHint().height());

    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setInterval(5000);
    connect(timer_, &QTimer::timeout, this, &GridSearch::clear);
    grid_->installEventFilter(this);
}

bool GridSearch::notFoundShown() const
{
    // isHidden reflects the label's own hide/show state, whereas isVisible would be false whenever
    // the window itself is not shown.
    return !notFound_->isHidden();
}

bool GridSearch::locate(const QString &text)
{
    for (int row = 0; row < grid_->rowCount(); ++row) {
        const QTableWidgetItem *item = grid_->item(row, column_);
        if (item && item->text().startsWith(text, Qt::CaseInsensitive)) {
            grid_->selectRow(row);
            grid_->scrollToItem(item);
            return true;
        }
    }
    return false;
}

void GridSearch::clear()
{
    timer_->stop();
    searchText_.clear();
    searchLabel_->clear();
    notFound_->hide();
}

bool GridSearch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != grid_ || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Ctrl and Alt combinations return false so the grid still handles them as shortcuts.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    switch (applyTypeAheadKey(searchText_, key->key(), key->text())) {
    case TypeAheadAction::Ignored:
        return false;
    case TypeAheadAction::Cleared:
        clear();
        return true;
    case TypeAheadAction::Appended:
    case TypeAheadAction::Erased:
        break;
    }
    searchLabel_->setText(searchText_);
    // Empty text, for example after erasing the last character, never counts as not found.
    notFound_->setVisible(!searchText_.isEmpty() && !locate(searchText_));
    timer_->start();
    return true;
}

} // namespace al3
