#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace kelvo {

// The tri-state choice of the files-and-folders picker: a set of chosen
// paths, each standing for itself and everything below it. A folder is
// checked when it or a folder above it is chosen, partly checked when a
// choice lies below it. Checking and unchecking propagate up and down: a
// folder whose entries are all checked becomes one choice; unchecking an
// entry of a chosen folder leaves its siblings chosen.
class PathSelection {
public:
    enum class State { Unchecked, Partial, Checked };
    // The entries of a folder, as full paths (hidden ones too).
    using Lister = std::function<std::vector<std::string>(const std::string& folder)>;

    explicit PathSelection(Lister lister);

    State StateOf(const std::string& path) const;
    void Check(const std::string& path);
    void Uncheck(const std::string& path);
    // The chosen paths in tree order: a folder before what lies below it,
    // and never a path below a chosen one.
    std::vector<std::string> Chosen() const;
    // Chooses exactly these paths (the task's items), as checking each would.
    void Choose(const std::vector<std::string>& paths);

private:
    static std::string Parent(const std::string& path);
    static bool Below(const std::string& path, const std::string& folder);
    bool Covered(const std::string& path) const;
    void Merge(const std::string& folder);

    Lister lister_;
    std::set<std::string> chosen_;
};

} // namespace kelvo
