#pragma once

#include "forms/EditorPage.h"

#include <cstdint>
#include <functional>
#include <memory>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kelvo {
class RegistryStore;
class SelectionSize;
class TKelvoPluginsCollection;
class TOptions;
struct SourceNode;
} // namespace kelvo

namespace kelvo::ui {

// What the Source page reaches beyond the task.
struct SourceSetup {
    const TKelvoPluginsCollection* Plugins = nullptr; // the "Mails" and "User Settings"
    RegistryStore* Registry = nullptr;                // the "Registry Keys"
    TOptions* Options = nullptr;         // the masks' list files and the temporary files' masks
    std::function<void()> EditMaskLists; // the masks side window's edit button
};

// "Source": the four branches of what the task keeps, the pickers that
// choose them, the masks, and the size of the files chosen, counted off the
// window thread.
class SourcePage : public EditorPage {
    Q_OBJECT
public:
    SourcePage(KBT& task, SourceSetup setup, QWidget* parent);
    ~SourcePage() override;

    QString Id() const override { return "source"; }
    QString Caption() const override { return "Source"; }

    // The counted size of the files and folders, in KB, and the items of
    // the four branches.
    uint64_t DataKb() const { return kb_; }
    uint64_t Items() const;
    // Counts the files and folders again (a new choice, new masks).
    void StartCount();
    // Ends a count running: nothing more of it is told.
    void StopCount();
    QTreeWidget& Tree() { return *tree_; }

    void FilesAndFolders();
    void RegistryKeys();
    void Applications(int branch);
    void Masks();
    void Remove();

Q_SIGNALS:
    void SizeChanged();

protected:
    void Show() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* Command(const char* name, const QString& caption);
    void Rebuild();
    void AddNodes(QTreeWidgetItem* parent, const SourceNode& node, int branch);
    void Focused();
    void Changed();

    SourceSetup setup_;
    QTreeWidget* tree_;
    QPushButton* remove_;
    std::unique_ptr<SelectionSize> count_;
    uint64_t generation_ = 0;
    uint64_t kb_ = 0, files_ = 0;
    uint64_t branchItems_ = 0; // registry keys and applications
    bool built_ = false;
};

} // namespace kelvo::ui
