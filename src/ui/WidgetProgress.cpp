/*
 * Forwards core progress to a bar and a label, each optional and held by QPointer so a destroyed
 * widget is skipped, and lets pending events run after every change.
 */
#include "ui/WidgetProgress.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

namespace al3 {

WidgetProgress::WidgetProgress(QProgressBar *bar, QLabel *label) : bar_(bar), label_(label) {}

void WidgetProgress::setRange(int minimum, int maximum)
{
    if (bar_) {
        // A maximum below the minimum is raised to it: setRange(5, 2) gives the range 5..5.
        bar_->setRange(minimum, qMax(minimum, maximum));
        bar_->setValue(minimum);
    }
    QCoreApplication::processEvents();
}

void WidgetProgress::setPosition(int position)
{
    if (bar_)
        bar_->setValue(qBound(bar_->minimum(), position, bar_->maximum()));
    QCoreApplication::processEvents();
}

void WidgetProgress::setLabel(const QString &text)
{
    if (label_)
        label_->setText(text);
    QCoreApplication::processEvents();
}

int WidgetProgress::position() const
{
    return bar_ ? bar_->value() : 0;
}

} // namespace al3
