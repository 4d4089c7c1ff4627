#pragma once

#include "engine/PluginPicker.h"

#include <QDialog>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace kelvo::ui {

// The mail and user-settings picker ("Mails", "User settings"): the
// core's view of the plug-ins of one category, applications with their
// items (the identity mail client with one line per identity), checked as
// the task chose; lines of applications that are not installed are greyed.
class ApplicationsDialog : public QDialog {
    Q_OBJECT
public:
    ApplicationsDialog(const QString& caption, std::vector<PluginPickNode> view, QWidget* parent);
    // The view with the boxes as the user left them.
    std::vector<PluginPickNode> Picked() const;
    QTreeWidget& Tree() { return *tree_; }

private:
    void AddLines(const std::vector<PluginPickNode>& lines, QTreeWidgetItem* parent);
    static void ReadChecks(std::vector<PluginPickNode>& lines, QTreeWidgetItem* parent,
                           const QTreeWidget& tree);

    std::vector<PluginPickNode> view_;
    QTreeWidget* tree_;
};

} // namespace kelvo::ui
