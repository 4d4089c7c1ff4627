#pragma once

#include <string>
#include <vector>

namespace kelvo {

// Where a restore puts what a backup kept of an original path: the path
// itself, or below the folder the user chose, with the whole original path
// or only the part below each source folder.
class RestoreTargets {
public:
    RestoreTargets(std::string target, bool keepFolders, std::vector<std::string> sourceFolders);

    bool ToOriginalPlace() const { return target_.empty(); }
    const std::string& Target() const { return target_; }
    // A source folder: the folder, T/original path, or T/its name.
    std::string ForFolder(const std::string& original) const;
    // A single file: the file, T/original path, or T/its name.
    std::string ForFile(const std::string& original) const;
    // An archive member's original path: below the first source folder it
    // lies in, that folder's part becomes T/its name; else T/its file name.
    std::string ForMember(const std::string& original) const;

private:
    std::string target_; // without trailing "/"; empty: the original place
    bool keepFolders_;
    std::vector<std::string> sources_;
};

// The original path of a stored name (the stored-path rule put back): "/"
// before it. Empty for names that are no path of ours: "..", "." or empty
// parts, or a name that begins with "/".
std::string OriginalOfStored(const std::string& stored);

// Whether the stored name belongs to plug-in data: its first part is "Plug".
bool IsPlugInData(const std::string& stored);

} // namespace kelvo
