#pragma once

#include "files/zip/ZipReader.h"

#include <string>

namespace kelvo {

// Every member of an archive below folder, as a restore brings it back:
// folders with the archive's modes and times, files, and links as links,
// made last so that nothing is written through one. Names that would leave
// the folder are refused before anything is written, and nothing is written
// through a link found on the way. Answers the number of members extracted.
size_t ExtractTree(const ZipReader& reader, const std::string& folder,
                   const std::string& password = {});

} // namespace kelvo
