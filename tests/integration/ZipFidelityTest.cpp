// What comes back out of a ZIP archive is the tree that went in: folders
// with their modes and times, files, links, times before 1980 and after
// 2038, whoever wrote the archive and whoever extracts it, within what each
// tool is known to keep.

#include "integration/TaskSpec.h"

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <set>
#include <unistd.h>

namespace kelvo::test {
namespace {

// Returns noon local time on the given date. tm_isdst = -1 lets mktime choose whether daylight
// time applies, and noon keeps a shift of an hour from moving the date.
time_t LocalTime(int year, int month, int day) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// Sets both the access and the modification time. AT_SYMLINK_NOFOLLOW makes a link get its own
// time rather than its target's.
void SetTime(const std::string& path, time_t when) {
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// What a tree entry is, as the comparison sees it.
struct Entry {
    char Kind = 'f'; // 'f'ile, 'd'older, 'l'ink
    // Permission bits only (mode & 07777). It is 0 for links, whose mode is not compared.
    mode_t Mode = 0;
    time_t Modified = 0;
    std::string Content; // a file's bytes, a link's text
};
using Tree = std::map<std::string, Entry>;

// Walks the tree with lstat, so links are recorded and never followed. The root is stored as "."
// and every other entry under its path relative to the root, so trees from different folders can
// be compared key by key.
void Snapshot(const std::string& root, const std::string& relative, Tree& tree) {
    const std::string path = relative.empty() ? root : root + "/" + relative;
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0) << path;
    Entry entry{S_ISDIR(info.st_mode)   ? 'd'
                : S_ISLNK(info.st_mode) ? 'l'
                                        : 'f',
                info.st_mode & 07777,
                info.st_mtime,
                {}};
    if (entry.Kind == 'l') {
        char text[4096];
        // Reads up to 4096 bytes of link text. If readlink fails it returns -1, and the content is
        // then left empty.
        const ssize_t length = ::readlink(path.c_str(), text, sizeof text);
        entry.Content.assign(text, length > 0 ? static_cast<size_t>(length) : 0);
        entry.Mode = 0;
    } else if (entry.Kind == 'f') {
        entry.Content = ReadFile(path);
    }
    // Stored before the recursion. A folder's entries are then added below it.
    tree[relative.empty() ? "." : relative] = entry;
    if (entry.Kind == 'd')
        for (const std::string& name : ListFolder(path))
            Snapshot(root, relative.empty() ? name : relative + "/" + name, tree);
}

// What each tool is known not to keep, written as the table's expectations.
enum Limit : unsigned {
    // Bit flags, combined with | for a writer and a restorer together.
    kNone = 0,
    kBefore1980 = 1,    // only the DOS time is read or written: 1980 at the earliest
    kLinkTimes = 2,     // links come back with the time of the extraction
    kUpwardLinks = 4,   // links with ".." in them come back as empty files
    kAbsoluteLinks = 8, // absolute links are put below the extraction folder
};

class ZipFidelityTest : public CliRunTest {
protected:
    // The tree is snapshotted before any writer runs, so every archive is checked against the same
    // original.
    void SetUp() override {
        CliRunTest::SetUp();
        MakeTree();
        Tree tree;
        Snapshot(source, "", tree);
        original_ = tree;
    }

