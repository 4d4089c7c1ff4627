/*
 * Checks the sets command, which prints a header line and then one tab-separated line per backup
 * set giving its name, time written and folder. For stacking tasks of two destination types, each
 * listed set is restored by name and the oldest is compared through contents. An unknown set name
 * gives 64. A task that does not stack lists its single set.
 */
#include "TaskSpec.h"

#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvo::test;

namespace {

using SetsCommandTest = CliRunTest;

struct ListedSet {
    std::string name, written, where;
};

// Splits each line after the header at its first two tabs into name, written time and place, and
// the place keeps any further tabs. An empty output fails the expectation and answers no sets.
std::vector<ListedSet> Sets(const ProcessResult& listed) {
    std::vector<ListedSet> sets;
    const std::vector<std::string> lines = Lines(listed.out);
    EXPECT_FALSE(lines.empty());
    for (size_t i = 1; i < lines.size(); ++i) {
        const size_t first = lines[i].find('\t'), second = lines[i].find('\t', first + 1);
        sets.push_back({lines[i].substr(0, first), lines[i].substr(first + 1, second - first - 1),
                        lines[i].substr(second + 1)});
    }
    return sets;
}

} // namespace

TEST_F(SetsCommandTest, EachStackedSetIsListedNewestFirstAndRestoredOrComparedByItsName) {
    for (const int dtype : {0, 1}) {
        SCOPED_TRACE(dtype);
        TaskSpec spec = Spec();
        spec.name = "Stacked" + std::to_string(dtype);
        spec.setCollision = "stack";
        spec.dtype = dtype;
        spec.destination = MakeTempFolder("stacks");
        Import(spec);
        // Sizes differ: a compare within one second goes by size.
        const std::vector<std::string> versions = {"alpha", "second", "the third"};
        for (const std::string& version : versions) {
            WriteFile(source + "/a.txt", version);
            ASSERT_EQ(Run(spec.name).exitCode, 0);
        }

        const ProcessResult listed = Cli({"sets", spec.name});
        EXPECT_EQ(listed.exitCode, 0) << listed.err;
        EXPECT_EQ(Lines(listed.out).at(0), "Name\tWritten\tWhere");
        const std::vector<ListedSet> sets = Sets(listed);
        ASSERT_EQ(sets.size(), versions.size()) << listed.out;
        for (size_t i = 0; i < sets.size(); ++i) {
            SCOPED_TRACE(sets[i].name);
            EXPECT_TRUE(Exists(sets[i].where)) << listed.out;
            // Written is a fixed-width date and time, so the string comparison below orders the
            // sets by time.
            EXPECT_EQ(sets[i].written.size(), 19u) << "YYYY-MM-DD HH:MM:SS";
            if (i > 0) {
                EXPECT_GE(sets[i - 1].written, sets[i].written) << "newest first";
            }
            const std::string to = MakeTempFolder("restored");
            const ProcessResult restored =
                Cli({"restore", spec.name, "--set", sets[i].name, "--to", to});
            EXPECT_EQ(restored.exitCode, 0) << restored.err << restored.out;
            // Sets come newest first, so set i holds versions[size - 1 - i]: set 0 has "the third"
            // and the last set has "alpha".
            EXPECT_EQ(ReadFile(to + source + "/a.txt"), versions[versions.size() - 1 - i]);
        }

        const ProcessResult oldest =
            Cli({"contents", spec.name, source, "--set", sets.back().name, "--json"});
        EXPECT_EQ(oldest.exitCode, 0) << oldest.err;
        // The oldest set stored the 5-byte "alpha", which differs from the current source; without
        // --set the newest set is compared and matches.
        EXPECT_EQ(JsonValue(oldest.out, "[(i['status'], i['storedSize']) for i in d['items'] "
                                        "if i['name'] == 'a.txt']"),
                  "[('Different', 5)]");
        EXPECT_EQ(JsonValue(oldest.out, "d['stored']"), sets.back().where);
        EXPECT_EQ(JsonValue(Cli({"contents", spec.name, source, "--json"}).out,
                            "[i['status'] for i in d['items'] if i['name'] == 'a.txt']"),
                  "['Identical']");

        // Both commands reject an unknown set name with 64 and quote the task and set names in the
        // message.
        for (const std::string command : {"restore", "contents"}) {
            const ProcessResult unknown = Cli({command, spec.name, "--set", "Nope"});
            EXPECT_EQ(unknown.exitCode, 64);
            EXPECT_NE(unknown.err.find("\"" + spec.name + "\" keeps no backup set named \"Nope\""),
                      std::string::npos)
                << unknown.err;
        }
    }
}

TEST_F(SetsCommandTest, ATaskThatDoesNotStackHasItsOneBackup) {
    Import(Spec());
    ASSERT_EQ(Run("Docs").exitCode, 0);
    const std::vector<ListedSet> sets = Sets(Cli({"sets", "Docs"}));
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].name, "DocsSet");
    EXPECT_EQ(sets[0].where, destination + "/DocsSet");
    EXPECT_EQ(Cli({"sets", "Nobody"}).exitCode, 64);
}
