#pragma once

#include "base/ProgressSink.h"

#include <QPointer>

class QLabel;
class QProgressBar;

namespace al3 {

// Progress of the core shown on a window's bar and label. Every change lets
// pending events through, so the window repaints during long runs.
class WidgetProgress : public ProgressSink {
public:
    WidgetProgress(QProgressBar *bar, QLabel *label);
    void setRange(int minimum, int maximum) override;
    void setPosition(int position) override;
    void setLabel(const QString &text) override;
    int position() const override;

private:
    QPointer<QProgressBar> bar_;
    QPointer<QLabel> label_;
};

} // namespace al3
