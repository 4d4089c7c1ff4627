#pragma once

#include <string>

namespace kelvo {

class TBO;

// How a restore writes a file where one may exist already: it asks (or
// follows "Yes to all" / "No to all" of this pass), writes beside the
// target and renames over it only when the copy is complete, and asks
// whether to retry a copy that failed. Cancel ends the run as aborted.
class OverwriteRule {
public:
    explicit OverwriteRule(TBO& bo) : bo_(bo) {}
    // Forgets "to all" answers: each pass asks anew.
    void Reset();
    // Whether an existing target may be replaced; a skip is logged.
    bool MayReplace(const std::string& target);
    // Copies the file by the rule; answers whether the target was written.
    bool Copy(const std::string& source, const std::string& target);

private:
    [[noreturn]] void Abort(const std::string& key, const std::string& target);

    TBO& bo_;
};

} // namespace kelvo
