#pragma once

#include "engine/MailIdentity.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvo {

// The identities view of a restore: onto which identity of this machine each
// identity kept in the backup goes, or a new one.
class IdentityView {
public:
    enum Column : int { kBackupIdentity, kCurrentIdentity, kAction };
    static constexpr const char* kNone = "-";
    static constexpr const char* kReplace = "Replace from backup";
    static constexpr const char* kCreate = "Create new identity";

    // Each stored identity is one row, matched to the machine identity of
    // exactly its user name when there is one.
    IdentityView(std::vector<MailIdentity> stored, std::vector<MailIdentity> machine);

    size_t Rows() const { return stored_.size(); }
    std::string Text(size_t row, int column) const;
    // The ids behind the first two columns.
    std::string Hint(size_t row, int column) const;
    // The drop-down lists: "-" and every machine user name; the two actions.
    std::vector<std::string> CurrentChoices() const;
    static std::vector<std::string> ActionChoices() { return {kReplace, kCreate}; }
    // choice 0 is "-", then the machine identities in order.
    void ChooseCurrent(size_t row, size_t choice);
    // "Create new identity" clears the row's current identity; replacing
    // needs one chosen, so without one the row stays as it is.
    void ChooseAction(size_t row, const std::string& action);
    // No two rows name the same machine identity.
    bool CanAccept() const;
    // The run's three lists; a row without a machine identity gets a new id
    // and keeps its user name.
    IdentityMapping Accept(const std::function<std::string()>& newId) const;

private:
    std::vector<MailIdentity> stored_, machine_;
    std::vector<std::optional<size_t>> current_; // index into machine_
};

} // namespace kelvo
