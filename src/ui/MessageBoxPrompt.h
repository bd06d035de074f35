#pragma once

#include "base/Prompt.h"

#include <QPointer>

class QWidget;

namespace al3 {

// The four kinds of message boxes: Yes/No question, warning, error, information.
class MessageBoxPrompt : public Prompt {
public:
    explicit MessageBoxPrompt(QWidget *parent = nullptr) : parent_(parent) {}
    void setParent(QWidget *parent) { parent_ = parent; }
    bool confirm(const QString &text) override;
    void warn(const QString &text) override;
    void error(const QString &text) override;
    void inform(const QString &text) override;

private:
    QPointer<QWidget> parent_;
};

} // namespace al3
