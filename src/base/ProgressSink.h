#pragma once

#include <QString>

namespace al3 {

// Where long operations report how far they are. The window's version
// moves a progress bar and lets pending events through so the window repaints.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void setRange(int minimum, int maximum) = 0; // position goes to 0
    virtual void setPosition(int position) = 0;
    virtual void setLabel(const QString &text) = 0;
    virtual int position() const = 0;
    void step(int by = 1) { setPosition(position() + by); }
};

class NullProgress : public ProgressSink {
public:
    void setRange(int, int) override { position_ = 0; }
    void setPosition(int position) override { position_ = position; }
    void setLabel(const QString &) override {}
    int position() const override { return position_; }

private:
    int position_ = 0;
};

void setProgressRange(int minimum, int maximum, ProgressSink &bar);
void stepProgress(int step, ProgressSink &bar);
void setProgressPosition(int position, ProgressSink &bar);

} // namespace al3
