/*
 * Asks for a missing FTP password once per run through the host and clears it again at the end.
 * asked_ links the two calls, so Forget clears only a password this object put in.
 */
#include "engine/FtpPassword.h"

#include "engine/Backup.h"
#include "engine/SourceList.h"
#include "files/fDestination.h"
#include "log/MessageTable.h"

namespace kelvo {

void FtpPassword::Ask(TBO& bo) {
    KBT& task = bo.FBackup.Task();
    const auto& settings = task.FDestination.Folder.Endpoint.Ftp;
    // There is nothing to ask without FTP settings, with a password already stored, or with no
    // host to ask.
    if (!settings || !settings->Pass.empty() || !bo.Host())
        return;
    const std::optional<std::string> password =
        bo.Host()->AskPassword(bo.FBackup, PasswordKind::FtpLogin, Msg("_Password_required"));
    // A cancelled prompt leaves the password empty and asked_ unset.
    if (password) {
        settings->Pass = *password; // the endpoint shares these settings
        DestinationEndpoint(task).FFtpSettings = settings;
        asked_ = true;
    }
}

void FtpPassword::Forget(TBO& bo) {
    const auto& settings = bo.FBackup.Task().FDestination.Folder.Endpoint.Ftp;
    if (asked_ && settings)
        settings->Pass.clear();
    asked_ = false;
}

} // namespace kelvo
