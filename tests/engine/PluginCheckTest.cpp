/*
 * Runs a whole backup through TBackup whose source names a plug-in with a running application. A
 * fake process table makes the editor look running, and the host decides whether to close it.
 * Closing lets the run copy the source, and declining makes it end as aborted with nothing copied.
 */
#include "engine/Backup.h"
#include "log/MessageTable.h"
#include "sources/KelvoPlugin.h"
#include "support/FakePlatform.h"
#include "support/QuietRunHost.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace kelvo;

namespace {

// Answers the close question by closing the application, or declines.
struct ClosingHost : test::QuietRunHost {
    // The same table the engine reads; clearing it is how closing the application takes effect.
    test::FakeProcessTable* processes = nullptr;
    bool close = true;
    std::vector<std::string> asked;
    std::string status;
    // Records each application the engine asks about, so the test can check it was asked only
    // once.
    bool AskToClose(TBackup&, const std::string& application) override {
        asked.push_back(application);
        if (close)
            processes->processes.clear();
        return close;
    }
    void RunEnded(TBackup&, const ReportOutcome& report) override { status = report.TaskStatus; }
};

} // namespace

TEST(PluginCheckTest, ARunningApplicationIsClosedOrTheRunEndsAsAborted) {
    const std::string tasks = test::MakeTempFolder("tasks") + "/";
    const std::string source = test::MakeTempFolder("source");
    test::WriteFile(source + "/a.txt", "alpha");
    TKelvoPluginsCollection plugins;
    auto plugin = std::make_unique<TKelvoPlugin>();
    plugin->FGuid = "{editor}";
    plugin->FRunTitle = "The Editor";
    plugin->FRunExe = "EDITOR";
    plugins.Add(std::move(plugin));
    for (bool close : {true, false}) {
        const std::string target = test::MakeTempFolder("target");
        test::FakeProcessTable processes;
        // The editor process makes the "{editor}" plug-in's application count as running; the
        // shell process should not trigger a question.
        processes.processes = {{10, 1000, "/usr/bin/shell"}, {11, 1000, "/opt/bin/editor"}};
        TaskEnvironment environment{tasks, {}, &SystemClock()};
        environment.Plugins = &plugins;
        environment.Processes = &processes;
        TBackup entry(tasks, "Checked", environment);
        KBT& task = entry.Task();
        task.FGeneral.Type = 0;
        task.FGeneral.Name = task.FGeneral.ArchiveFolderName = "Checked";
        task.FDestination.Folder.SetPath(target);
        task.FSource.Folders.push_back(std::make_unique<TDir>(1));
        task.FSource.Folders.back()->SetPath(source);
        task.FSource.Plugins.push_back({"{editor}", {}, {}});
        // A plug-in id that is not in the collection must cause no question; the test expects only
        // "The Editor".
        task.FSource.Plugins.push_back({"{unknown}", {}, {}});
        // The run loads the task from disk, so it must be saved before it starts.
        ASSERT_TRUE(task.Save(false));
        ClosingHost host;
        host.processes = &processes;
        host.close = close;
        entry.Engine().SetHost(&host);
        entry.StartRun();
        entry.Engine().WaitIdle();
        EXPECT_EQ(host.asked, std::vector<std::string>{"The Editor"});
        // Declining gives the operation word joined with the aborted text instead of the success
        // status.
        EXPECT_EQ(host.status, close ? Msg("_Successful") : Msg("_Operation") + Msg("_Aborted"));
        // The destination keeps the source's absolute path under the archive folder name, so a.txt
        // exists only when the run went ahead.
        EXPECT_EQ(test::Exists(target + "/Checked" + source + "/a.txt"), close);
    }
}
