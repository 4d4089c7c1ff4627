/*
 * Implements the decrypt subcommand. It creates the output folder when one is needed, reads the
 * password, then decrypts with a percentage on a terminal and stops at Ctrl+C. The exit code is
 * success, stopped or errors.
 */
#include "Commands.h"
#include "Interrupt.h"
#include "PasswordSource.h"

#include "files/LocalFiles.h"
#include "platform/FileSystem.h"
#include "restore/DecryptTool.h"

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <iostream>
#include <unistd.h>

namespace kelvo::cli {

int RunDecrypt(const std::string& input, const std::string& outputFolder,
               const std::string& passwordFile) {
    DecryptRequest request{input, outputFolder, ""};
    // Made as restore --to makes its folder, once there is something to put in it.
    if (!outputFolder.empty() && IsRegularFile(input) && !IsDirectory(outputFolder) &&
        !MakeFolders(outputFolder)) {
        std::cerr << "Cannot create the folder " << outputFolder << ": " << std::strerror(errno)
                  << "\n";
        return kExitErrors;
    }
    // The password is asked only when both paths are given; no answer counts as an empty password.
    if (!outputFolder.empty() && !input.empty())
        request.Password = PasswordSource(passwordFile).Ask("Password: ").value_or("");
    // Ctrl+C stops it between two pieces, and nothing half-made is left.
    CatchInterrupt();
    const bool terminal = ::isatty(STDERR_FILENO);
    const auto progress = [terminal](uint64_t done, uint64_t total) {
        if (terminal)
            std::cerr << "\rDecrypting " << done * 100 / std::max<uint64_t>(total, 1) << " %"
                      << (done == total ? "\n" : "") << std::flush;
        // Returning false after Ctrl+C asks the decryption to stop.
        return !Interrupted();
    };
    const DecryptOutcome outcome = DecryptArchiveFile(
        request,
        [](const std::string& question) {
            const auto answer = AskTerminal(question + " (y/n) ", true);
            if (!answer)
                std::cerr << "No terminal to ask: the existing ZIP is kept.\n";
            // Only y, Y or yes allows replacing an existing ZIP.
            return answer && (*answer == "y" || *answer == "Y" || *answer == "yes");
        },
        progress);
    if (!outcome.Message.empty())
        (outcome.Decrypted ? std::cout : std::cerr) << outcome.Message << "\n";
    if (outcome.Decrypted)
        std::cout << DecryptedPath(input, outputFolder) << "\n";
    if (outcome.Decrypted)
        return kExitSuccess;
    return Interrupted() ? kExitStopped : kExitErrors;
}

} // namespace kelvo::cli
