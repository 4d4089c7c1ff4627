#pragma once

#include "files/Connection.h"
#include "forms/ListEditPage.h"

#include <optional>
#include <string>

namespace kelvo::ui {

// The options' "FTP Connections": the saved connections, each change
// written to their file at once.
class FtpConnectionsPage : public ListEditPage {
    Q_OBJECT
public:
    FtpConnectionsPage(std::string file, QWidget* parent);
    // The connection of the selected row; none without a selection.
    std::optional<TConnection> Selected() const;

protected:
    std::vector<QStringList> Rows() const override;
    bool Add() override;
    bool Edit(size_t row) override;
    bool Delete(size_t row) override;

private:
    bool Write();

    std::string file_;
    std::vector<TConnection> connections_;
};

} // namespace kelvo::ui