    // Folders of modes 0700, 0750 and 0755, an empty one, links of every
    // kind, a UTF-8 name and times in 1975, 2000 and 2099.
    void MakeTree() {
        ::unlink((source + "/a.txt").c_str());
        // Removes the base fixture's files, so the source holds exactly the tree built below.
        RunProcess({"/bin/rm", "-rf", source + "/Sub"});
        for (const char* folder : {"/private", "/shared", "/empty", "/links", "/times"})
            ASSERT_EQ(::mkdir((source + folder).c_str(), 0755), 0);
        WriteFile(source + "/private/secret.txt", "secret");
        ::chmod((source + "/private/secret.txt").c_str(), 0600);
        WriteFile(source + "/shared/run.sh", "#!/bin/sh\n");
        ::chmod((source + "/shared/run.sh").c_str(), 0755);
        WriteFile(source + "/na\xC3\xAFve \xE6\x96\x87\xE4\xBB\xB6.txt", "utf8");
        const struct {
            const char* name;
            int year;
        } times[] = {{"old", 1975}, {"now", 2000}, {"future", 2099}};
        for (const auto& time : times) {
            const std::string file = source + "/times/" + time.name + ".txt";
            WriteFile(file, time.name);
            // Sets each file to noon on 1 June of its year.
            SetTime(file, LocalTime(time.year, 6, 1));
        }
        const struct {
            const char *name, *text;
        } links[] = {{"rel", "../times/now.txt"},
                     {"dir", "../shared"},
                     {"dangling", "missing"},
                     {"abs", "/etc/hostname"},
                     {"out", "../../outside"}};
        for (const auto& link : links) {
            const std::string path = source + "/links/" + link.name;
            ASSERT_EQ(::symlink(link.text, path.c_str()), 0);
            SetTime(path, LocalTime(2001, 3, 4));
        }
        ::chmod((source + "/private").c_str(), 0700);
        ::chmod((source + "/shared").c_str(), 0750);
        const struct {
            const char* folder;
            int year;
        } folders[] = {{"/private", 1999}, {"/shared", 2001}, {"/empty", 1976},
                       {"/links", 2002},   {"/times", 2003},  {"", 2004}};
        for (const auto& folder : folders)
            SetTime(source + folder.folder, LocalTime(folder.year, 1, 2));
    }

    // The member names every writer uses: the source's path without its "/".
    std::string Write(const std::string& writer) {
        const std::string archive = media + "/" + writer + ".zip";
        // Without its leading "/", the source path lets every tool run from "/" store the same
        // member names.
        const std::string relative = source.substr(1);
        ProcessResult made;
        if (writer == "ours") {
            TaskSpec spec = Spec();
            spec.dtype = 1;
            Import(spec);
            made = Run("Docs");
            ::rename((destination + "/DocsSet.zip").c_str(), archive.c_str());
        } else if (writer == "zip") {
            made = RunProcess(
                {"/bin/sh", "-c", "cd / && exec zip -qr -y \"$0\" \"$1\"", archive, relative});
        } else if (writer == "7z") {
            made = RunProcess(
                {"/bin/sh", "-c", "cd / && exec 7z a -tzip -snl \"$0\" \"$1\"", archive, relative});
        } else if (writer == "bsdtar") {
            made = RunProcess(
                {"/usr/bin/bsdtar", "--format", "zip", "-cf", archive, "-C", "/", relative});
        } else {
            made = RunProcess({"/usr/bin/python3", "-c", kPythonWriter, source, archive});
        }
        EXPECT_EQ(made.exitCode, 0) << writer << made.out << made.err;
        return archive;
    }

    // Where the restorer put the source's copy.
    std::string Extract(const std::string& restorer, const std::string& archive) {
        // Each extraction goes to a fresh folder.
        const std::string to = MakeTempFolder(restorer);
        ProcessResult done;
        if (restorer == "ours") {
            // Creates the task only once. Later restores reuse it.
            if (!Exists(TaskFile("Docs"))) {
                TaskSpec spec = Spec();
                spec.dtype = 1;
                Import(spec);
            }
            // Puts the archive where the task's restore reads it.
            RunProcess({"/bin/cp", archive, destination + "/DocsSet.zip"});
            done = Cli({"restore", "Docs", "--to", to});
        } else if (restorer == "unzip") {
            done = RunProcess({"/usr/bin/unzip", "-q", archive, "-d", to});
        } else if (restorer == "7z") {
            done = RunProcess({"/usr/bin/7z", "x", "-snl", archive, "-o" + to});
        } else {
            const std::string program = media + "/extract.exe";
            // Joins the KELVO_SFX stub and the archive into one program, then runs it with the
            // target folder.
            WriteFile(program, ReadFile(KELVO_SFX) + ReadFile(archive));
            ::chmod(program.c_str(), 0700);
            done = RunProcess({program, to});
        }
        // 7-Zip refuses the links it calls dangerous with an exit code of 2.
        EXPECT_TRUE(done.exitCode == 0 || (restorer == "7z" && done.exitCode == 2))
            << restorer << " " << done.exitCode << done.out << done.err;
        // Every restorer recreates the source's absolute path below the target folder.
        return to + source;
    }

