/*
 * Backs the decryption tool: it derives the ZIP's name for an encrypted container, picks the input
 * to offer for a task, and runs the decryption. DecryptArchiveFile writes the ZIP under a work
 * name beside the output. It tests that ZIP when the container is of the first version, and only
 * then renames it onto the output path. A failed or stopped run therefore leaves any earlier ZIP
 * in place.
 */
#include "restore/DecryptTool.h"

#include "restore/BackupLocation.h"

#include "crypto/Container.h"
#include "files/FolderListing.h"
#include "files/zip/ZipError.h"
#include "files/zip/ZipReader.h"
#include "log/MessageTable.h"
#include "platform/FileSystem.h"
#include "task/KBT.h"
#include "util/TextReplace.h"
#include "util/WorkName.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

namespace kelvo {

std::string DecryptedPath(const std::string& input, const std::string& outputFolder) {
    const std::string name = NameOfPath(input);
    const size_t dot = name.rfind('.');
    // "a.kbc" becomes "a.zip"; a name with no dot, or whose only dot leads it like ".kbc", gets
    // ".zip" appended.
    const std::string output = dot == std::string::npos || dot == 0
                                   ? name + ".zip"
                                   : ReplaceAll(name, name.substr(dot), ".zip");
    return ChildPath(outputFolder, output);
}

std::string DecryptInputFor(const KBT& task) {
    // Only an AES archive task has a container to offer; front() is the newest stack's name.
    if (task.FDestination.Archive.FSecurity != "AES" || task.FDestination.dtype == kPlainCopies)
        return {};
    return ChildPath(BackupLocation::Folder(task), BackupLocation::ArchiveNames(task).front());
}

DecryptOutcome DecryptArchiveFile(const DecryptRequest& request,
                                  const std::function<bool(const std::string&)>& mayOverwrite,
                                  const ContainerProgress& progress) {
    if (request.Input.empty() || !IsRegularFile(request.Input))
        return {false, Msg("_Please_select_a_valid_input_file"), ""};
    if (request.OutputFolder.empty())
        return {false, Msg("_Output_folder_required"), "output"};
    if (request.Password.empty())
        return {false, Msg("_Password_required"), "password"};
    const std::string output = DecryptedPath(request.Input, request.OutputFolder);
    // Decrypting onto the input itself is refused: input "f/x.zip" with output folder "f" maps
    // back to "f/x.zip".
    if (output == request.Input)
        return {false, Msg("_Please_select_a_valid_input_file"), ""};
    // Without a mayOverwrite callback, or when it declines, an existing ZIP ends the run with an
    // empty message.
    if (IsRegularFile(output) && !(mayOverwrite && mayOverwrite(Msg("_WantToOverWrite"))))
        return {false, "", ""};
    if (!IsRegularFile(request.Input))
        return {false, Msg("_WrongInputFile"), ""};
    // Made beside the output and checked before it takes the output's name.
    const std::string staged = WorkName(output);
    try {
        const std::string error =
            DecryptArchiveTo(request.Input, staged, request.Password, progress);
        if (!error.empty()) // said of the ZIP the user asked for, not of its work name
            return {false, ReplaceAll(error, staged, output), ""};
        if (IsVersion1Container(request.Input))
            ZipReader(staged).Test("");
    } catch (const ContainerStopped& stop) {
        return {false, stop.what(), ""};
    } catch (const ZipError& error) {
        ::unlink(staged.c_str());
        return {false, Msg("_ArchiveDamaged") + " (" + error.what() + ")", ""};
    } catch (const std::exception& error) {
        ::unlink(staged.c_str());
        return {false, error.what(), ""};
    }
    // rename replaces any existing output in one step; when it fails, the work file is removed and
    // errno's text is reported.
    if (::rename(staged.c_str(), output.c_str()) != 0) {
        ::unlink(staged.c_str());
        return {false, "Cannot write " + output + ": " + std::strerror(errno), ""};
    }
    return {true, Msg("_File_decrypted"), ""};
}

} // namespace kelvo
