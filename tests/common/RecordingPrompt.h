/*
 * A Prompt for tests that stores every message in the list of its kind and answers confirm() from
 * the queued answers in order, then with the constructor's fallback once the queue is empty; all()
 * joins the lists as questions, warnings, errors, then informations.
 */
#pragma once

#include "base/Prompt.h"

#include <QList>
#include <QStringList>

namespace al3::test {

// Records every message; answers questions from a script (then with `fallback`).
class RecordingPrompt : public Prompt {
public:
    explicit RecordingPrompt(bool fallback = false) : fallback_(fallback) {}
    bool confirm(const QString &text) override
    {
        questions << text;
        return answers.isEmpty() ? fallback_ : answers.takeFirst();
    }
    void warn(const QString &text) override { warnings << text; }
    void error(const QString &text) override { errors << text; }
    void inform(const QString &text) override { informations << text; }
    QStringList all() const { return questions + warnings + errors + informations; }

    QList<bool> answers;
    QStringList questions, warnings, errors, informations;

private:
    bool fallback_;
};

} // namespace al3::test
