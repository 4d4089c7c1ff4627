/*
 * Keeps the task's run lock together with its journal. The constructor takes the lock file and
 * writes this run's work-name token. CoverFolder adds one "folder" line per distinct folder.
 * KilledRuns reads back the lines that killed runs left and groups each run's folder lines under
 * the token line before them.
 */
#include "platform/RunLock.h"

#include "util/WorkName.h"

#include <algorithm>
#include <sstream>

namespace kelvo {

namespace {

constexpr std::string_view kTokenLine = "token ", kFolderLine = "folder ";

// A folder's path on one line: a line break in a name must not end it.
std::string Escaped(const std::string& path) {
    std::string text;
    // Backslash is doubled and a line break is written as backslash and 'n', so a literal "\n" in
    // a name stays apart from a real line break.
    for (const char c : path)
        text += c == '\\' ? "\\\\" : c == '\n' ? "\\n" : std::string(1, c);
    return text;
}

std::string Unescaped(std::string_view text) {
    std::string path;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash takes the next character literally, and an 'n' turns back into a line break;
        // a backslash at the very end is kept as it is.
        if (text[i] == '\\' && i + 1 < text.size()) {
            path += text[++i] == 'n' ? '\n' : text[i];
            continue;
        }
        path += text[i];
    }
    return path;
}

} // namespace

RunLock::RunLock(const std::string& taskFile, const std::string& taskName)
    : lock_(taskFile + ".lock", "Cannot lock the task " + taskName,
            "The task " + taskName + " is running already") {
    lock_.AddLine(std::string(kTokenLine) + WorkNameToken());
}

void RunLock::CoverFolder(const std::string& folder) {
    // Empty and already noted folders add no line, so the journal names each folder once.
    if (folder.empty() || std::find(covered_.begin(), covered_.end(), folder) != covered_.end())
        return;
    covered_.push_back(folder);
    lock_.AddLine(std::string(kFolderLine) + Escaped(folder));
}

std::vector<KilledRun> RunLock::KilledRuns() const {
    std::vector<KilledRun> runs;
    std::istringstream lines(lock_.LeftText());
    for (std::string line; std::getline(lines, line);) {
        const std::string_view text = line;
        // Folder lines before any token are dropped, and only absolute paths longer than "/"
        // count: "folder /" has 8 characters, not more than 7 + 1, so it is ignored.
        if (text.substr(0, kTokenLine.size()) == kTokenLine)
            runs.push_back({std::string(text.substr(kTokenLine.size())), {}});
        else if (text.substr(0, kFolderLine.size()) == kFolderLine && !runs.empty() &&
                 text.size() > kFolderLine.size() + 1 && text[kFolderLine.size()] == '/')
            runs.back().Folders.push_back(Unescaped(text.substr(kFolderLine.size())));
    }
    return runs;
}

} // namespace kelvo
