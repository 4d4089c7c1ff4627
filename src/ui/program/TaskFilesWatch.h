#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

namespace kelvo::ui {

// Watches the folders of the project and task files, so that tasks the
// command line registers, changes or removes while the program runs show
// at once. Changes come in bursts (a save, a run's log): they are told
// once, when the folders have been quiet for a moment.
class TaskFilesWatch : public QObject {
    Q_OBJECT
public:
    TaskFilesWatch(const std::vector<std::string>& folders, std::function<void()> changed);

private:
    QFileSystemWatcher watcher_;
    QTimer quiet_;
    std::function<void()> changed_;
};

} // namespace kelvo::ui
