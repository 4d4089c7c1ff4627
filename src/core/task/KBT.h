#pragma once

#include "files/TaskLink.h"
#include "log/Debug.h"
#include "task/FTPNodeObject.h"
#include "task/TmDestination.h"
#include "task/TmGeneral.h"
#include "task/TmSource.h"
#include "task/XMLParser.h"
#include "util/Clock.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelvo {

class EndpointHost;

// One task in memory: its general settings, its sources and its destination,
// loaded from and saved to its task file in the tasks folder.
class KBT : public TaskLink {
public:
    // Creates the task with every default and the given name, then loads
    // "<tasksFolder><name>.kbt"; a missing or unreadable file keeps the defaults.
    KBT(std::string tasksFolder, std::string name, LogLimit logLimit = {},
        const Clock& clock = SystemClock(), bool noteLoad = true);

    TmGeneral FGeneral;
    TmSource FSource;
    TmDestination FDestination;
    // The run the task is in, for its endpoints; none between runs.
    EndpointHost* RunHost = nullptr;
    bool FSourceScanned = false;
    bool FDestinationScanned = false;

    const std::string& Folder() const { return FFolder; }
    // The task file of the current name.
    std::string FileName() const { return FFolder + FGeneral.Name + ".kbt"; }
    TDebug& Log() override { return *FLog; }
    EndpointHost* RunHostOf() const override { return RunHost; }
    int64_t DestinationKind() const override { return FDestination.rb; }

    // Writes the task file; forceScheduler stores EnabledScheduler as true.
    // An FTP task's listing of its sources is taken from the disk anew only
    // with snapshotSources (a run that delivered them all); else the one read
    // or saved before stays, so that it never names what is not on the
    // server. Answers whether the file was written.
    bool Save(bool forceScheduler, bool snapshotSources = false);
    // A run's save: when the file was changed by hand since it was read, the
    // run writes only what it owns (its counters and times, the stacked
    // sets) into the file as it is now, and the task takes the rest from
    // the file when it is idle again.
    bool SaveRunState(bool snapshotSources = false);
    // Reads the task file of the current name into this task.
    void Load();

    // The FTP_SOURCE element of the last load or save, if any.
    const TXMLNode* FtpSnapshot() const { return FFtpSnapshot.get(); }
    // The same, held: a later save replaces the task's element, never changes it.
    TXMLNodePtr SharedFtpSnapshot() const { return FFtpSnapshot; }
    const TXMLNode* FindSnapshotFolder(const std::string& path) const;
    void ListSnapshotFolder(const std::string& path, std::vector<TFTPNodeObject>& entries) const;
    int64_t SnapshotSize(const std::string& path,
                         const std::function<bool(const std::string& name)>& passes) const;
    // Whether another program (the command line, a second window) wrote the
    // task file since this task read or saved it.
    bool ChangedOnDisk() const;

private:
    // The task file as this task last read or wrote it; empty when it had none.
    std::string Stamp() const;
    std::string stamp_;
    std::string FFolder;
    std::unique_ptr<TDebug> FLog;
    TXMLNodePtr FFtpSnapshot;
    const Clock& clock_;
};

} // namespace kelvo
