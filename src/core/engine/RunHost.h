#pragma once

#include "engine/FinalReport.h"
#include "engine/MailIdentity.h"
#include "engine/PasswordKind.h"
#include "engine/RunNotification.h"

#include <optional>
#include <string>
#include <vector>

namespace kelvo {

class TBackup;
class TFD;

// Answers to "Destination file ... already exists. Overwrite?".
enum class OverwriteAnswer { Yes, No, Cancel, NoToAll, YesToAll };
// Answers to "Cannot write destination file ... . Retry?".
enum class RetryAnswer { Yes, No, Cancel };

// Everything a run does "in the user-interface thread". The calls come from
// the task's worker thread and return when the host has done them: the GUI
// carries them to its own thread and waits, the command line answers at
// once, tests record them.
class RunHost {
public:
    virtual ~RunHost() = default;
    // The text and code (1 working, 2 success, 3 problems) on the task's row.
    virtual void ShowStatus(TBackup& entry, const std::string& text, int code) = 0;
    virtual void RepaintRow(TBackup& entry) = 0;
    // A password of the kind (its caption: PasswordCaption); none when the
    // user declined.
    virtual std::optional<std::string> AskPassword(TBackup& entry, PasswordKind kind,
                                                   const std::string& prompt) = 0;
    // Whether the user closed the application a plug-in needs closed.
    virtual bool AskToClose(TBackup& entry, const std::string& application) = 0;
    virtual void ShowMessage(TBackup& entry, const std::string& text) = 0;
    // A restore met a file that exists; unattended hosts keep it.
    virtual OverwriteAnswer AskOverwrite(TBackup& entry, const std::string& target) {
        (void)entry;
        (void)target;
        return OverwriteAnswer::No;
    }
    // Whether the user chose beforehand to overwrite every file that exists:
    // then even one of the same size and time is written again.
    virtual bool OverwritesAll(TBackup& entry) {
        (void)entry;
        return false;
    }
    // A successful backup is about to log off or power off: false cancels.
    // Unattended hosts let it happen.
    virtual bool ConfirmSessionEnd(TBackup& entry, const SessionEndNotice& notice) {
        (void)entry;
        (void)notice;
        return true;
    }
    // A restore could not write a file for the reason given (the system's
    // words); unattended hosts skip it.
    virtual RetryAnswer AskRetry(TBackup& entry, const std::string& target,
                                 const std::string& reason) {
        (void)entry;
        (void)target;
        (void)reason;
        return RetryAnswer::No;
    }
    // The identities view of a restore: which identity of this machine each
    // stored one goes to. Without a window each goes back to itself.
    virtual IdentityMapping MapIdentities(TBackup& entry, const std::vector<MailIdentity>& stored,
                                          const std::vector<MailIdentity>& machine) {
        (void)entry;
        (void)machine;
        return SameIdentities(stored);
    }
    static IdentityMapping SameIdentities(const std::vector<MailIdentity>& stored) {
        IdentityMapping mapping;
        for (const MailIdentity& identity : stored) {
            mapping.OldIds.push_back(identity.Id);
            mapping.NewIds.push_back(identity.Id);
            mapping.NewNames.push_back(identity.Name);
        }
        return mapping;
    }
    // The end of a run: its report, for sounds, windows and the e-mail report.
    virtual void RunEnded(TBackup& entry, const ReportOutcome& report) = 0;
    // The end-of-run sound and window the task asks for; shown without
    // waiting for the user. The command line has no use for them.
    virtual void Notify(TBackup& entry, const RunNotification& notification) {
        (void)entry;
        (void)notification;
    }
    // A Retry/Cancel question about the disc in the writer (none, or too
    // small); true to try again. Without a user there is no other disc.
    virtual bool AskForDisc(TBackup& entry, const std::string& text) {
        (void)entry;
        (void)text;
        return false;
    }
    // "Please insert your next CD/DVD!": returns when the user has seen it.
    virtual void NextDisc(TBackup& entry, const std::string& text) { ShowMessage(entry, text); }
    // A synchronization is at this entry of the task's trees: its row shows
    // what is happening to it. Called from the run's thread, which waits.
    virtual void EntryCurrent(TBackup& entry, const TFD& current) {
        (void)entry;
        (void)current;
    }
    // After every run of the thread loop, finished or not.
    virtual void PassFinished(TBackup& entry) { (void)entry; }
};

} // namespace kelvo
