/*
 * For each identity stored in a backup, the view keeps an optional index into the machine's
 * identities. The constructor fills these by name, ChooseCurrent and ChooseAction change them, and
 * Text and Hint show them as grid cells. CanAccept rejects two rows that point at one machine
 * identity. Accept turns the rows, in stored order, into three lists of equal length.
 */
#include "restore/IdentityView.h"

#include <algorithm>

namespace kelvo {

// If the machine has two identities of one name, the first one matches. A stored identity with no
// match starts as nullopt, which means it becomes a new identity.
IdentityView::IdentityView(std::vector<MailIdentity> stored, std::vector<MailIdentity> machine)
    : stored_(std::move(stored)), machine_(std::move(machine)) {
    for (const MailIdentity& identity : stored_) {
        const auto match = std::find_if(machine_.begin(), machine_.end(),
                                        [&](const auto& own) { return own.Name == identity.Name; });
        current_.push_back(match == machine_.end()
                               ? std::nullopt
                               : std::optional<size_t>(match - machine_.begin()));
    }
}

std::string IdentityView::Text(size_t row, int column) const {
    const std::optional<size_t>& current = current_.at(row);
    switch (column) {
    case kBackupIdentity:
        return stored_.at(row).Name;
    case kCurrentIdentity:
        return current ? machine_[*current].Name : kNone;
    case kAction:
        return current ? kReplace : kCreate;
    default:
        return {};
    }
}

std::string IdentityView::Hint(size_t row, int column) const {
    if (column == kBackupIdentity)
        return stored_.at(row).Id;
    const std::optional<size_t>& current = current_.at(row);
    return column == kCurrentIdentity && current ? machine_[*current].Id : std::string();
}

std::vector<std::string> IdentityView::CurrentChoices() const {
    std::vector<std::string> choices = {kNone};
    for (const MailIdentity& identity : machine_)
        choices.push_back(identity.Name);
    return choices;
}

void IdentityView::ChooseCurrent(size_t row, size_t choice) {
    // Choices are offset by one from machine_. With two machine identities, choice 2 picks index
    // 1, while 0, or 3 and above, leave the row unmatched.
    current_.at(row) =
        choice == 0 || choice > machine_.size() ? std::nullopt : std::optional<size_t>(choice - 1);
}

void IdentityView::ChooseAction(size_t row, const std::string& action) {
    if (action == kCreate)
        current_.at(row).reset();
}

bool IdentityView::CanAccept() const {
    // Only the indices seen so far are searched. Unmatched rows never clash, so every row set to a
    // new identity still passes.
    std::vector<size_t> taken;
    for (const std::optional<size_t>& current : current_) {
        if (!current)
            continue;
        if (std::find(taken.begin(), taken.end(), *current) != taken.end())
            return false;
        taken.push_back(*current);
    }
    return true;
}

IdentityMapping IdentityView::Accept(const std::function<std::string()>& newId) const {
    IdentityMapping mapping;
    for (size_t row = 0; row < stored_.size(); ++row) {
        mapping.OldIds.push_back(stored_[row].Id);
        const std::optional<size_t>& current = current_[row];
        // newId runs once for each unmatched row, so each such row gets its own id.
        mapping.NewIds.push_back(current ? machine_[*current].Id : newId());
        mapping.NewNames.push_back(current ? machine_[*current].Name : stored_[row].Name);
    }
    return mapping;
}

} // namespace kelvo
