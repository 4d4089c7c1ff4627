/*
 * Passes every host call unchanged to the wrapped host, so a subclass overrides only the calls it
 * needs to watch. It also forwards the calls that RunHost answers with defaults; without that, the
 * relay would give RunHost's unattended answers instead of the inner host's. The inner host is
 * held by reference and must outlive the relay.
 */
#pragma once

#include "engine/RunHost.h"

namespace kelvo {

// A host that passes everything on to another: a window that follows one
// run overrides what it needs to see and leaves the rest to the program's.
class RunHostRelay : public RunHost {
public:
    explicit RunHostRelay(RunHost& inner) : inner_(inner) {}

    void ShowStatus(TBackup& entry, const std::string& text, int code) override {
        inner_.ShowStatus(entry, text, code);
    }
    void RepaintRow(TBackup& entry) override { inner_.RepaintRow(entry); }
    std::optional<std::string> AskPassword(TBackup& entry, PasswordKind kind,
                                           const std::string& prompt) override {
        return inner_.AskPassword(entry, kind, prompt);
    }
    bool AskToClose(TBackup& entry, const std::string& application) override {
        return inner_.AskToClose(entry, application);
    }
    void ShowMessage(TBackup& entry, const std::string& text) override {
        inner_.ShowMessage(entry, text);
    }
    OverwriteAnswer AskOverwrite(TBackup& entry, const std::string& target) override {
        return inner_.AskOverwrite(entry, target);
    }
    bool OverwritesAll(TBackup& entry) override { return inner_.OverwritesAll(entry); }
    bool ConfirmSessionEnd(TBackup& entry, const SessionEndNotice& notice) override {
        return inner_.ConfirmSessionEnd(entry, notice);
    }
    RetryAnswer AskRetry(TBackup& entry, const std::string& target,
                         const std::string& reason) override {
        return inner_.AskRetry(entry, target, reason);
    }
    IdentityMapping MapIdentities(TBackup& entry, const std::vector<MailIdentity>& stored,
                                  const std::vector<MailIdentity>& machine) override {
        return inner_.MapIdentities(entry, stored, machine);
    }
    void RunEnded(TBackup& entry, const ReportOutcome& report) override {
        inner_.RunEnded(entry, report);
    }
    void Notify(TBackup& entry, const RunNotification& notification) override {
        inner_.Notify(entry, notification);
    }
    bool AskForDisc(TBackup& entry, const std::string& text) override {
        return inner_.AskForDisc(entry, text);
    }
    // This goes to the inner host's NextDisc rather than to the RunHost default. The default would
    // call this relay's ShowMessage, so a subclass's ShowMessage override does not see next-disc
    // messages.
    void NextDisc(TBackup& entry, const std::string& text) override {
        inner_.NextDisc(entry, text);
    }
    void EntryCurrent(TBackup& entry, const TFD& current) override {
        inner_.EntryCurrent(entry, current);
    }
    void PassFinished(TBackup& entry) override { inner_.PassFinished(entry); }

private:
    // Not owned: the caller keeps the inner host alive for the relay's whole life.
    RunHost& inner_;
};

} // namespace kelvo
