/*
 * Follows files the system asks the app to open, from URL to path to the queue in the shared
 * state, until a drain hands them over. Each accepted file also emits an event and brings the
 * window forward, whether or not it was queued. The tests run against a fake app handle and a log
 * capture, and check that queue, event and window do not depend on one another.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/opened_files.h"
#include "commands/opened_files.h"
#include "fake_app_handle.h"
#include "memory_credential_store.h"
#include "local_paths.h"
#include "log_capture.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using testing::EmittedEvent;

TEST(FileUrlRule, LocalFileUrlsBecomeDecodedPaths) {
    // Only an empty host or localhost, in either case, counts as local, and the path must be
    // absolute. Query and fragment are cut off and percent escapes decoded once, so 100%25.txt
    // becomes 100%.txt. A malformed escape stays as written, but an encoded NUL refuses the whole
    // URL.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"file:///Users/ada/report.pdf", "/Users/ada/report.pdf"},
        {"file://localhost/tmp/a.txt", "/tmp/a.txt"},
        {"FILE://LOCALHOST/tmp/a.txt", "/tmp/a.txt"},
        {"file:///tmp/My%20Files/r%C3%A9sum%C3%A9.pdf", "/tmp/My Files/r\xC3\xA9sum\xC3\xA9.pdf"},
        {"file:///tmp/100%25.txt", "/tmp/100%.txt"},
        {"file:///tmp/bad%zzescape", "/tmp/bad%zzescape"},
        {"file:///tmp/a.txt?query#fragment", "/tmp/a.txt"},
        {"file:/tmp/a.txt", "/tmp/a.txt"},
        {"file://server/share/a.txt", std::nullopt},
        {"file://localhost", std::nullopt},
        {"file:///tmp/a%00.txt", std::nullopt},
        {"https://example.com/a.pdf", std::nullopt},
        {"/tmp/a.txt", std::nullopt},
        {"file:relative.txt", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [url, path] : cases) {
        EXPECT_EQ(testing::text_of(local_path_from_url(url)), path) << url;
    }
}

class OpenedFilesTest : public ::testing::Test {
protected:
    std::vector<std::string> queued() {
        // Returns a copy, so looking does not drain the queue. The dereference needs a working
        // lock, so this cannot be used once the lock is poisoned.
        return *state.with([](AppState& s) { return s.pending_opened_files; });
    }

    SharedState state{AppState{}};
    testing::FakeAppHandle app;
    Runtime runtime;
    testing::MemoryCredentialStore credentials;
    // Must stay below the four members it is built from, as members are initialized in declaration
    // order.
    AppContext context{state, app, runtime, credentials};
    testing::LogCapture log;
};

TEST_F(OpenedFilesTest, EachUrlIsQueuedOnceButAnnouncedEveryTime) {
    handle_opened_urls(context, {"file:///a.pdf", "https://x/y.pdf", "file:///b.txt", "file:///a.pdf"});

    EXPECT_THAT(queued(), ElementsAre("/a.pdf", "/b.txt"));
    EXPECT_EQ(app.events().size(), 3u);
    EXPECT_EQ(app.events().front(), (EmittedEvent{"opened-files-ready", nullptr}));
    const std::vector<std::string> requests = app.window_requests();
    // Three of the four URLs are local files, and each makes three window requests, 3 x 3 = 9. The
    // repeated a.pdf counts here though it is queued once.
    ASSERT_EQ(requests.size(), 9u);
    EXPECT_THAT(std::vector(requests.begin(), requests.begin() + 3), ElementsAre("show", "unminimize", "focus"));
    EXPECT_THAT(log.events_named("opened_file_received"),
                ElementsAre(R"(opened_file_received path="/a.pdf")", R"(opened_file_received path="/b.txt")",
                            R"(opened_file_received path="/a.pdf")"));
}

TEST_F(OpenedFilesTest, PathsThatAreNotUtf8ArriveWithReplacementCharacters) {
    // A lone E9 byte is not valid UTF-8, so U+FFFD, the bytes EF BF BD, takes its place in the
    // queued text.
    handle_opened_file(context, testing::local_path("/tmp/caf\xE9.txt"));
    EXPECT_THAT(queued(), ElementsAre("/tmp/caf\xEF\xBF\xBD.txt"));
}

TEST_F(OpenedFilesTest, DrainTakesEverythingOnceInOrder) {
    handle_opened_urls(context, {"file:///1.pdf", "file:///2.pdf", "file:///3.pdf"});

    EXPECT_THAT(*commands::drain_opened_files(context), ElementsAre("/1.pdf", "/2.pdf", "/3.pdf"));
    // Draining an empty queue succeeds with an empty list, and is still logged, with a count of 0.
    EXPECT_THAT(*commands::drain_opened_files(context), ::testing::IsEmpty());
    EXPECT_THAT(log.events_named("opened_files_drained"),
                ElementsAre("opened_files_drained count=3", "opened_files_drained count=0"));

    handle_opened_file(context, testing::local_path("/1.pdf"));  // once drained, the same file queues again
    EXPECT_THAT(queued(), ElementsAre("/1.pdf"));
}

TEST_F(OpenedFilesTest, WithoutWindowOrEventsTheFileIsStillQueued) {
    app.remove_window();
    app.fail_emits_with("no listeners");
    handle_opened_file(context, testing::local_path("/a.pdf"));
    EXPECT_THAT(queued(), ElementsAre("/a.pdf"));
    EXPECT_THAT(app.window_requests(), ::testing::IsEmpty());
}

TEST_F(OpenedFilesTest, APoisonedLockLosesThePathButStillBringsTheWindowAndEvent) {
    // An exception thrown inside with() reaches the caller and poisons the lock, so later access
    // to the state fails.
    EXPECT_ANY_THROW(state.with([](AppState&) -> void { throw std::runtime_error("fault"); }));

    handle_opened_file(context, testing::local_path("/a.pdf"));

    EXPECT_THAT(app.window_requests(), ElementsAre("show", "unminimize", "focus"));
    EXPECT_EQ(app.events().size(), 1u);
    // The drain reports the failed lock as an error; an empty list would look like nothing had
    // been opened.
    EXPECT_EQ(commands::drain_opened_files(context), std::unexpected(AppError::internal("State lock failed")));
}

}  // namespace
}  // namespace corvane
