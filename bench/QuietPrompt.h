#pragma once

#include "base/Prompt.h"

// Answers yes and shows nothing: a measured run is unattended.
class QuietPrompt : public al3::Prompt {
public:
    bool confirm(const QString &) override { return true; }
    void warn(const QString &) override {}
    void error(const QString &) override {}
    void inform(const QString &) override {}
};
