#pragma once

#include <QString>

namespace al3 {

// How the core talks to a person: the window passes message boxes, the
// headless run prints to the terminal, tests pass a scripted prompt.
class Prompt {
public:
    virtual ~Prompt() = default;
    // A Yes/No question; true for Yes.
    virtual bool confirm(const QString &text) = 0;
    virtual void warn(const QString &text) = 0;
    virtual void error(const QString &text) = 0;
    virtual void inform(const QString &text) = 0;
};

// Writes every message to standard error; answers questions with a fixed answer.
class TerminalPrompt : public Prompt {
public:
    explicit TerminalPrompt(bool answer = false) : answer_(answer) {}
    bool confirm(const QString &text) override;
    void warn(const QString &text) override;
    void error(const QString &text) override;
    void inform(const QString &text) override;

private:
    bool answer_;
};

} // namespace al3
