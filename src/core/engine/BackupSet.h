#pragma once

#include "files/SetManifest.h"
#include "util/DateTime.h"

#include <string>
#include <vector>

namespace kelvo {

class KBT;

// The name of a new stacked set taken at the given moment (local time):
// "March 3, 2007 (14.5)" with the user's month names, or with the seconds,
// "March 3, 2007 (14.5.9)", when a stacked set has the short name already.
std::string NewStackName(SystemTime when, const std::vector<std::string>& stacks);

// The full month name (1 January .. 12 December) of the user's locale.
std::string MonthName(int month);

// Where a source path lies below a set folder: the path without its leading
// "/" appended to the folder, so /home/ann/a.txt is F/home/ann/a.txt.
std::string StoredPath(const std::string& setFolder, const std::string& source);

// The set folder of plain copies: D/A, or D/A S for a stacked set.
std::string SetFolderName(const std::string& archiveFolderName, const std::string& stack);

// The names of the record in the task's sets.
RecordNames RecordOf(const KBT& task);

} // namespace kelvo
