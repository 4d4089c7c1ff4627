#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kelvo {

class RegistryStore;

// The registry key picker of the task editor: a tree of the root keys whose
// sub-keys are read when a key is first opened, with check boxes that pass
// their state down to the keys below and up to the keys above.
class RegistryPicker {
public:
    enum class Check { Unchecked, Partial, Checked };
    struct Node {
        std::string Name, Path; // Path: the names from the root key joined with "\"
        Check State = Check::Unchecked;
        bool Expanded = false;
        Node* Parent = nullptr;
        std::vector<std::unique_ptr<Node>> Children;
    };

    explicit RegistryPicker(RegistryStore& registry);

    // The root keys.
    const std::vector<std::unique_ptr<Node>>& Roots() const { return roots_; }
    // Reads the key's sub-keys the first time; they take a full check or
    // none from it.
    void Expand(Node& node);
    // Checks or clears the key with everything below it; the keys above
    // become checked, partly checked or unchecked by their children.
    void SetChecked(Node& node, bool checked);
    // The task's keys checked when the picker opens, each found level by
    // level (exact names), opening keys on the way. A key that is not in the
    // registry now is kept as it was chosen.
    void Preselect(const std::vector<std::string>& paths);
    // The checked keys: a fully checked key stands for those below it.
    std::vector<std::string> Result() const;
    // Chosen keys the registry does not have now, kept in the result.
    const std::vector<std::string>& Unlocated() const { return unlocated_; }

private:
    void Settle(Node* node);

    RegistryStore& registry_;
    std::vector<std::unique_ptr<Node>> roots_;
    std::vector<std::string> unlocated_;
};

} // namespace kelvo
