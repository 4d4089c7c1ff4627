/*
 * A list page over the saved FTP connections, read from file_ when it is built. Add, Edit and
 * Delete change connections_ through a dialog or a question, then write the whole list back. Each
 * answers false when the user cancels, and true otherwise.
 */
#include "forms/FtpConnectionsPage.h"

#include "app/FtpConnections.h"
#include "dialogs/MessageBox.h"
#include "dialogs/ModalRun.h"
#include "pickers/FtpSettingsDialog.h"
#include "program/QtText.h"

namespace kelvo::ui {

FtpConnectionsPage::FtpConnectionsPage(std::string file, QWidget* parent)
    : ListEditPage("You can save your FTP connection details, and quickly load them when "
                   "creating a new backup task to a remote location:",
                   {"Name", "Host", "Initial Directory"}, parent),
      file_(std::move(file)), connections_(FtpConnections::Load(file_)) {
    setObjectName("pageFtpConnections");
    Redraw(std::nullopt);
}

// A copy of the selected connection; nullopt when no row is selected or the row lies beyond the
// list.
std::optional<TConnection> FtpConnectionsPage::Selected() const {
    const std::optional<size_t> row = SelectedRow();
    if (!row || *row >= connections_.size())
        return std::nullopt;
    return connections_[*row];
}

std::vector<QStringList> FtpConnectionsPage::Rows() const {
    std::vector<QStringList> rows;
    for (const TConnection& c : connections_)
        rows.push_back({Q(c.ConnName), Q(c.Host), Q(c.InitDir)});
    return rows;
}

// A failed save is reported but still answers true: the change stays in memory and in the list,
// though not in the file.
bool FtpConnectionsPage::Write() {
    if (FtpConnections::Save(file_, connections_))
        return true;
    MessageBox::Warn(this, window()->windowTitle(),
                     Q("The FTP connections cannot be written to " + file_ + "."));
    return true; // the list shows what the user did
}

bool FtpConnectionsPage::Add() {
    FtpSettingsDialog dialog(TConnection{}, this);
    if (!ModalRun::Exec(dialog))
        return false;
    connections_.push_back(dialog.Connection());
    return Write();
}

bool FtpConnectionsPage::Edit(size_t row) {
    FtpSettingsDialog dialog(connections_[row], this);
    if (!ModalRun::Exec(dialog))
        return false;
    connections_[row] = dialog.Connection();
    return Write();
}

bool FtpConnectionsPage::Delete(size_t row) {
    if (!MessageBox::YesNo(this, window()->windowTitle(), "Are you sure?"))
        return false;
    // The row comes from the list's selection, so it is assumed to be within connections_.
    connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(row));
    return Write();
}

} // namespace kelvo::ui
