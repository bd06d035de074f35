#pragma once

#include <QObject>
#include <QString>

class QLabel;
class QTableWidget;
class QTimer;
class QWidget;

namespace al3 {

class IndexStrip;

// Finding a row of a grid sorted by one column: the index strip beside it
// jumps to the first row starting with the button's character, and keys typed
// in the grid build a search text (shown below the grid, cleared after five
// seconds or by Enter) that moves to the first row starting with it, or shows
// the not-found label.
class GridSearch : public QObject {
    Q_OBJECT

public:
    explicit GridSearch(QTableWidget *grid, int column = 0);

    void setColumn(int column) { column_ = column; }
    // The strip, search text and not-found label below the grid, ready to lay out.
    IndexStrip *strip() const { return strip_; }
    QWidget *searchPanel() const { return panel_; }
    const QString &searchText() const { return searchText_; }
    bool notFoundShown() const;

    // Moves to the first row whose column starts with the text (letter case
    // aside); false when there is none.
    bool locate(const QString &text);
    void clear();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTableWidget *grid_;
    int column_;
    IndexStrip *strip_ = nullptr;
    QWidget *panel_ = nullptr;
    QLabel *searchLabel_ = nullptr;
    QLabel *notFound_ = nullptr;
    QTimer *timer_ = nullptr;
    QString searchText_;
};

} // namespace al3
