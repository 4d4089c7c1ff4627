#pragma once

#include "files/Connection.h"

#include <QDialog>
#include <atomic>
#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kelvo::ui {

// "Browse Ftp Folder": a saved connection, and a folder of its server,
// typed or chosen from the server's folders, which are listed off the
// window thread as they are opened.
class FtpFolderDialog : public QDialog {
    Q_OBJECT
public:
    FtpFolderDialog(const TConnection& connection, std::string connectionsFile,
                    int64_t stallSeconds, QWidget* parent);
    ~FtpFolderDialog() override;
    const TConnection& Connection() const { return connection_; }
    // The folder from the login's home.
    QString Folder() const;
    QTreeWidget& Tree() { return *tree_; }
    QString Status() const;
    void TakeConnection(const TConnection& connection);

private:
    void Choose();
    void List(QTreeWidgetItem* item);
    void Listed(QTreeWidgetItem* item, const std::vector<std::string>& folders,
                const QString& failure);
    void Enable();

    TConnection connection_;
    std::string file_;
    int64_t stallSeconds_;
    QLineEdit *name_, *folder_;
    QLabel *folderLabel_, *status_;
    QTreeWidget* tree_;
    QPushButton* ok_;
    uint64_t generation_ = 0; // listings of another connection are not shown
    std::shared_ptr<std::atomic<bool>> closing_ = std::make_shared<std::atomic<bool>>(false);
};

} // namespace kelvo::ui
