#pragma once

#include "task/KBT.h"
#include "util/DateTime.h"

#include <string>

namespace kelvo {

// The task file: one XML document with GENERAL, SOURCE, DESTINATION and, when
// present, FTP_SOURCE, REGISTRY and PLUGINS.
namespace TaskFile {

// Reads path into task. A missing or damaged file leaves the defaults; a
// number field that holds no number ends the reading with what was read kept.
// Answers the FTP_SOURCE element, if the file has one.
TXMLNodePtr Read(const std::string& path, KBT& task);
// The document of task; an FTP destination gets its snapshot built from the
// disk with snapshotSources, else keeps the task's present one.
TXMLParser Build(KBT& task, bool forceScheduler, SystemTime now, TXMLNodePtr& snapshot,
                 bool snapshotSources);

// The text of the task file at path with every password field emptied (the
// archive's, the FTP server's and its proxy's, the shares'): the copy that
// travels with a backup, whose medium anyone may hold. Raises when the file
// cannot be read.
// Its <Name> is name: the task's own, whatever a hand made of the file.
std::string TextWithoutSecrets(const std::string& path, const std::string& name);

} // namespace TaskFile

} // namespace kelvo
