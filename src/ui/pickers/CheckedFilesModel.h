#pragma once

#include "editors/PathSelection.h"

#include <QIdentityProxyModel>

class QFileSystemModel;

namespace kelvo::ui {

// The file system below "/" with tri-state check boxes: the tree comes from
// QFileSystemModel (read when a folder opens), the check states from the
// core's choice, which propagates a check up and down the tree.
class CheckedFilesModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    // rootPath: where the model starts reading and watching ("/": all).
    explicit CheckedFilesModel(QObject* parent = nullptr, const QString& rootPath = "/");

    QModelIndex IndexOf(const QString& path) const;
    QString PathOf(const QModelIndex& index) const;
    PathSelection& Selection() { return selection_; }

    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The check states of every row read so far changed.
    void Refresh();

private:
    void RefreshBelow(const QModelIndex& parent);

    QFileSystemModel* files_;
    PathSelection selection_;
};

} // namespace kelvo::ui
