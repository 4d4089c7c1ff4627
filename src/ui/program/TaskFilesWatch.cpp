/*
 * Calls one callback for changes in the given folders: each directoryChanged restarts a
 * single-shot 400 ms timer, so a burst of changes yields one call, 400 ms after the last.
 */
#include "program/TaskFilesWatch.h"

#include "program/QtText.h"

namespace kelvo::ui {

namespace {
constexpr int kQuietMs = 400;
}

TaskFilesWatch::TaskFilesWatch(const std::vector<std::string>& folders,
                               std::function<void()> changed)
    : changed_(std::move(changed)) {
    for (const std::string& folder : folders)
        watcher_.addPath(Q(folder));
    quiet_.setSingleShot(true);
    quiet_.setInterval(kQuietMs);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, &quiet_, qOverload<>(&QTimer::start));
    connect(&quiet_, &QTimer::timeout, this, [this] { changed_(); });
}

} // namespace kelvo::ui
