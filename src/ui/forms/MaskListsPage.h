#pragma once

#include "app/MaskList.h"
#include "forms/ListEditPage.h"

#include <string>

class QComboBox;

namespace kelvo::ui {

// The options' "Masks": the saved masks of the chosen list, each change
// written to its file at once.
class MaskListsPage : public ListEditPage {
    Q_OBJECT
public:
    // folder holds the list files.
    MaskListsPage(std::string folder, QWidget* parent);
    QComboBox& ListChoice() { return *choice_; }

protected:
    std::vector<QStringList> Rows() const override;
    bool Add() override;
    bool Edit(size_t row) override;
    bool Delete(size_t row) override;

private:
    void Choose(int list);
    bool Write();

    std::string folder_, file_;
    std::vector<SavedMask> masks_;
    QComboBox* choice_;
};

} // namespace kelvo::ui
