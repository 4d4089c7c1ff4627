#pragma once

#include "app/MaskList.h"

#include <QDialog>
#include <functional>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace kelvo::ui {

// "Masks": the saved masks of a list file beside the window that opened
// it, each added to or put into that window's mask field.
class MasksSideWindow : public QDialog {
    Q_OBJECT
public:
    enum class Target { Inclusion, Exclusion };
    MasksSideWindow(QWidget* owner, std::string listFile);

    // The field the masks go into and the captions that name it.
    void SetTarget(Target target, QLineEdit* field);
    // Reads the list file again.
    void Reload();
    // The edit button and a double-click: the lists are edited elsewhere
    // (the options), then read again.
    std::function<void()> EditLists;
    // Level with the owner's top, at its right edge.
    void Dock();

Q_SIGNALS:
    void Closed();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    const SavedMask* Selected() const;
    void Add();
    void Replace();
    void Edit();

    QWidget* owner_;
    std::string listFile_;
    std::vector<SavedMask> masks_;
    QLineEdit* field_ = nullptr;
    QListWidget* list_;
    QPushButton* edit_;
};

} // namespace kelvo::ui
