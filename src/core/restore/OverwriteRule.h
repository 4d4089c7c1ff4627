#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace kelvo {

class TBO;

// What a restore is about to write: compared with a file that is there.
struct IncomingFile {
    int64_t Size = 0;
    time_t Modified = 0;
};

// How a restore writes a file where one may exist already: it asks (or
// follows "Yes to all" / "No to all" of this pass), writes beside the
// target and renames over it only when the copy is complete, and asks
// whether to retry a copy that failed. Cancel ends the run as aborted.
// Unless the user chose to overwrite every file, one that is there with the
// size and time of the one restored is no conflict: it stays, unasked.
class OverwriteRule {
public:
    explicit OverwriteRule(TBO& bo) : bo_(bo) {}
    // Forgets "to all" answers and the kept files: each pass asks anew.
    void Reset();
    // Whether an existing target may be replaced; a kept file is listed.
    bool MayReplace(const std::string& target, const IncomingFile* incoming = nullptr);
    // Copies the file by the rule; answers whether the target was written.
    // A copy that cannot be made is an error naming the reason. listed, when
    // given, is what a listing of the source's folder said of it, and the
    // caller made the target's folder: neither is asked again.
    bool Copy(const std::string& source, const std::string& target,
              const IncomingFile* listed = nullptr);
    // The files kept this pass: each in the log, their count as one warning.
    void ReportKept();

private:
    [[noreturn]] void Abort(const std::string& key, const std::string& target);
    void Failed(const std::string& target, const std::string& reason);

    TBO& bo_;
    std::vector<std::string> kept_;
};

} // namespace kelvo
