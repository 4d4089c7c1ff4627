#pragma once

#include <string>

namespace kelvo {

// Where the program's own read-only files are. A build tree or a portable
// copy keeps them beside the executable; an installed program keeps them
// below its prefix (bin/ beside share/kelvobackup/ and lib/kelvobackup/).
// Every path is a folder with a trailing "/".

// The template default.kbt, Plugins/, help/, lang/ and the .url shortcuts:
// the executable's folder when default.kbt is there, else
// <executable folder>/../share/kelvobackup/ when it holds default.kbt, else
// the executable's folder.
std::string ProgramFilesFolder();
// The self-extracting stub: the executable's folder unless the program's
// files are installed in share/kelvobackup/, then <prefix>/lib/kelvobackup/.
std::string ProgramStubFolder();

// The same rules for a given executable folder.
std::string ProgramFilesFolderOf(const std::string& executableFolder);
std::string ProgramStubFolderOf(const std::string& executableFolder);

} // namespace kelvo
