/*
 * Runs the login, restore, refresh and sign-out commands against a local HTTP server and an
 * in-memory credential store, then checks the shared state, the stored entries, the requests and
 * the log. A typical test sets the server's reply for a route, seeds the state or the store, calls
 * a command and compares what is left behind. The tests of overlapping commands run one on a
 * second thread and hold back its reply until the state has changed, so the order of events is
 * fixed rather than left to timing. Several tests loop over cases with one store, so what a pass
 * leaves there reaches the next.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <future>
#include <stdexcept>

#include "commands/auth.h"
#include "fake_app_handle.h"
#include "log_capture.h"
#include "memory_credential_store.h"
#include "scratch_directory.h"
#include "zip_builder.h"
#include "test_http_server.h"
#include "test_state.h"
#include "time/unix_time.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::TestHttpServer;
using Entries = std::map<std::string, std::string>;

// Expected for a login answered with 400 as well as for a refresh answered with 401.
const AppError kRejected = AppError::auth("Incorrect email or password.", true);
const AppError kSignInAgain = AppError::auth("Please sign in again.", true);

std::string token_body(const std::string& name, std::int64_t expires_in = 3600) {
    return R"({"access_token":"access-)" + name + R"(","refresh_token":"refresh-)" + name +
           R"(","expires_in":)" + std::to_string(expires_in) +
           R"(,"user":{"id":"user-1","email":"Ann@Example.com"}})";
}

class SessionManagerTest : public ::testing::Test {
protected:
    // Copies the session out through the state's accessor. The result is dereferenced unchecked,
    // so this must not be called once the state lock is poisoned.
    std::optional<Session> held_session() {
        return *state.with([](AppState& s) { return s.session; });
    }
    std::vector<std::string> targets() const {
        std::vector<std::string> all;
        for (const auto& request : backend.requests()) all.push_back(request.target);
        return all;
    }
    // Nothing secret may reach the log, whatever the path taken.
    void expect_log_free_of(std::initializer_list<std::string_view> secrets) const {
        // Searches whole lines, not just chosen events, so a secret in any field of any captured
        // line fails the test and prints that line.
        for (const std::string& line : log.lines()) {
            for (std::string_view secret : secrets) EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }

    // The order of these members matters: state needs the address of a running backend, and
    // context is built from the four objects between backend and log.
    TestHttpServer backend;
    SharedState state{testing::state_for_backend(backend.base_url())};
    testing::FakeAppHandle app;
    Runtime runtime;
    testing::MemoryCredentialStore credentials;
    AppContext context{state, app, runtime, credentials};
    testing::LogCapture log;
};

TEST_F(SessionManagerTest, LoginSendsTheNormalisedAddressAndKeepsWhatTheServiceReturned) {
    backend.on_post("/api/v1/auth/login", testing::respond_json(200, token_body("1")));
    // Seeds a graph list and an active graph so that the check further down can show the login
    // cleared them.
    ASSERT_TRUE(state.with([](AppState& s) {
        s.graphs = {Graph{"g1", "Graph", false, 0}};
        s.active_graph = s.graphs[0];
    }));

    // The bytes C3 81 are a capital A with an acute accent in UTF-8, so lower-casing has to reach
    // beyond ASCII. Blanks around the address are trimmed, while those around the password belong
    // to it and are sent and stored unchanged.
    const auto user = commands::login(context, "  \xC3\x81NN@Example.COM\t", " secret pw ");
    ASSERT_TRUE(user) << user.error().message();
    EXPECT_EQ(*user, (UserInfo{"Ann@Example.com", "user-1"}));

    EXPECT_EQ(backend.requests().at(0).body, R"({"email":"ánn@example.com","password":" secret pw "})");
    // The stored address is the one the service returned, not the normalised one that was sent.
    EXPECT_EQ(credentials.entries(), (Entries{{"refresh_token", "refresh-1"},
                                              {"user_email", "Ann@Example.com"},
                                              {"user_password", " secret pw "}}));
    // Each write is read back before the next begins, which is how a write that was silently lost
    // gets noticed. The password comes last, so a failure there finds the other two already
    // stored.
    EXPECT_THAT(credentials.operations(),
                ElementsAre("set refresh_token", "get refresh_token", "set user_email", "get user_email",
                            "set user_password", "get user_password"));
    const auto session = held_session();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->access_token, "access-1");
    EXPECT_TRUE(state.with([](AppState& s) { return !s.active_graph && s.graphs.empty(); }).value());
    EXPECT_THAT(log.events_named("login_started"), ElementsAre(R"(login_started email_domain="example.com")"));
    EXPECT_THAT(log.events_named("login_completed"), ElementsAre("login_completed"));
    // The fragment "nn@" occurs in the address as sent and as returned, so one search covers both.
    // The domain alone may be logged.
    expect_log_free_of({"secret pw", "access-1", "refresh-1", "nn@"});
}

TEST_F(SessionManagerTest, LoginNeedsAnAddressAndAPasswordBeforeAskingAnyone) {
    // C2 A0 is a no-break space in UTF-8: an address made only of such blanks counts as empty too.
    const std::pair<const char*, const char*> empty_inputs[] = {{"", "pw"}, {" \t\xC2\xA0 ", "pw"}, {"a@b.c", ""}};
    for (const auto& [email, password] : empty_inputs) {
        EXPECT_EQ(commands::login(context, email, password),
                  std::unexpected(AppError::auth("Enter your email and password.", true)));
    }
    // The inputs are checked before login_started is logged, so an empty field leaves no trace at
    // all.
    EXPECT_THAT(backend.requests(), IsEmpty());
    EXPECT_THAT(log.lines(), IsEmpty());

    backend.on_post("/api/v1/auth/login", testing::respond_json(200, token_body("1")));
    // Only a password of length zero is refused. One made of blanks is valid and goes out as
    // typed.
    ASSERT_TRUE(commands::login(context, "a@b.c", "   "));
    EXPECT_EQ(backend.requests().at(0).body, R"({"email":"a@b.c","password":"   "})");
}

TEST_F(SessionManagerTest, ARefusedLoginIsLoggedAndChangesNothing) {
    backend.on_post("/api/v1/auth/login", testing::respond_json(400, "{}"));
    EXPECT_EQ(commands::login(context, "a@b.c", "pw"), std::unexpected(kRejected));
    EXPECT_FALSE(held_session());
    EXPECT_THAT(credentials.entries(), IsEmpty());
    EXPECT_THAT(log.events_named("login_failed"), ElementsAre(R"(login_failed message="Incorrect email or password.")"));
}

TEST_F(SessionManagerTest, ALoginThatCannotBeSavedIsDroppedAndReported) {
    backend.on_post("/api/v1/auth/login", testing::respond_json(200, token_body("1")));
    // The password is the last of the three entries written, so the token and the address are in
    // the store by the time this failure strikes.
    credentials.fail_writes_of("user_password", AppError::internal("Apple Keychain save failed: denied"));

    EXPECT_EQ(commands::login(context, "a@b.c", "pw"),
              std::unexpected(AppError::internal(
                  "Signed in, but couldn't save your login in Apple Keychain: Apple Keychain save failed: denied")));
    // The service accepted the login, yet no session is held: one is kept only once all its
    // entries are saved. The entries written before the failure stay in the store.
    EXPECT_FALSE(held_session());
    EXPECT_EQ(credentials.entries(), (Entries{{"refresh_token", "refresh-1"}, {"user_email", "Ann@Example.com"}}));
    EXPECT_THAT(log.events_named("failed_to_persist_login"),
                ElementsAre(R"(failed_to_persist_login error="Apple Keychain save failed: denied")"));
    // The refresh token left in the store does not stand in for a session; this command works from
    // the one held in the state.
    EXPECT_EQ(commands::get_valid_session(context), std::unexpected(kSignInAgain));
}

TEST_F(SessionManagerTest, ASessionIsRefreshedOnceThreeHundredSecondsOrFewerAreLeft) {
    backend.on_post("/api/v1/auth/refresh", testing::respond_json(200, token_body("new")));
    const std::int64_t now = 1'700'000'000;
    // The limit is inclusive: with 301 seconds left the session is returned as it is, with 300 it
    // is refreshed. Zero and negative values show that an expired session is still refreshed
    // rather than refused.
    const std::pair<std::int64_t, bool> cases[] = {{301, false}, {300, true}, {0, true}, {-5000, true}};
    for (const auto& [seconds_left, refreshed] : cases) {
        SCOPED_TRACE(seconds_left);
        const Session old{"access-old", "refresh-old", "ann@example.com", "user-1", now + seconds_left};
        ASSERT_TRUE(state.with([&old](AppState& s) { s.session = old; }));
        // The server lives through all four passes, so each pass looks at the growth in requests
        // and not at the total.
        const std::size_t requests_before = backend.requests().size();

        // Takes the time as an argument, which lets the limit be tested to the second without
        // depending on the clock.
        const auto session = commands::get_valid_session_at(context, now);
        ASSERT_TRUE(session) << session.error().message();
        EXPECT_EQ(session->access_token, refreshed ? "access-new" : "access-old");
        EXPECT_EQ(held_session(), *session);
        EXPECT_EQ(backend.requests().size(), requests_before + (refreshed ? 1 : 0));
    }
    // The first request comes from the 300 case, since 301 sends none.
    EXPECT_EQ(backend.requests().at(0).body, R"({"refresh_token":"refresh-old"})");
    // A refresh writes the token and the address but no password, which it never had.
    EXPECT_EQ(credentials.entries(), (Entries{{"refresh_token", "refresh-new"}, {"user_email", "Ann@Example.com"}}));
}

TEST_F(SessionManagerTest, AFailedRefreshLeavesSessionAndStoreAsTheyWere) {
    backend.on_post("/api/v1/auth/refresh", testing::respond_json(401, "{}"));
    // An expiry of 0 lies in 1970, so get_valid_session, which uses the real clock, has to
    // refresh.
    const Session old{"access-old", "refresh-old", "ann@example.com", "user-1", 0};
    ASSERT_TRUE(state.with([&old](AppState& s) { s.session = old; }));
    credentials.put("refresh_token", "refresh-old");

    EXPECT_EQ(commands::get_valid_session(context), std::unexpected(kRejected));
    // A rejected refresh does not sign the user out: the error goes to the caller, while the old
    // session and its stored token stay as they were.
    EXPECT_EQ(held_session(), old);
    EXPECT_EQ(credentials.entries(), (Entries{{"refresh_token", "refresh-old"}}));
}

TEST_F(SessionManagerTest, ARefreshThatCannotBeSavedIsStillUsed) {
    backend.on_post("/api/v1/auth/refresh", testing::respond_json(200, token_body("new")));
    ASSERT_TRUE(state.with([](AppState& s) { s.session = Session{"a", "r", "e", "u", 0}; }));
    credentials.fail_writes_of("refresh_token", AppError::internal("Apple Keychain save failed: denied"));

    // A login fails when its entries cannot be saved. A refresh only logs the failure and hands
    // out the new session.
    const auto session = commands::get_valid_session(context);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->access_token, "access-new");
    // This event's name has spaces where the others have underscores, so a log search must use
    // exactly this spelling.
    EXPECT_THAT(log.events_named("failed to persist refreshed token"),
                ElementsAre(R"(failed to persist refreshed token error="Apple Keychain save failed: denied")"));
}

TEST_F(SessionManagerTest, ARefreshThatReturnsAfterASignOutBringsNothingBack) {
    std::promise<void> refresh_arrived;
    // The condition for releasing the refresh reply: it stays held until the sign-out has cleared
    // the session.
    const auto signed_out = [this] { return !held_session(); };
    backend.on_post("/api/v1/auth/refresh",
                    testing::respond_when(signed_out, refresh_arrived, testing::respond_json(200, token_body("new"))));
    ASSERT_TRUE(state.with([](AppState& s) { s.session = Session{"access-old", "refresh-old", "a@b.c", "u", 0}; }));
    credentials.put("refresh_token", "refresh-old");

    // The async policy is essential. A deferred call would not start until get(), and the wait on
    // refresh_arrived below would never end.
    auto refreshing = std::async(std::launch::async, [this] { return commands::get_valid_session(context); });
    // Makes sure the refresh has gone out with the old session before the sign-out starts;
    // otherwise the command might find no session and never ask the backend.
    refresh_arrived.get_future().wait();
    ASSERT_TRUE(commands::logout(context));

    // The backend answered 200 with usable tokens, but the session they were meant for is gone, so
    // they are dropped and neither token remains in the store.
    EXPECT_EQ(refreshing.get(), std::unexpected(kSignInAgain));
    EXPECT_FALSE(held_session());
    EXPECT_THAT(credentials.entries(), IsEmpty());
}

TEST_F(SessionManagerTest, ARefreshReplacesOnlyTheSessionItWasBoughtFor) {
    struct Case {
        const char* name;
        Session newer;  // held by the time the refresh answers
        Result<Session> answer;
    };
    // What the caller gets depends on whose session is held by then. For the same account (user u)
    // the newer session is returned, as it will do just as well; for another account (u2) the
    // caller must sign in again. The expiry of 4'000'000'000 is far enough ahead that the newer
    // session needs no refresh itself.
    const Case cases[] = {
        {"the same account refreshed meanwhile: its newer session goes",
         Session{"access-newer", "refresh-newer", "a@b.c", "u", 4'000'000'000},
         Session{"access-newer", "refresh-newer", "a@b.c", "u", 4'000'000'000}},
        {"another account signed in meanwhile: never its session",
         Session{"access-other", "refresh-other", "b@b.c", "u2", 4'000'000'000}, std::unexpected(kSignInAgain)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHttpServer refresher;
        // Replaces the whole state, so the session left by the previous pass is gone and requests
        // go to this pass's server.
        ASSERT_TRUE(state.with([&refresher](AppState& s) {
            s = testing::state_for_backend(refresher.base_url());
            s.session = Session{"access-old", "refresh-old", "a@b.c", "u", 0};
        }));
        std::promise<void> refresh_arrived;
        const auto replaced = [this, newer = c.newer] { return held_session() == newer; };
        refresher.on_post("/api/v1/auth/refresh",
                          testing::respond_when(replaced, refresh_arrived, testing::respond_json(200, token_body("new"))));

        auto refreshing = std::async(std::launch::async, [this] { return commands::get_valid_session(context); });
        refresh_arrived.get_future().wait();
        // Sets the newer session directly, in place of another command finishing first. This also
        // meets the condition that releases the held reply.
        ASSERT_TRUE(state.with([&c](AppState& s) { s.session = c.newer; }));

        EXPECT_EQ(refreshing.get(), c.answer);
        EXPECT_EQ(held_session(), c.newer);
        EXPECT_THAT(credentials.entries(), IsEmpty()) << "the stale refresh saves nothing";
    }
}

TEST_F(SessionManagerTest, ASignInOrRestoreOvertakenByASignOutStaysSignedOut) {
    struct Case {
        const char* name;
        const char* route;
        // login and check_session return different types on success, so each case reduces its
        // result to Result<void>, and the loop compares only the error.
        std::function<Result<void>(AppContext&)> sign_in;
    };
    const Case cases[] = {
        {"sign-in", "/api/v1/auth/login",
         [](AppContext& context) -> Result<void> {
             auto user = commands::login(context, "ann@example.com", "pw");
             if (!user) return std::unexpected(user.error());
             return {};
         }},
        {"restore at start-up", "/api/v1/auth/refresh",
         [](AppContext& context) -> Result<void> {
             auto user = commands::check_session(context);
             if (!user) return std::unexpected(user.error());
             return {};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHttpServer slow;
        // Assigning a fresh state also resets sign_outs. Without that, the sign-out of the first
        // pass would release the second pass's reply at once.
        ASSERT_TRUE(state.with([&slow](AppState& s) { s = testing::state_for_backend(slow.base_url()); }));
        // The restore case needs this token to send its refresh. In the sign-in case it is an old
        // entry that the sign-out must remove.
        credentials.put("refresh_token", "refresh-old");
        std::promise<void> arrived;
        // No session is held while a sign-in or restore is under way, so a missing session cannot
        // show that a sign-out happened. The counter can.
        const auto signed_out = [this] { return *state.with([](AppState& s) { return s.sign_outs > 0; }); };
        slow.on_post(c.route, testing::respond_when(signed_out, arrived, testing::respond_json(200, token_body("new"))));

        auto signing_in = std::async(std::launch::async, [&] { return c.sign_in(context); });
        arrived.get_future().wait();
        ASSERT_TRUE(commands::logout(context));

        EXPECT_EQ(signing_in.get(), std::unexpected(kSignInAgain));
        EXPECT_FALSE(held_session());
        EXPECT_THAT(credentials.entries(), IsEmpty()) << "nothing saved brings the sign-in back at the next start";
    }
}

TEST_F(SessionManagerTest, WithoutASessionTheUserMustSignInAgain) {
    EXPECT_EQ(commands::get_valid_session(context), std::unexpected(kSignInAgain));
}

// One start of the program: what the store holds, how the backend answers, and what must be left.
// The routes are compared in order, so they also prove that the refresh is tried before the login.
// A null restore_event means that no session may be held afterwards.
struct RestoreCase {
    const char* name;
    Entries stored;
    int refresh_status;  // 0: the backend cannot be reached
    int login_status;
    Result<std::optional<UserInfo>> expected;
    Entries left;
    std::vector<std::string> routes;
    const char* restore_event;  // the label logged by a restore, or nullptr
};

TEST(SessionRestore, TriesTheRefreshTokenThenTheSavedLogin) {
    const Entries full{{"refresh_token", "refresh-stored"}, {"user_email", "Ann@Example.com"}, {"user_password", "pw"}};
    const Entries renewed{{"refresh_token", "refresh-new"}, {"user_email", "Ann@Example.com"}, {"user_password", "pw"}};
    const UserInfo ann{"Ann@Example.com", "user-1"};
    const std::string refresh = "/api/v1/auth/refresh";
    const std::string login = "/api/v1/auth/login";
    // A status matters only if its route is asked: "empty store" has 200 for both yet sends
    // nothing. full and renewed differ only in the refresh token, so an accepted refresh must
    // leave the saved password alone. With no password stored, a rejected token is deleted while
    // the address stays.
    const RestoreCase cases[] = {
        {"empty store", {}, 200, 200, std::nullopt, {}, {}, nullptr},
        {"refresh token accepted", full, 200, 200, ann, renewed, {refresh}, "session_restored"},
        {"refresh rejected, saved login accepted", full, 401, 200, ann, renewed, {refresh, login},
         "session_restored_with_saved_login"},
        {"refresh rejected, no saved login", {{"refresh_token", "r"}, {"user_email", "e"}}, 401, 200, std::nullopt,
         {{"user_email", "e"}}, {refresh}, nullptr},
        {"saved login only, accepted", {{"user_email", "Ann@Example.com"}, {"user_password", "pw"}}, 200, 200, ann,
         renewed, {login}, "session_restored_with_saved_login"},
        {"both rejected", full, 400, 400, std::nullopt, {}, {refresh, login}, nullptr},
        {"backend unreachable", full, 0, 0, std::nullopt, {}, {}, nullptr},
    };
    for (const RestoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<TestHttpServer> backend(std::in_place);
        backend->on_post(refresh, testing::respond_json(c.refresh_status, token_body("new")));
        backend->on_post(login, testing::respond_json(c.login_status, token_body("new")));
        // Copied while the server still exists, because the unreachable case destroys it next and
        // the state needs an address where nothing listens any more.
        const std::string base_url = backend->base_url();
        if (c.refresh_status == 0) backend.reset();

        SharedState state(testing::state_for_backend(base_url));
        testing::FakeAppHandle app;
        Runtime runtime;
        testing::MemoryCredentialStore credentials;
        for (const auto& [account, value] : c.stored) credentials.put(account, value);
        AppContext context{state, app, runtime, credentials};
        testing::LogCapture log;

        EXPECT_EQ(commands::check_session(context), c.expected);
        EXPECT_EQ(credentials.entries(), c.left);
        // With the server gone there is no request list to compare.
        if (backend) {
            std::vector<std::string> routes;
            for (const auto& request : backend->requests()) routes.push_back(request.target);
            EXPECT_EQ(routes, c.routes);
        }
        const auto held = *state.with([](AppState& s) { return s.session; });
        EXPECT_EQ(held.has_value(), c.restore_event != nullptr);
        if (c.restore_event) {
            // Matching up to the closing quote and line end keeps "session_restored" from being
            // satisfied by "session_restored_with_saved_login".
            EXPECT_THAT(log.lines(), Contains(::testing::EndsWith(" event=\"" + std::string(c.restore_event) + "\"\n")));
        }
        // Two routes asked means the refresh failed and the login followed. The unreachable case
        // records no routes, so it is picked out by its status of 0.
        if (c.routes.size() == 2 || c.refresh_status == 0) {
            EXPECT_EQ(log.events_named("session_refresh_failed_trying_saved_login").size(), 1u);
        }
    }
}

TEST_F(SessionManagerTest, ARejectedRefreshTokenIsDeletedBeforeTheSavedLoginWritesANewOne) {
    backend.on_post("/api/v1/auth/refresh", testing::respond_json(401, "{}"));
    backend.on_post("/api/v1/auth/login", testing::respond_json(200, token_body("new")));
    credentials.put("refresh_token", "old");
    credentials.put("user_email", "Ann@Example.com");
    credentials.put("user_password", "pw");

    ASSERT_TRUE(commands::check_session(context));
    // The delete must come before the login's writes. Both use the refresh_token entry, so a later
    // delete would remove the token just obtained.
    EXPECT_THAT(credentials.operations(),
                ElementsAre("get refresh_token", "delete refresh_token", "get user_email", "get user_password",
                            "set refresh_token", "get refresh_token", "set user_email", "get user_email",
                            "set user_password", "get user_password"));
    EXPECT_THAT(log.events_named("session_refresh_failed_trying_saved_login"),
                ElementsAre(R"(session_refresh_failed_trying_saved_login message="Incorrect email or password.")"));
    // A stored address is sent as saved, capitals included, whereas a typed one is lower-cased
    // first.
    EXPECT_EQ(backend.requests().at(1).body, R"({"email":"Ann@Example.com","password":"pw"})");
}

TEST_F(SessionManagerTest, RestoreFailsWhenTheStoreCannotBeRead) {
    const AppError unreadable = AppError::internal("Could not read Apple Keychain: No such file or directory");
    credentials.fail_lookups_with(unreadable);
    // A store that cannot be read is an error, unlike an empty one, which gives a successful
    // result with no user.
    EXPECT_EQ(commands::check_session(context), std::unexpected(unreadable));
    EXPECT_EQ(commands::saved_email(context), std::unexpected(unreadable));
    EXPECT_THAT(backend.requests(), IsEmpty());
}

TEST_F(SessionManagerTest, ARestoreWhoseLoginCannotBeSavedFailsWithTheSaveError) {
    // No refresh token is stored, so the restore goes straight to the saved login and needs no
    // reply for the refresh route.
    backend.on_post("/api/v1/auth/login", testing::respond_json(200, token_body("new")));
    credentials.put("user_email", "a@b.c");
    credentials.put("user_password", "pw");
    // The old address stays, so the read-back sees it instead of the new one.
    credentials.drop_writes_of("user_email");

    EXPECT_EQ(commands::check_session(context),
              std::unexpected(AppError::internal("Apple Keychain verification failed for user_email.")));
    EXPECT_FALSE(held_session());
}

TEST_F(SessionManagerTest, LogoutForgetsEverythingAndTellsTheBackend) {
    ASSERT_TRUE(state.with([](AppState& s) {
        s.session = Session{"access-1", "refresh-1", "a@b.c", "u", 0};
        s.graphs = {Graph{"g1", "Graph", false, 0}};
        s.active_graph = s.graphs[0];
    }));
    credentials.put("refresh_token", "refresh-1");
    credentials.put("user_email", "a@b.c");
    credentials.put("user_password", "pw");

    EXPECT_TRUE(commands::logout(context));
    EXPECT_FALSE(held_session());
    EXPECT_TRUE(state.with([](AppState& s) { return !s.active_graph && s.graphs.empty(); }).value());
    EXPECT_THAT(credentials.entries(), IsEmpty());
    // The header needs the access token, so the sign-out has to take it from the session before
    // clearing that.
    EXPECT_EQ(backend.requests().at(0).header("Authorization"), "Bearer access-1");

    // Signing out twice is allowed. With no session left the backend is still told, but without a
    // token, and deleting entries that are already gone is no error.
    EXPECT_TRUE(commands::logout(context));
    EXPECT_FALSE(backend.requests().at(1).has_header("Authorization"));
    // The entries are deleted by name without being read first, so a sign-out does not depend on
    // what the store holds.
    EXPECT_THAT(credentials.operations(), ElementsAre("delete refresh_token", "delete user_email",
                                                      "delete user_password", "delete refresh_token",
                                                      "delete user_email", "delete user_password"));
}

TEST_F(SessionManagerTest, ASignOutTheKeyringRefusedIsRememberedUntilTheEntriesAreGone) {
    testing::ScratchDirectory scratch;
    ASSERT_TRUE(state.with([&scratch](AppState& s) {
        s.session = Session{"access-1", "refresh-1", "a@b.c", "u", 0};
        // The directory where an unfinished sign-out leaves its signed-out file, so that a later
        // start can learn of it.
        s.state_directory = scratch.path();
    }));
    const Entries saved{{"refresh_token", "refresh-1"}, {"user_email", "a@b.c"}, {"user_password", "pw"}};
    for (const auto& [account, value] : saved) credentials.put(account, value);
    credentials.refuse_deletes(true);  // the keyring is locked and its unlock declined

    // The sign-out succeeds for the user although the entries could not be deleted; the logged
    // event is what tells of them.
    EXPECT_TRUE(commands::logout(context));
    EXPECT_EQ(credentials.entries(), saved);
    EXPECT_THAT(log.events_named("sign_out_saved_login_kept"), ElementsAre("sign_out_saved_login_kept"));

    // The next start, keyring still locked: signed out, no address offered.
    const auto requests_before = backend.requests().size();
    // The store still holds a complete login, which would normally be restored. The signed-out
    // file is what prevents that.
    EXPECT_EQ(commands::check_session(context), Result<std::optional<UserInfo>>(std::nullopt));
    EXPECT_EQ(commands::saved_email(context), Result<std::optional<std::string>>(std::nullopt));
    EXPECT_EQ(backend.requests().size(), requests_before) << "nothing is restored from what the sign-out left";

    // A later start with the keyring open finishes the sign-out.
    credentials.refuse_deletes(false);
    EXPECT_EQ(commands::check_session(context), Result<std::optional<UserInfo>>(std::nullopt));
    EXPECT_THAT(credentials.entries(), IsEmpty());
    // The file may go only once the entries are deleted. If it went earlier, the next start would
    // restore the login the user had signed out of.
    EXPECT_FALSE(std::filesystem::exists(scratch / "signed-out"));
}

TEST_F(SessionManagerTest, ASignInAfterAnUnfinishedSignOutIsRestoredAsUsual) {
    testing::ScratchDirectory scratch;
    ASSERT_TRUE(state.with([&scratch](AppState& s) { s.state_directory = scratch.path(); }));
    // Puts the file in place by hand, as an earlier sign-out that could not delete its entries
    // would have left it.
    testing::write_file(scratch / "signed-out", "");
    backend.on_post("/api/v1/auth/login", testing::respond_json(200, token_body("1")));
    backend.on_post("/api/v1/auth/refresh", testing::respond_json(200, token_body("2")));

    ASSERT_TRUE(commands::login(context, "ann@example.com", "pw"));

    // A login has to remove the file; otherwise the next start would take the new entries for
    // leftovers and delete them.
    EXPECT_FALSE(std::filesystem::exists(scratch / "signed-out"));
    // value() yields an optional user, so this checks that someone was restored and not merely
    // that the call succeeded.
    EXPECT_TRUE(commands::check_session(context).value());
}

TEST_F(SessionManagerTest, SavedEmailIsTheStoredEntry) {
    // Having no saved address is a normal result, not an error.
    EXPECT_EQ(commands::saved_email(context), Result<std::optional<std::string>>(std::nullopt));
    credentials.put("user_email", "Ann@Example.com");
    EXPECT_EQ(commands::saved_email(context), Result<std::optional<std::string>>("Ann@Example.com"));
}

TEST_F(SessionManagerTest, APoisonedStateLockFailsEveryCommandThatNeedsIt) {
    // The exception reaches the caller and also poisons the state, so later attempts to use it
    // report "State lock failed" instead of working on data that may be half changed.
    EXPECT_THROW(state.with([](AppState&) -> void { throw std::runtime_error("fault"); }), std::runtime_error);
    const AppError lock_failed = AppError::internal("State lock failed");
    EXPECT_EQ(commands::login(context, "a@b.c", "pw"), std::unexpected(lock_failed));
    EXPECT_EQ(commands::logout(context), std::unexpected(lock_failed));
    EXPECT_EQ(commands::check_session(context), std::unexpected(lock_failed));
    EXPECT_EQ(commands::get_valid_session(context), std::unexpected(lock_failed));
    // Login fails on the state before it sends the password anywhere, and the sign-out likewise
    // stops before telling the backend.
    EXPECT_THAT(backend.requests(), IsEmpty());
}

}  // namespace
}  // namespace corvane
