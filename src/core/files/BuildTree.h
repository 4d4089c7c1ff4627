#pragma once

#include "files/FD.h"

#include <memory>
#include <string>
#include <vector>

namespace kelvo {

// Hangs the entries a search put into the root's flat lists into a tree: each
// folder and file under the folder whose path is its parent path, or under
// the root when the search did not report that folder. Children come in the
// order of their paths, compared without regard to ASCII case; the flat
// lists are left in that order too.
void BuildTree(TDir& root);

// Path order of the trees: ASCII letters folded.
bool PathLess(const std::string& a, const std::string& b);
// The path with ASCII letters folded: such paths compare in path order as
// plain bytes do.
std::string FoldedPath(std::string path);
// Orders a root's flat list in path order, equal paths as they were.
void SortByPath(std::vector<std::unique_ptr<TDi>>& entries);
void SortByPath(std::vector<std::unique_ptr<TFi>>& entries);

// The names from below the root down to folder, joined with "/"; empty for
// the root. withRoot starts with the root's own name.
std::string RelativePath(const TDi& folder, bool withRoot = false);

} // namespace kelvo
