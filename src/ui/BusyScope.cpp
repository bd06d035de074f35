/*
 * Marks a window busy for the life of the scope. The constructor sets the shared flag and disables
 * every enabled action, button, item view, line edit and menu bar under the window, except those
 * in keepEnabled. The destructor enables again only what it disabled, skipping anything deleted
 * meanwhile, and clears the flag.
 */
#include "ui/BusyScope.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QLineEdit>
#include <QMenuBar>
#include <QWidget>

namespace al3 {

BusyScope::BusyScope(bool &busy, QWidget *window, const QList<QWidget *> &keepEnabled) : busy_(busy)
{
    busy_ = true;
    // With no window only the flag is set, so the lists stay empty and the destructor just clears
    // the flag.
    if (!window)
        return;
    for (QAction *action : window->findChildren<QAction *>()) {
        // Only controls enabled now are recorded, so one that was already disabled stays disabled
        // after the scope ends; separators are left alone.
        if (action->isEnabled() && !action->isSeparator()) {
            action->setEnabled(false);
            actions_ << action;
        }
    }
    QList<QWidget *> commands;
    for (QWidget *w : window->findChildren<QAbstractButton *>())
        commands << w;
    for (QWidget *w : window->findChildren<QAbstractItemView *>())
        commands << w;
    for (QWidget *w : window->findChildren<QLineEdit *>())
        commands << w;
    for (QWidget *w : window->findChildren<QMenuBar *>())
        commands << w;
    for (QWidget *w : std::as_const(commands)) {
        if (w->isEnabled() && !keepEnabled.contains(w)) {
            w->setEnabled(false);
            widgets_ << w;
        }
    }
}

BusyScope::~BusyScope()
{
    // A QPointer turns null when its object is deleted, so a widget destroyed during the busy loop
    // is skipped.
    for (const QPointer<QWidget> &w : std::as_const(widgets_)) {
        if (w)
            w->setEnabled(true);
    }
    for (const QPointer<QAction> &a : std::as_const(actions_)) {
        if (a)
            a->setEnabled(true);
    }
    busy_ = false;
}

} // namespace al3
