/*
 * Holds the checks and the task writes behind the synchronization task editor, so the window only
 * reads fields and shows results. The page and duplicate-name checks answer a Problem naming the
 * message, the field to focus and the page, or none. The list helpers map stored values to list
 * entries and back, and fall back to a default for any value they do not know. The folder setters
 * write into the task only once the typed or chosen path proves to be a folder. ChooseKind,
 * SetLanProtected and SetLanUser together keep the destination endpoint's kind and credentials in
 * step.
 */
#include "sync/SyncEditor.h"

#include "files/Connection.h"
#include "files/FD.h"
#include "log/MessageTable.h"
#include "platform/FileSystem.h"
#include "task/KBT.h"

#include <algorithm>
#include <memory>

namespace kelvo::SyncEditor {

// Checks run in order and the first failure wins. The general and folders pages are the only ones
// tested, so every other page always passes.
std::optional<Problem> ValidatePage(int page, const Fields& fields) {
    if (page == kGeneral) {
        if (fields.Name.empty())
            return Problem{Msg("_EnterTaskName"), "name", page};
        if (fields.Name == "default")
            return Problem{Msg("_TaskNameNotDefault"), "name", page};
    } else if (page == kFolders) {
        if (fields.Kind == kFtpServer && fields.Host.empty())
            return Problem{Msg("_ReEnterHost"), "host", page};
        // If the LAN field still holds the text ChooseKind puts there when LAN is picked, no share
        // has been chosen yet.
        if (fields.Kind == kLanFolder && fields.LanFolder == Msg("_MyNetworkPlaces"))
            return Problem{Msg("_ChooseLanFolder"), "lanFolder", page};
        if (fields.Kind == kLocalFolder && fields.LocalFolder.empty())
            return Problem{Msg("_ChooseFolder"), "localFolder", page};
    }
    return std::nullopt;
}

std::optional<Problem> CheckDuplicateName(const std::string& name,
                                          const std::vector<std::string>& taskNames,
                                          const std::optional<std::string>& editedName) {
    // A comparison with an empty optional never matches, so for a new task every equal name is a
    // duplicate. For example, name "B" with editedName "A" against the list {"A","B"} fails on
    // "B".
    for (const std::string& other : taskNames)
        if (other == name && other != editedName)
            return Problem{Msg("_CantHave2TaskWithSameName"), "name", kGeneral};
    return std::nullopt;
}

const std::vector<std::string>& SyncTypeValues() {
    static const std::vector<std::string> values = {"first", "second", "mirror"};
    return values;
}

const std::vector<std::string>& SyncCollisionValues() {
    static const std::vector<std::string> values = {"skip", "version"};
    return values;
}

void SettleChoices(TmGeneral& general) {
    const auto known = [](const std::vector<std::string>& values, const std::string& value) {
        return std::find(values.begin(), values.end(), value) != values.end();
    };
    // An unknown or empty value falls back to the default, so a stored "both" becomes "first" and
    // the task keeps it from then on.
    if (!known(SyncTypeValues(), general.SyncType))
        general.SyncType = "first";
    if (!known(SyncCollisionValues(), general.SyncCollision))
        general.SyncCollision = "version";
}

bool ShowsCollision(const std::string& syncType) {
    return syncType == "mirror";
}

std::optional<std::string> ChooseKind(KBT& task, int kind, const std::string& backupFolder) {
    TmDestination& destination = task.FDestination;
    // Choosing the current kind again changes nothing and leaves the field text alone.
    if (destination.rb == kind)
        return std::nullopt;
    EndpointSettings& endpoint = destination.Folder.Endpoint;
    destination.rb = kind;
    if (kind == kFtpServer) {
        endpoint.Kind = kFtpServer;
        endpoint.Ftp = std::make_shared<TConnection>();
        return std::nullopt;
    }
    endpoint.Kind = kLocalFolder;
    // LAN starts as an unprotected share: SetLanProtected(false) clears the user and password. The
    // field then shows the placeholder that ValidatePage rejects until a share is picked.
    if (kind == kLanFolder) {
        SetLanProtected(task, false);
        return Msg("_MyNetworkPlaces");
    }
    return backupFolder;
}

bool StoreFolderField(KBT& task, const std::string& text) {
    if (text.empty() || !IsDirectory(text))
        return false;
    std::string path = text;
    // Only one trailing separator is dropped, and a lone "/" stays. For example, "/data/" is
    // stored as "/data".
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    task.FDestination.Folder.SetPath(path);
    return true;
}

void SetLanProtected(KBT& task, bool checked) {
    // Checking the box changes nothing yet; a user name given later through SetLanUser turns the
    // kind to LAN.
    if (checked)
        return;
    EndpointSettings& endpoint = task.FDestination.Folder.Endpoint;
    endpoint.UserName.clear();
    endpoint.Password.clear();
    endpoint.Kind = kLocalFolder;
}

void SetLanUser(KBT& task, const std::string& user) {
    EndpointSettings& endpoint = task.FDestination.Folder.Endpoint;
    endpoint.UserName = user;
    // An empty user makes the share a plain local path again, while any stored password stays.
    endpoint.Kind = user.empty() ? kLocalFolder : kLanFolder;
}

bool SetFirstFolder(KBT& task, const std::string& path) {
    // Only an absolute path to an existing folder is taken, and the new root replaces every source
    // folder the task had.
    if (path.empty() || path.front() != '/' || !IsDirectory(path))
        return false;
    auto root = std::make_unique<TDir>(1);
    root->SetPath(path);
    task.FSource.Folders.clear();
    task.FSource.Folders.push_back(std::move(root));
    return true;
}

std::string FirstFolder(const KBT& task) {
    return task.FSource.Folders.empty() ? std::string() : task.FSource.Folders[0]->FullName();
}

const std::vector<std::string>& ShowEntries() {
    static const std::vector<std::string> entries = {"Show Nothing", "Show Tray Window",
                                                     "Show Popup Window"};
    return entries;
}

int ShowEntryOf(const std::string& value) {
    return value == "Tray" ? 1 : value == "Popup" ? 2 : 0;
}

std::string ShowValueOf(int entry) {
    return entry == 1 ? "Tray" : entry == 2 ? "Popup" : "";
}

const std::vector<std::string>& Priorities() {
    static const std::vector<std::string> entries = {"Low", "Normal", "High"};
    return entries;
}

int PriorityEntryOf(const std::string& value) {
    const auto& entries = Priorities();
    const auto found = std::find(entries.begin(), entries.end(), value);
    // The position in the list is the entry index, so "High" gives 2 and an unknown value gives 1,
    // which is "Normal".
    return found == entries.end() ? 1 : static_cast<int>(found - entries.begin());
}

} // namespace kelvo::SyncEditor
