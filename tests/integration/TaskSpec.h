#pragma once

// Task files for end-to-end runs: the installed template with the settings a
// test changes, and readers of what a run left behind.

#include "crypto/StoredPassword.h"
#include "support/TestEnvironment.h"

#include <map>

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace kelvo::test {

// The settings a test task differs in from the installed template.
struct TaskSpec {
    std::string name = "Docs";
    std::string set = "DocsSet"; // ArchiveFolderName
    std::string setCollision = "replace";
    int purge = 3;
    std::string itemCollision = "full";
    bool complementary = false;
    std::vector<std::string> folders, files;
    std::string destination;
    int rb = 1;
    std::string ftp; // the connection's elements after the path
    std::string exclusion;
    // The archive: dtype 1 zip, 2 self-extracting, 3 AES.
    int dtype = 0;
    std::string security, password;
    int quality = 6;
    int64_t split = 0;
    std::vector<std::string> registry; // key paths
    std::vector<std::string> plugins;  // identifiers of chosen plug-ins
    // Other settings: texts of the template and what replaces them.
    std::vector<std::pair<std::string, std::string>> edits;
};

// The task's destination: the folder "/base" of a test FTP server at port,
// reached as "u" with the stored password (none: asked for at the run).
inline void OnFtpServer(TaskSpec& spec, int port, const std::string& storedPassword) {
    spec.rb = 3;
    spec.destination = "/base";
    spec.ftp = "<ConnName>Office</ConnName><Host>127.0.0.1</Host><Port>" + std::to_string(port) +
               "</Port><UserName>u</UserName><Pass>" +
               (storedPassword.empty() ? "" : EncryptString(storedPassword)) +
               "</Pass><InitDir>base</InitDir><PsvMode>true</PsvMode>";
}

inline void Replace(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

inline std::string TaskText(const TaskSpec& spec) {
    std::string text = ReadFile(KELVO_TEMPLATE);
    Replace(text, "<Name>default</Name>", "<Name>" + spec.name + "</Name>");
    Replace(text, "<ArchiveFolderName>default</ArchiveFolderName>",
            "<ArchiveFolderName>" + spec.set + "</ArchiveFolderName>");
    Replace(text, "<SetCollision purge=\"3\">stack</SetCollision>",
            "<SetCollision purge=\"" + std::to_string(spec.purge) + "\">" + spec.setCollision +
                "</SetCollision>");
    Replace(text, "<ItemCollision>version</ItemCollision>",
            "<ItemCollision>" + spec.itemCollision + "</ItemCollision>");
    Replace(text, "<Complementary>false</Complementary>",
            std::string("<Complementary>") + (spec.complementary ? "true" : "false") +
                "</Complementary>");
    Replace(text, "<ExcludeTemp>true</ExcludeTemp>", "<ExcludeTemp>false</ExcludeTemp>");
    std::string items = "<ExclusionMask>" + spec.exclusion + "</ExclusionMask>";
    for (const std::string& folder : spec.folders)
        items += "<folder><path>" + folder + "</path></folder>";
    for (const std::string& file : spec.files)
        items += "<file><path>" + file + "</path></file>";
    Replace(text, "<ExclusionMask></ExclusionMask>", items);
    Replace(text, "<root dtype=\"0\" rb=\"1\">\r\n      <path></path>",
            "<root dtype=\"" + std::to_string(spec.dtype) + "\" rb=\"" + std::to_string(spec.rb) +
                "\"><path>" + spec.destination + "</path>" + spec.ftp);
    if (spec.dtype != 0)
        Replace(text,
                "<archive selfextracting=\"false\" security=\"\" password=\"\" "
                "quality=\"6\">false</archive>",
                std::string("<archive selfextracting=\"") + (spec.dtype == 2 ? "true" : "false") +
                    "\" security=\"" + spec.security + "\" password=\"" +
                    EncryptString(spec.password) + "\" quality=\"" + std::to_string(spec.quality) +
                    "\"" + (spec.split ? " split=\"" + std::to_string(spec.split) + "\"" : "") +
                    ">true</archive>");
    for (const auto& [from, to] : spec.edits)
        Replace(text, from, to);
    if (!spec.plugins.empty()) {
        std::string chosen = "<PLUGINS>";
        for (const std::string& guid : spec.plugins)
            chosen += "<plugin><guid>" + guid + "</guid><files></files><idents></idents></plugin>";
        Replace(text, "</XML>", chosen + "</PLUGINS></XML>");
    }
    if (!spec.registry.empty()) {
        std::string keys = "<REGISTRY>";
        for (const std::string& path : spec.registry)
            keys += "<key><name>" + path.substr(path.rfind('\\') + 1) + "</name><path>" + path +
                    "</path></key>";
        Replace(text, "</XML>", keys + "</REGISTRY></XML>");
    }
    return text;
}

// Reads JSON with Python's json module: the value at the expression (over d),
// as Python prints it.
inline std::string JsonValue(const std::string& text, const std::string& expression) {
    const ProcessResult result =
        RunProcess({"/usr/bin/python3", "-c",
                    "import json,sys; d=json.load(sys.stdin); print((" + expression + "))"},
                   {}, text);
    EXPECT_EQ(result.exitCode, 0) << result.err << text;
    return result.out.substr(0, result.out.find('\n'));
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

inline bool HasLine(const std::string& text, const std::string& line) {
    const std::vector<std::string> lines = Lines(text);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

inline constexpr time_t kSomeTime = 1700000000;

inline void SetTime(const std::string& path, time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// A data folder with a sample source tree, a destination and a temporary
// folder of its own, and the command line run on it.
class CliRunTest : public ::testing::Test {
protected:
    std::string home = test::MakeTempFolder("home");
    std::string media = test::MakeTempFolder("media");
    std::string source = test::MakeTempFolder("Data");
    std::string destination = test::MakeTempFolder("backup");
    std::string temporary = test::MakeTempFolder("temp");

    void SetUp() override {
        ASSERT_EQ(Cli({"options", "set", "TemporaryPath=" + temporary}).exitCode, 0);
        WriteFile(source + "/a.txt", "alpha");
        ::mkdir((source + "/Sub").c_str(), 0755);
        WriteFile(source + "/Sub/b.txt", "beta");
        WriteFile(source + "/Sub/c.doc", "gamma");
    }
    ProcessResult Cli(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
        args.insert(args.begin(), {KELVO_CLI, "--home", home});
        env.emplace("XDG_CONFIG_HOME", home + "/config");
        return RunProcess(args, env);
    }
    void Import(const TaskSpec& spec) {
        WriteFile(media + "/" + spec.name + ".kbt", TaskText(spec));
        ASSERT_EQ(Cli({"import", media + "/" + spec.name + ".kbt"}).exitCode, 0);
    }
    TaskSpec Spec() {
        TaskSpec spec;
        spec.folders = {source};
        spec.destination = destination;
        return spec;
    }
    ProcessResult Run(const std::string& task) { return Cli({"run", task}); }
    // The copy of the source tree in a set folder.
    std::string Stored(const std::string& set) { return destination + "/" + set + source; }
    std::string TaskFile(const std::string& name) { return home + "/Tasks/" + name + ".kbt"; }
};

} // namespace kelvo::test
