#pragma once

#include "sources/RegistryPicker.h"

#include <QDialog>
#include <string>
#include <vector>

class QTreeView;

namespace kelvo::ui {

class RegistryKeysModel;

// "Select registry keys": the registry's root keys, each opened on demand,
// with the task's keys checked and shown. The result is the checked keys.
class RegistryKeysDialog : public QDialog {
    Q_OBJECT
public:
    RegistryKeysDialog(RegistryStore& registry, const std::vector<std::string>& chosen,
                       QWidget* parent);
    std::vector<std::string> Chosen() const { return picker_.Result(); }
    RegistryKeysModel& Model() { return *model_; }

private:
    RegistryPicker picker_;
    RegistryKeysModel* model_;
    QTreeView* tree_;
};

} // namespace kelvo::ui
