/*
 * Holds the options dialog's decisions as plain functions. They cover page captions and help
 * topics by page index, the conversion between the stored start-up wait and its checkbox and
 * field, the checks on typed fields before OK, and the row to reselect after a list changes.
 * Nothing here keeps any state beyond constant tables.
 */
#include "editors/OptionsForm.h"

#include "util/ControlCharacters.h"

#include "app/HelpTopics.h"

#include <algorithm>

namespace kelvo::OptionsForm {

const char* CaptionOf(int page) {
    static const char* const captions[] = {"General Settings", "Email Settings", "FTP Connections",
                                           "Masks", "Logs"};
    // page must lie in 0..4, the Page values, because the array is indexed without a range check.
    return captions[page];
}

const char* HelpTopicOf(int page) {
    static const char* const topics[] = {help::kGeneralSettings, help::kEmailSettings,
                                         help::kFtpConnections, help::kMasks, help::kLogs};
    return topics[page];
}

bool WaitChecked(int64_t stored) {
    return stored != 0;
}

int64_t WaitField(int64_t stored) {
    // A stored 0 means no wait, and the field then offers 5 minutes. Any other stored value is
    // held to 3..1440, so 2 shows as 3 and 2000 shows as 1440.
    if (stored == 0)
        return 5;
    return std::min(std::max(stored, kShortestWait), kLongestWait);
}

int64_t StoredWait(bool checked, int64_t field) {
    // A checked box never stores 0, because a field of 0 becomes 3. This keeps 0 free to mean
    // unchecked.
    return checked ? std::min(std::max(field, kShortestWait), kLongestWait) : 0;
}

std::optional<InputProblem> CheckInputs(const std::string& temporaryPath,
                                        const std::string& smtpServer, const std::string& fromName,
                                        const std::string& fromEmail) {
    // An empty path is allowed; any other path must begin at the root.
    if (!temporaryPath.empty() && temporaryPath.front() != '/')
        return InputProblem{"TemporaryPath",
                            "The folder for temporary files \"" + Printable(temporaryPath) +
                                "\" is not a whole path: give it from \"/\", or leave it empty "
                                "for the system's."};
    // The entries hold references to the arguments, valid only during this call. Their order
    // decides which problem is reported when several fields are bad.
    const struct {
        const char* Field;
        const char* Caption;
        const std::string& Text;
    } mail[] = {{"SMTPServer", "SMTP server", smtpServer},
                {"FromName", "sender's name", fromName},
                {"FromEmail", "sender's address", fromEmail}};
    for (const auto& field : mail)
        if (HasControlCharacter(field.Text))
            return InputProblem{field.Field, std::string("The ") + field.Caption +
                                                 " holds a line break or another control "
                                                 "character: it would break the mail."};
    return std::nullopt;
}

std::string StartupOffQuestion() {
    return "You have task(s) that are set to run on Windows StartUp.\r\n"
           "Are you sure you want to disable this option?";
}

std::optional<size_t> RowAfterChange(size_t row, size_t count) {
    if (count == 0)
        return std::nullopt;
    // Example: if row 5 was selected and the list is now 3 long, row 2 (the last) is selected; row
    // 1 would stay 1.
    return row < count ? row : count - 1;
}

// Returns a reference to a static array, so callers can iterate it or take its size without
// copying.
const MaskListChoice (&MaskLists())[2] {
    static const MaskListChoice lists[2] = {{"Temporary & Useless Files", "museless.txt"},
                                            {"Inclusion/Exclusion Mask", "minclusion.txt"}};
    return lists;
}

} // namespace kelvo::OptionsForm