    // Each original entry must be found with the same kind, content, mode and time, within the
    // given limits. Times may differ by 2 seconds, because DOS time keeps even seconds. The final
    // size check catches extra entries.
    void Compare(const Tree& restored, unsigned limits) {
        for (const auto& [path, entry] : original_) {
            SCOPED_TRACE(path);
            const auto found = restored.find(path);
            ASSERT_NE(found, restored.end());
            const Entry& back = found->second;
            const bool upward = entry.Kind == 'l' && entry.Content.find("..") != std::string::npos;
            if (upward && (limits & kUpwardLinks)) {
                EXPECT_EQ(back.Kind, 'f');
                continue;
            }
            EXPECT_EQ(back.Kind, entry.Kind);
            // An absolute link put below the extraction folder only needs to end with its original
            // text.
            if (entry.Kind == 'l' && entry.Content[0] == '/' && (limits & kAbsoluteLinks))
                EXPECT_TRUE(back.Content.ends_with(entry.Content)) << back.Content;
            else
                EXPECT_EQ(back.Content, entry.Content);
            EXPECT_EQ(back.Mode, entry.Mode);
            if (entry.Kind == 'l' && (limits & kLinkTimes))
                continue;
            // With kBefore1980 the 1975 file is expected at kYear1980 and later files at their own
            // times.
            const time_t expected =
                (limits & kBefore1980) ? std::max(entry.Modified, kYear1980) : entry.Modified;
            EXPECT_LE(std::llabs(back.Modified - expected), 2) << back.Modified << " " << expected;
        }
        EXPECT_EQ(restored.size(), original_.size());
    }

    // Noon on 1 January 1980 minus 12 hours, which is local midnight.
    static inline const time_t kYear1980 = LocalTime(1980, 1, 1) - 12 * 3600;
    // Writes one member for each folder (with a trailing "/") and one for each file or link. Each
    // member carries its Unix mode in the upper 16 bits of external_attr, and a link's text is
    // stored as its data. Times are clamped before they are stored, which is why this writer
    // carries kBefore1980.
    static constexpr const char* kPythonWriter = R"(
import os, stat, sys, time, zipfile
source, out = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
    for folder, folders, files in os.walk(source):
        for path in [folder] + [os.path.join(folder, n) for n in files + folders]:
            info = os.lstat(path)
            if stat.S_ISDIR(info.st_mode) and path != folder:
                continue
            name = path[1:] + ('/' if path == folder else '')
            member = zipfile.ZipInfo(name, time.localtime(max(info.st_mtime, 315532800))[:6])
            member.create_system = 3
            member.external_attr = info.st_mode << 16 | (0x10 if path == folder else 0)
            data = os.readlink(path).encode() if stat.S_ISLNK(info.st_mode) else \
                b'' if path == folder else open(path, 'rb').read()
            member.compress_type = zipfile.ZIP_DEFLATED
            with z.open(member, 'w', force_zip64=True) as stream:
                stream.write(data)
)";

    Tree original_;
};

TEST_F(ZipFidelityTest, EveryWriterAndRestorerBringsBackTheTreeThatWentIn) {
    const struct {
        const char* writer;
        unsigned limits; // of the writer, whoever extracts
    } writers[] = {
        {"ours", kNone}, {"zip", kNone}, {"7z", kNone}, {"bsdtar", kNone}, {"python", kBefore1980}};
    const struct {
        const char* restorer;
        unsigned limits;
    } restorers[] = {{"ours", kNone},
                     {"sfx", kNone},
                     {"unzip", kLinkTimes},
                     {"7z", kUpwardLinks | kAbsoluteLinks}};
    for (const auto& writer : writers) {
        const std::string archive = Write(writer.writer);
        for (const auto& restorer : restorers) {
            SCOPED_TRACE(std::string(writer.writer) + " -> " + restorer.restorer);
            // The limits of the writer and of the restorer add up.
            unsigned limits = writer.limits | restorer.limits;
            // 7-Zip keeps times in its NTFS field, which unzip does not read.
            if (std::string(writer.writer) == "7z" && std::string(restorer.restorer) == "unzip")
                limits |= kBefore1980;
            Tree restored;
            // Snapshots the extracted copy of the source, keyed the same way as original_.
            Snapshot(Extract(restorer.restorer, archive), "", restored);
            Compare(restored, limits);
        }
    }
}

} // namespace
} // namespace kelvo::test
