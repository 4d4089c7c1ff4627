/*
 * Checks that BuildFinalReport turns a RunStatistics into ordered report lines, a task status and
 * a status code, and that ElapsedText renders a span of time. The helpers build runs from a span
 * in seconds on a fixed start, and pass a stamp function that ignores its time, so the start and
 * end lines always read the same. The second and third tests cover clean runs, warnings, errors,
 * aborts and user stops, including how the status text is joined onto the operation name.
 */
#include "engine/FinalReport.h"

#include <gtest/gtest.h>

using namespace kelvo;

namespace {

// TDateTime counts days, so seconds become a fraction of a day: 3725 seconds gives 3725 / 86400,
// about 0.0431.
TDateTime Seconds(double seconds) {
    return seconds / 86400.0;
}

RunStatistics RunOf(double seconds) {
    RunStatistics run;
    // Only the span between start and end is checked, so any fixed start will do.
    run.StartTime = 46000.5;
    run.EndTime = run.StartTime + Seconds(seconds);
    return run;
}

// Ignores the time it is given, so the start and end lines come out as "STAMP" whatever the clock
// says.
std::string Stamp(TDateTime) {
    return "STAMP";
}

bool Has(const ReportOutcome& report, const std::string& line) {
    return std::find(report.Lines.begin(), report.Lines.end(), line) != report.Lines.end();
}

} // namespace

TEST(FinalReportTest, ElapsedTimesReadAsTheirUnits) {
    // A fraction of a second still reads "1 second"; minutes and hours switch to clock formats
    // with zero-padded fields; exactly one day (86400) leaves no time-of-day part and reads like
    // zero.
    for (const auto& [seconds, text] :
         std::vector<std::pair<double, std::string>>{{0.4, "1 second"},
                                                     {1, "1 second"},
                                                     {5, "05 seconds."},
                                                     {120, "02:00 minutes."},
                                                     {3725, "1:02:05 hours"},
                                                     {86400, "1 second"}}) // whole days are dropped
        EXPECT_EQ(ElapsedText(Seconds(seconds)), text) << seconds;
}

// The expected list pins both the order and the exact spacing, including the double blanks after
// "Elapsed Time:" and "Transfer Speed:". Worked numbers: 1536 bytes show as 1.5 KB, 512 of 1536 is
// one third, giving a 67% ratio, 1048576 bytes show as 1 MB, and 10000 bytes show as 9.77 KB.
TEST(FinalReportTest, LinesInOrderWithCompressionDeletionsAndSpeed) {
    RunStatistics run = RunOf(9.5);
    run.FilesProcessed = 3;
    run.FilesTransferred = 2;
    run.TotalSize = 999;
    run.UncompressedSize = 1536;
    run.CompressedSize = 512;
    run.DeletedCount = 1;
    run.DeletedSize = 1048576;
    run.Transferred = 10000;
    const ReportOutcome report = BuildFinalReport(run, Stamp);
    const std::vector<std::string> expected = {"Start Time: STAMP",
                                               "End Time: STAMP",
                                               "Elapsed Time:  09 seconds.",
                                               "",
                                               "Files processed: 3",
                                               "Total Size: 1.5 KB",
                                               "",
                                               "Original Size: 1.5 KB",
                                               "Compressed Size: 512 bytes",
                                               "Compression ratio: 67%",
                                               "",
                                               "Deleted Files:1",
                                               "Deleted Files Size:1 MB",
                                               "",
                                               "Transferred Data: 9.77 KB",
                                               "Transferred Files: 2",
                                               "Transfer Speed:  1000 bytes/s",
                                               "",
                                               "Status: Backup operation  finished successfully!"};
    EXPECT_EQ(report.Lines, expected);
    EXPECT_EQ(report.TaskStatus, "Successful");
    EXPECT_EQ(report.StatusCode, kStatusSuccess);
}

TEST(FinalReportTest, OutcomesOfErrorsWarningsAbortsAndStops) {
    RunStatistics warned = RunOf(1);
    warned.Warnings = {"a file was busy"};
    // A warning alone gives a status without the "Operation" word and without a leading blank, and
    // the code marks the run as having problems.
    const ReportOutcome w = BuildFinalReport(warned, Stamp);
    EXPECT_EQ(w.TaskStatus, "finished with warning(s)") << "no operation word, no lead blank";
    EXPECT_TRUE(Has(w, "WARNING: a file was busy"));
    EXPECT_TRUE(Has(w, "Status: Backup operation finished with warning(s)"));
    EXPECT_EQ(w.StatusCode, kStatusProblems);

    RunStatistics failed = RunOf(1);
    failed.OperationKind = kRestoreOperation;
    failed.Errors = {"disk full"};
    const ReportOutcome f = BuildFinalReport(failed, Stamp);
    // The caller left ErrorCount at zero, so the one entry in Errors is what sets it to 1.
    EXPECT_EQ(f.ErrorCount, 1) << "counted from the error lines";
    EXPECT_EQ(f.TaskStatus, "Operation finished with error(s)");
    EXPECT_TRUE(Has(f, "ERROR:  disk full"));
    EXPECT_TRUE(Has(f, "Status: Restore operation finished with error(s)"));

    RunStatistics aborted = RunOf(1);
    aborted.ErrorCount = 1;
    aborted.StatusCode = kStatusAborted;
    // StatusCode set to aborted wins over the error count and picks the aborted wording.
    const ReportOutcome a = BuildFinalReport(aborted, Stamp);
    EXPECT_EQ(a.TaskStatus, "Operation Aborted");
    EXPECT_TRUE(Has(a, "Status:  Aborted")) << "texts keep their own blank and the added one";

    RunStatistics stopped = RunOf(1);
    stopped.Stopped = true;
    stopped.FilesTransferred = 4;
    // A stop keeps the counter lines but gives the status "stopped by user!", which joins the
    // operation name after two blanks.
    const ReportOutcome s = BuildFinalReport(stopped, Stamp);
    EXPECT_EQ(s.TaskStatus, "stopped by user!") << "a status stands alone";
    EXPECT_EQ(s.StatusCode, kStatusProblems);
    EXPECT_TRUE(Has(s, "Transferred Files: 4")) << "the counters are still listed";
    EXPECT_EQ(s.Lines.back(), "Status: Backup operation  stopped by user!");

    // Only warnings are drawn as such; errors, aborts and stops are not.
    EXPECT_TRUE(WarningsOnlyStatus(w.TaskStatus));
    // The error, abort and stop outcomes must all be rejected, so a window draws only a pure
    // warning outcome as a warning.
    for (const ReportOutcome* other : {&f, &a, &s})
        EXPECT_FALSE(WarningsOnlyStatus(other->TaskStatus)) << other->TaskStatus;
}
