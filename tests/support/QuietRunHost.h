#pragma once

#include "engine/RunHost.h"

namespace kelvo::test {

// A host that shows nothing and declines every question; tests override
// what they look at.
struct QuietRunHost : RunHost {
    void ShowStatus(TBackup&, const std::string&, int) override {}
    void RepaintRow(TBackup&) override {}
    std::optional<std::string> AskPassword(TBackup&, PasswordKind, const std::string&) override {
        return {};
    }
    bool AskToClose(TBackup&, const std::string&) override { return false; }
    void ShowMessage(TBackup&, const std::string&) override {}
    void RunEnded(TBackup&, const ReportOutcome&) override {}
};

} // namespace kelvo::test
