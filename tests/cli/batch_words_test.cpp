// The summary and note words are the window's own (page/assets/batch-summary.js,
// left-out-text.js): a user who knows the app reads the same sentences.
#include <gtest/gtest.h>

#include "batch_summary.h"

namespace corvane::cli {
namespace {

struct SummaryCase {
    BatchCounts counts;
    const char* skipped_graph;
    const char* expected;
};

TEST(BatchWords, TheSummarySaysWhatTheWindowsStatusLineSays) {
    const SummaryCase cases[] = {
        {{.uploaded = 12}, "", "12 files uploaded to Research"},
        {{.uploaded = 1}, "", "1 file uploaded to Research"},
        {{.uploaded = 3, .skipped = 2}, "Research", "3 uploaded, 2 already in Research"},
        {{.uploaded = 1, .skipped = 1, .failed = 1}, "Research", "1 uploaded, 1 already in Research, 1 failed"},
        {{.skipped = 2}, "Research", "2 files already in Research"},
        {{.skipped = 1}, "Research", "1 file already in Research"},
        {{.skipped = 2}, "", "2 files already sent"},
        {{.uploaded = 3, .cancelled = 5}, "", "3 uploaded, 5 cancelled"},
        {{.uploaded = 2, .failed = 1, .cancelled = 1}, "", "2 uploaded, 1 failed, 1 cancelled"},
        {{}, "", "0 files uploaded to Research"},
    };
    for (const SummaryCase& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(summary_text(c.counts, c.skipped_graph, "Research"), c.expected);
    }
}

TEST(BatchWords, TheLeftOutNoteCountsEachKindAndJoinsThem) {
    const std::pair<Json, const char*> cases[] = {
        {Json{{"count", 0}, {"unsupported", 0}, {"unreadableNames", 0}, {"unreadableFolders", 0}}, ""},
        {Json{{"count", 1}, {"unsupported", 1}, {"unreadableNames", 0}, {"unreadableFolders", 0}},
         "1 unsupported file left out"},
        {Json{{"count", 4}, {"unsupported", 2}, {"unreadableNames", 1}, {"unreadableFolders", 0}},
         "2 unsupported files and 1 file with an unreadable name left out"},
        {Json{{"count", 6}, {"unsupported", 3}, {"unreadableNames", 2}, {"unreadableFolders", 1}},
         "3 unsupported files, 2 files with unreadable names and 1 folder that couldn't be read left out"},
    };
    for (const auto& [payload, expected] : cases) {
        EXPECT_EQ(left_out_text(payload), expected) << payload;
    }
}

}  // namespace
}  // namespace corvane::cli
