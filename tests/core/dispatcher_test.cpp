/*
 * Calls commands by name through a Dispatcher and compares the Reply given to each callback. One
 * group of tests uses the dispatcher's own commands to pin down the rejection texts and the exact
 * matching of names. The others pass in small tables made with binding::bind, to show how
 * arguments reach a function, how its result or error comes back, which place a call gets, and
 * that calls overlap. Replies arrive through a callback, so the tests wait on promises.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <latch>

#include "commands/dispatcher.h"
#include "fake_app_handle.h"
#include "memory_credential_store.h"

namespace corvane {
namespace {

using namespace std::chrono_literals;

class DispatcherTest : public ::testing::Test {
protected:
    // Calls `name` and waits for its reply.
    Reply call(Dispatcher& dispatcher, std::string_view name, Json args) {
        // The callback holds a reference to this local promise. That is sound because the function
        // does not return for a handled call until the reply has been set.
        std::promise<Reply> replied;
        const bool handled = dispatcher.call(name, std::move(args), [&replied](Reply reply) {
            replied.set_value(std::move(reply));
        });
        // For an unknown name no reply is coming, so waiting on the future would block forever.
        // The rejection is returned in its place, which lets tests treat both outcomes alike.
        if (!handled) return Dispatcher::unknown_command_rejection(name);
        return replied.get_future().get();
    }

    SharedState state{AppState{}};
    testing::FakeAppHandle app;
    Runtime runtime;
    testing::MemoryCredentialStore credentials;
    // Built from the four members above, so it has to stay below them: members are initialised in
    // the order they are declared.
    AppContext context{state, app, runtime, credentials};
};

// One call that must be turned away, with the exact text expected.
struct RejectionCase {
    const char* command;
    Json args;
    const char* rejection;
};

// Keys must match exactly, so graph_id does not stand in for graphId. Arguments are judged in
// order: login with a numeric email and no password complains about the email. Optional arguments
// may be absent, but are still checked when present, as skipAlreadySent, limit and graphIds show.
TEST_F(DispatcherTest, MissingOrMistypedArgumentsAreRejectedWithTheShellsText) {
    Dispatcher dispatcher(context);
    const RejectionCase cases[] = {
        {"set_active_graph", {{"graph_id", "x"}}, "Command set_active_graph is missing the argument graphId."},
        {"set_active_graph", {{"graphId", 7}}, "Command set_active_graph needs the argument graphId to be a string."},
        {"login", {{"email", "a@b.c"}}, "Command login is missing the argument password."},
        {"login", {{"email", 1}}, "Command login needs the argument email to be a string."},
        {"upload_file", {{"filePath", "/a.pdf"}}, "Command upload_file is missing the argument windowVisible."},
        {"upload_file", {{"filePath", "/a.pdf"}, {"windowVisible", "yes"}},
         "Command upload_file needs the argument windowVisible to be a boolean."},
        {"expand_upload_paths", {{"paths", {"a", 2}}},
         "Command expand_upload_paths needs the argument paths to be an array of strings."},
        {"expand_upload_paths", {{"paths", "a"}},
         "Command expand_upload_paths needs the argument paths to be an array of strings."},
        {"cancel_upload", {{"path", "/a.pdf"}}, "Command cancel_upload is missing the argument filePath."},
        {"save_pending_uploads", {{"paths", "/a.pdf"}},
         "Command save_pending_uploads needs the argument paths to be an array of strings."},
        {"notify_batch_finished", {}, "Command notify_batch_finished is missing the argument message."},
        {"file_sizes", {{"path", "/a.pdf"}}, "Command file_sizes is missing the argument paths."},
        {"file_sizes", {{"paths", {"/a.pdf", nullptr}}},
         "Command file_sizes needs the argument paths to be an array of strings."},
        {"upload_file", {{"filePath", "/a.pdf"}, {"windowVisible", true}, {"skipAlreadySent", 1}},
         "Command upload_file needs the argument skipAlreadySent to be a boolean."},
        {"upload_history", {{"limit", -1}}, "Command upload_history needs the argument limit to be a whole number of at least 0."},
        {"upload_history", {{"limit", 2.5}}, "Command upload_history needs the argument limit to be a whole number of at least 0."},
        {"upload_history", {{"onlyFailed", "yes"}}, "Command upload_history needs the argument onlyFailed to be a boolean."},
        {"upload_history", {{"search", 3}}, "Command upload_history needs the argument search to be a string."},
        {"show_in_folder", {}, "Command show_in_folder is missing the argument path."},
        {"upload_file", {{"filePath", "/a.pdf"}, {"windowVisible", true}, {"graphId", 7}},
         "Command upload_file needs the argument graphId to be a string."},
        {"save_pending_uploads", {{"paths", {"/a.pdf"}}, {"graphIds", {"g1"}}},
         "Command save_pending_uploads needs the argument graphIds to be an object of strings."},
        {"save_pending_uploads", {{"paths", {"/a.pdf"}}, {"graphIds", {{"/a.pdf", 1}}}},
         "Command save_pending_uploads needs the argument graphIds to be an object of strings."},
    };
    for (const auto& c : cases) {
        // The same command appears in several rows, so the arguments are what tells a failing row
        // apart.
        SCOPED_TRACE(c.args.dump());
        EXPECT_EQ(call(dispatcher, c.command, c.args), Reply(Rejection{c.rejection}));
    }
    EXPECT_THAT(app.events(), ::testing::IsEmpty()) << "a rejected call must not run its body";
}

TEST_F(DispatcherTest, NamesAreExactAndCaseSensitive) {
    Dispatcher dispatcher(context);
    // Differences in case, a hyphen for an underscore, a leading space and an empty name all make
    // call() return false.
    for (const char* name : {"Login", "LOGOUT", "list-graphs", " login", ""}) {
        EXPECT_FALSE(dispatcher.call(name, Json::object(), [](Reply) {})) << name;
    }
    EXPECT_EQ(Dispatcher::unknown_command_rejection("Login"), Rejection{"Unknown command Login."});
}

// A table of stand-in commands shows how results and errors cross.
Result<void> nothing(AppContext&) { return {}; }
// An optional without a value has to reach the caller as JSON null, the same reply as a command
// that returns nothing.
Result<std::optional<std::string>> absent(AppContext&) { return std::nullopt; }
Result<std::vector<std::string>> echo_paths(AppContext&, std::vector<std::string> paths) { return paths; }
Result<std::string> fails(AppContext&) { return std::unexpected(AppError::graph("No graph selected.")); }
// A coroutine command. It negates its argument, so a reply of true to false shows that the value
// reached the body and that the awaited result came back.
asio::awaitable<Result<bool>> awaited(AppContext&, bool flag) { co_return !flag; }

TEST_F(DispatcherTest, ResultsBecomeJsonAndErrorsTheirObjects) {
    // The second constructor argument replaces the command table. Each entry names the JSON keys
    // in the order of the function's parameters after the context.
    Dispatcher dispatcher(context, {
        {"nothing", binding::bind("nothing", {}, &nothing)},
        {"absent", binding::bind("absent", {}, &absent)},
        {"echo_paths", binding::bind("echo_paths", {"paths"}, &echo_paths)},
        {"fails", binding::bind("fails", {}, &fails)},
        {"awaited", binding::bind("awaited", {"flag"}, &awaited)},
    });
    // An argument the command does not name is ignored rather than rejected.
    EXPECT_EQ(call(dispatcher, "nothing", {{"unused", 1}}), Reply(Json(nullptr)));
    EXPECT_EQ(call(dispatcher, "absent", Json::object()), Reply(Json(nullptr)));
    EXPECT_EQ(call(dispatcher, "echo_paths", {{"paths", Json::array()}}), Reply(Json::array()));
    EXPECT_EQ(call(dispatcher, "echo_paths", {{"paths", {"/a", "/b"}}, {"email", "extra"}}),
              Reply(Json{"/a", "/b"}));
    EXPECT_EQ(call(dispatcher, "fails", Json::object()), Reply(AppError::graph("No graph selected.")));
    EXPECT_EQ(call(dispatcher, "awaited", {{"flag", false}}), Reply(Json(true)));
}

// CallOrder is not among the names given to bind below, so it comes from the dispatcher and not
// from the JSON. Returning it beside the path count shows that both parameters were filled
// correctly.
Result<std::vector<std::uint64_t>> place_and_paths(AppContext&, CallOrder order, std::vector<std::string> paths) {
    return std::vector<std::uint64_t>{order.position, paths.size()};
}

TEST_F(DispatcherTest, EachCallIsGivenItsPlaceInTheOrderTheCallsCame) {
    Dispatcher dispatcher(context, {
        {"place", binding::bind("place", {"paths"}, &place_and_paths)},
        {"echo_paths", binding::bind("echo_paths", {"paths"}, &echo_paths)},
    });
    // Made one after another without waiting, as the page makes them: their
    // tasks may start in any order, their places may not.
    std::vector<std::promise<Reply>> replies(4);
    // echo_paths does not ask for its place but still uses one up, so the three "place" calls see
    // 1, 3 and 4.
    const char* names[] = {"place", "echo_paths", "place", "place"};
    for (std::size_t i = 0; i < replies.size(); ++i) {
        // Each callback keeps a reference to its own promise. The vector already has its full
        // size, so no element moves while calls are running.
        ASSERT_TRUE(dispatcher.call(names[i], {{"paths", Json::array({"/a"})}},
                                    [&reply = replies[i]](Reply r) { reply.set_value(std::move(r)); }));
    }
    EXPECT_EQ(replies[0].get_future().get(), Reply(Json{1, 1}));
    EXPECT_EQ(replies[1].get_future().get(), Reply(Json{"/a"}));
    EXPECT_EQ(replies[2].get_future().get(), Reply(Json{3, 1}));
    EXPECT_EQ(replies[3].get_future().get(), Reply(Json{4, 1}));
    EXPECT_EQ(call(dispatcher, "place", {{"path", "/a"}}),
              Reply(Rejection{"Command place is missing the argument paths."}));
}

// The command is bound as a plain function pointer, which cannot capture anything, so the latch
// reaches it through this global. It must be set before the first call.
std::latch* g_both_inside = nullptr;

// Each call counts the latch down once, then polls it for about five seconds (500 times 10 ms). If
// calls ran one after another, the first would give up and return false; a blocking wait would
// hang the test instead. Polling also copes with try_wait(), which may now and then return false
// although the count is zero.
Result<bool> meet_the_other_call(AppContext&) {
    g_both_inside->count_down();
    // Only returns true when the other call is running at the same time.
    return g_both_inside->try_wait() || [] {
        for (int i = 0; i < 500 && !g_both_inside->try_wait(); ++i) std::this_thread::sleep_for(10ms);
        return g_both_inside->try_wait();
    }();
}

TEST_F(DispatcherTest, OverlappingCallsRunSideBySide) {
    // Two counts, one for each call. The latch is declared before the dispatcher, so it is
    // destroyed after it.
    std::latch both_inside(2);
    g_both_inside = &both_inside;
    Dispatcher dispatcher(context, {{"meet", binding::bind("meet", {}, &meet_the_other_call)}});

    std::promise<Reply> first, second;
    ASSERT_TRUE(dispatcher.call("meet", Json::object(), [&](Reply r) { first.set_value(std::move(r)); }));
    // Made before the first reply is awaited; waiting in between would leave the first call with
    // nobody to meet.
    ASSERT_TRUE(dispatcher.call("meet", Json::object(), [&](Reply r) { second.set_value(std::move(r)); }));
    EXPECT_EQ(first.get_future().get(), Reply(Json(true)));
    EXPECT_EQ(second.get_future().get(), Reply(Json(true)));
}

}  // namespace
}  // namespace corvane
