/*
 * Pins down how long a failed file of a batch waits before its next try. A table of errors and
 * failure counts is run through batch_retry_wait, where an empty answer stands for no further try.
 * The second test reads the page's script as plain text, cuts two array literals out of it and
 * compares them with the core's constants, so changing the waits or phrases on one side alone
 * fails here.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/batch_retries.h"

namespace corvane {
namespace {

using std::chrono::seconds;

struct WaitCase {
    const char* what;
    AppError error;
    std::size_t failures;
    std::optional<seconds> wait;
};

TEST(BatchRetries, TemporaryFailuresWaitLongerEachTimeAndTheFifthIsFinal) {
    const AppError busy = AppError::upload("Something went wrong on our end. Try again in a moment.", "a.pdf", true);
    const WaitCase cases[] = {
        {"first failure", busy, 1, seconds(15)},
        {"second", busy, 2, seconds(30)},
        {"third", busy, 3, seconds(60)},
        {"fourth", busy, 4, seconds(120)},
        {"fifth is final", busy, 5, std::nullopt},
        {"a network failure", AppError::network("Can't reach Corvane."), 1, seconds(15)},
        {"an upload error the server will not take back", AppError::upload("Rejected.", "a.pdf", false), 1,
         seconds(15)},
        {"a file error asking to wait", AppError::file("Please try again later.", "/a.pdf"), 2, seconds(30)},
        {"a file error, phrase in any case", AppError::file("Connection INTERRUPTED.", "/a.pdf"), 1, seconds(15)},
        {"a file too large", AppError::file("File too large. Maximum size is 50 MB.", "/a.pdf"), 1, std::nullopt},
        {"a graph that is gone", AppError::graph("The selected graph no longer exists."), 1, std::nullopt},
        {"no failure yet", busy, 0, std::nullopt},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(batch_retry_wait(c.error, c.failures), c.wait);
    }
}

std::string page_batch_script() {
    std::ifstream in(CORVANE_PAGE_BATCH_SCRIPT);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The items of the array literal assigned to `name` in the page's script.
std::vector<std::string> page_array(const std::string& script, const std::string& name) {
    std::smatch match;
    // The list ends at the first closing bracket, so an item containing one would be cut short. A
    // name that isn't found gives an empty list, which cannot equal a core list with items in it.
    if (!std::regex_search(script, match, std::regex(name + R"(\s*=\s*\[([^\]]*)\])"))) return {};
    const std::string items = match[1];
    std::vector<std::string> values;
    // One of the three groups matches per item, so quoted text comes out without its quotes and a
    // number such as 15_000 still with its underscore.
    const std::regex item(R"re('([^']*)'|"([^"]*)"|([0-9_]+))re");
    for (auto it = std::sregex_iterator(items.begin(), items.end(), item); it != std::sregex_iterator(); ++it) {
        for (int group = 1; group <= 3; ++group) {
            if ((*it)[group].matched) values.push_back((*it)[group]);
        }
    }
    return values;
}

TEST(BatchRetries, ThePageWaitsAsLongAndRetriesTheSamePhrases) {
    const std::string script = page_batch_script();
    ASSERT_FALSE(script.empty()) << CORVANE_PAGE_BATCH_SCRIPT;

    std::vector<std::string> core_waits;
    // The page counts in milliseconds: 15 s becomes 15000 here, and an item written 15_000 there
    // loses its underscore below before the two are compared as text.
    for (seconds wait : kBatchRetryWaits) core_waits.push_back(std::to_string(wait.count() * 1000));
    std::vector<std::string> page_waits = page_array(script, "retryDelays");
    for (std::string& wait : page_waits) std::erase(wait, '_');
    EXPECT_EQ(page_waits, core_waits);

    const std::vector<std::string> core_phrases(kRetryablePhrases.begin(), kRetryablePhrases.end());
    EXPECT_EQ(page_array(script, "RETRYABLE_PHRASES"), core_phrases);
}

}  // namespace
}  // namespace corvane
