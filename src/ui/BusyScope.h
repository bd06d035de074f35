#pragma once

#include <QList>
#include <QPointer>

class QAction;
class QWidget;

namespace al3 {

// While a long loop runs and lets events through, the window's commands are
// disabled so that nothing starts twice; busy() tells the window to refuse
// closing. Everything that was enabled before is enabled again afterwards.
class BusyScope {
public:
    BusyScope(bool &busy, QWidget *window, const QList<QWidget *> &keepEnabled = {});
    ~BusyScope();
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    bool &busy_;
    QList<QPointer<QWidget>> widgets_;
    QList<QPointer<QAction>> actions_;
};

} // namespace al3
