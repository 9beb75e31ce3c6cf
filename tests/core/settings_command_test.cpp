#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "app/kept_proxy.h"
#include "commands/auth.h"
#include "commands/dispatcher.h"
#include "commands/settings.h"
#include "commands/upload_speed_limit.h"
#include "fake_app_handle.h"
#include "memory_credential_store.h"
#include "scratch_directory.h"
#include "test_http_server.h"
#include "test_state.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// What an account that never chose a proxy has.
const Json kDesktopProxy{{"mode", "system"}, {"url", ""}, {"noProxy", ""}};

// An account's settings as the core answers them: the defaults, with
// `changed` over them.
Json settings_with(const Json& changed) {
    Json settings{{"watchedFolders", Json::array()}, {"keepRunningInTray", false}, {"startAtLogin", false},
                  {"proxy", kDesktopProxy}, {"uploadLimitKBps", 0}};
    settings.update(changed);
    return settings;
}

Session session_of(std::string account) { return Session{"access", "refresh", "a@b.c", std::move(account), 4'000'000'000}; }

// A signed-in account whose config and state folders are scratch ones, with
// a backend that lets it sign out.
class SettingsCommands : public ::testing::Test {
protected:
    SettingsCommands() {
        (void)state.with([this](AppState& s) {
            s.config_directory = config;
            s.state_directory = fs::path(scratch.path()) / "state";
        });
    }

    Result<commands::SettingsAnswer> update(Json changes) {
        return commands::update_settings(context, binding::JsonObject{std::move(changes)});
    }

    Json settings_json() {
        const Result<commands::SettingsAnswer> answer = commands::get_settings(context);
        EXPECT_TRUE(answer);
        return answer ? Json(*answer) : Json();
    }

    void sign_in_as(std::string account) {
        ASSERT_TRUE(state.with([&account](AppState& s) { s.session = session_of(std::move(account)); }));
    }

    std::string kept_text() const {
        std::ifstream in(config / "settings.json", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    testing::ScratchDirectory scratch;
    const fs::path config = fs::path(scratch.path()) / "config";
    testing::TestHttpServer backend;
    SharedState state{testing::state_for_backend(backend.base_url(), {}, session_of("u1"))};
    testing::FakeAppHandle app;
    Runtime runtime;
    testing::MemoryCredentialStore credentials;
    AppContext context{state, app, runtime, credentials};
};

struct RefusedChange {
    Json changes;
    AppError error;
};

// Every key is checked before anything is written: a change holding one good
// key and one bad leaves the file as it was.
TEST_F(SettingsCommands, AChangeThatIsNotASettingOfTheRightKindIsRefusedNamingItsKey) {
    const std::string folders_message =
        R"(The setting "watchedFolders" must be a list of folders, each with an absolute "path" and a "graphId".)";
    const AppError bad_folders = AppError::validation(folders_message, "watchedFolders");
    const AppError bad_proxy = AppError::validation(
        R"(The setting "proxy" must be {"mode": "system", "manual" or "none", "url", "noProxy"}, with the url )"
        R"(written as http://, https:// or socks5:// and a host and port only.)",
        "proxy");
    const auto bad_flag = [](const char* key) {
        return AppError::validation("The setting \"" + std::string(key) + "\" must be true or false.", key);
    };
    const AppError bad_limit = AppError::validation(
        R"(The setting "uploadLimitKBps" must be a whole number of KB/s from 0 (no limit) to 1000000.)",
        "uploadLimitKBps");
    const RefusedChange cases[] = {
        {{{"startAtLogin", true}, {"theme", "dark"}},
         AppError::validation(R"(There is no setting named "theme".)", "theme")},
        {{{"StartAtLogin", true}}, AppError::validation(R"(There is no setting named "StartAtLogin".)", "StartAtLogin")},
        {{{"keepRunningInTray", "true"}}, bad_flag("keepRunningInTray")},
        {{{"keepRunningInTray", 1}}, bad_flag("keepRunningInTray")},
        {{{"startAtLogin", nullptr}, {"keepRunningInTray", true}}, bad_flag("startAtLogin")},
        {{{"watchedFolders", {{"path", "/a"}, {"graphId", "g"}}}}, bad_folders},
        {{{"watchedFolders", nullptr}}, bad_folders},
        {{{"watchedFolders", Json::array({Json{{"path", "/a"}}})}}, bad_folders},
        {{{"watchedFolders", Json::array({Json{{"graphId", "g"}}})}}, bad_folders},
        {{{"watchedFolders", Json::array({Json{{"path", 3}, {"graphId", "g"}}})}}, bad_folders},
        {{{"watchedFolders", Json::array({Json{{"path", "/a"}, {"graphId", 7}}})}}, bad_folders},
        {{{"watchedFolders", Json::array({Json{{"path", "/a"}, {"graphId", ""}}})}}, bad_folders},
        {{{"watchedFolders", Json::array({Json{{"path", "Documents/Scans"}, {"graphId", "g"}}})}}, bad_folders},
        {{{"watchedFolders", Json::array({Json{{"path", ""}, {"graphId", "g"}}})}}, bad_folders},
        {{{"watchedFolders", Json::array({Json{{"path", std::string("/a\0b", 4)}, {"graphId", "g"}}})}}, bad_folders},
        {{{"watchedFolders", Json::array({Json{{"path", "/a"}, {"graphId", "g"}, {"recursive", true}}})}},
         bad_folders},
        {{{"watchedFolders", Json::array({Json{{"path", "/a"}, {"graphId", "g"}}, "/b"})}}, bad_folders},
        {{{"proxy", "manual"}}, bad_proxy},
        {{{"proxy", {{"mode", "manual"}}}}, bad_proxy},
        {{{"proxy", {{"mode", "manual"}, {"url", "http://user:pw@proxy.example:3128"}}}}, bad_proxy},
        {{{"proxy", {{"mode", "manual"}, {"url", "file:///etc/passwd"}}}}, bad_proxy},
        {{{"uploadLimitKBps", -1}}, bad_limit},
        {{{"uploadLimitKBps", 2.5}}, bad_limit},
        {{{"uploadLimitKBps", "50"}}, bad_limit},
        {{{"uploadLimitKBps", true}}, bad_limit},
        {{{"uploadLimitKBps", nullptr}}, bad_limit},
        {{{"uploadLimitKBps", 1'000'001}}, bad_limit},
        {{{"keepRunningInTray", true}, {"uploadLimitKBps", 1e3}}, bad_limit},
    };
    ASSERT_TRUE(update({{"watchedFolders", Json::array({Json{{"path", "/home/a/Scans"}, {"graphId", "g1"}}})}}));
    const std::string before = kept_text();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.changes.dump());
        EXPECT_EQ(update(c.changes), std::unexpected(c.error));
        EXPECT_EQ(kept_text(), before);
    }
}

TEST_F(SettingsCommands, OnlyTheKeysGivenChange) {
    EXPECT_EQ(settings_json(), settings_with(Json::object()));

    const Json folders = Json::parse(R"([{"path": "/home/a/Scans", "graphId": "g1"}, {"path": "/srv/in", "graphId": "g2"}])");
    ASSERT_TRUE(update({{"watchedFolders", folders}, {"startAtLogin", true}, {"uploadLimitKBps", 1'000'000}}));
    ASSERT_TRUE(update({{"uploadLimitKBps", 50}}));
    const Result<commands::SettingsAnswer> answer = update({{"keepRunningInTray", true}});
    ASSERT_TRUE(answer);

    const Json expected = settings_with(
        {{"watchedFolders", folders}, {"keepRunningInTray", true}, {"startAtLogin", true}, {"uploadLimitKBps", 50}});
    EXPECT_EQ(Json(*answer), expected);
    EXPECT_EQ(settings_json(), expected);
    ASSERT_TRUE(update(Json::object()));
    EXPECT_EQ(settings_json(), expected) << "an empty change changes nothing";
}

// The choice is the way out of every request from then on, not only after
// the next start. It is the machine's: every account on it shares it, a
// sign-out keeps it, and the next run follows it before any account is known,
// as restoring the stored session already needs it.
TEST_F(SettingsCommands, AProxyChoiceIsTheMachinesFollowedAtOnceAndAtTheNextStart) {
    const auto followed = [](SharedState& run) {
        return run.with([](AppState& s) { return s.http_client->proxies().choice(); }).value();
    };
    const ProxyChoice manual{ProxyMode::manual, "http://proxy.example:3128", "localhost"};
    const Result<commands::SettingsAnswer> answer =
        update({{"proxy", {{"mode", "manual"}, {"url", manual.url}, {"noProxy", manual.no_proxy}}}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->settings.proxy, manual);
    EXPECT_EQ(followed(state), manual);

    ASSERT_TRUE(commands::logout(context));
    EXPECT_EQ(followed(state), manual) << "signing in again needs the same way out";
    sign_in_as("u2");
    EXPECT_EQ(settings_json()["proxy"], Json(manual));
    ASSERT_TRUE(update({{"proxy", {{"mode", "none"}}}}));
    EXPECT_EQ(followed(state), (ProxyChoice{ProxyMode::none, "", ""}));
    ASSERT_TRUE(update({{"proxy", Json(manual)}}));

    SharedState next_run{testing::state_for_backend(backend.base_url())};
    ASSERT_TRUE(next_run.with([this](AppState& s) { s.config_directory = config; }));
    AppContext next_context{next_run, app, runtime, credentials};
    EXPECT_EQ(followed(next_run), ProxyChoice{}) << "nothing read yet";
    use_kept_proxy_choice(next_context);
    EXPECT_EQ(followed(next_run), manual);
}

// Settings are the account's preferences, not its work: a sign-out keeps
// them, and another account never sees them. The watched folders go at a
// sign-out with the record of what they sent: watched again without it,
// they would send everything they hold a second time.
TEST_F(SettingsCommands, EachAccountFindsItsOwnSettingsAfterSignOutsButNotItsWatchedFolders) {
    const Json scans = Json::parse(R"([{"path": "/home/a/Scans", "graphId": "g1"}])");
    ASSERT_TRUE(update({{"watchedFolders", scans}, {"keepRunningInTray", true}}));

    ASSERT_TRUE(commands::logout(context));
    sign_in_as("u2");
    EXPECT_EQ(settings_json()["watchedFolders"], Json::array());
    ASSERT_TRUE(update({{"watchedFolders", scans}, {"startAtLogin", true}}));

    ASSERT_TRUE(commands::logout(context));
    sign_in_as("u1");
    EXPECT_EQ(settings_json(), settings_with({{"keepRunningInTray", true}}));
}

// Each file asks as it starts, so the cap of the moment applies from the
// next file on; it is the signed-in account's own, in bytes of 1000 to a KB.
TEST_F(SettingsCommands, EachUploadTakesTheCapOfTheAccountAsItStands) {
    EXPECT_EQ(commands::upload_send_cap(context), 0u) << "no settings: no cap";
    ASSERT_TRUE(update({{"uploadLimitKBps", 50}}));
    EXPECT_EQ(commands::upload_send_cap(context), 50'000u);
    ASSERT_TRUE(update({{"uploadLimitKBps", 0}}));
    EXPECT_EQ(commands::upload_send_cap(context), 0u);

    ASSERT_TRUE(update({{"uploadLimitKBps", 300}}));
    ASSERT_TRUE(commands::logout(context));
    sign_in_as("u2");
    EXPECT_EQ(commands::upload_send_cap(context), 0u) << "another account's cap";
}

// A proxy chosen at the office and unreachable at home fails every sign-in,
// so the way out must be changeable without one; nothing else is, and the
// account's own choices stay as they were kept.
TEST_F(SettingsCommands, SignedOutOnlyTheProxyIsReadAndChanged) {
    const ProxyChoice office{ProxyMode::manual, "http://proxy.corp.example:3128", ""};
    ASSERT_TRUE(update({{"startAtLogin", true}, {"proxy", Json(office)}}));
    ASSERT_TRUE(commands::logout(context));

    EXPECT_EQ(settings_json(), (Json{{"proxy", office}}));
    const std::string before = kept_text();
    const Json refused[] = {
        {{"startAtLogin", false}},
        {{"notASetting", false}},
        {{"proxy", {{"mode", "none"}}}, {"startAtLogin", false}},
        Json::object(),
    };
    for (const Json& changes : refused) {
        SCOPED_TRACE(changes.dump());
        EXPECT_EQ(update(changes), std::unexpected(commands::sign_in_again()))
            << "the sign-in is asked for before the change is judged";
    }
    EXPECT_EQ(update({{"proxy", {{"mode", "manual"}, {"url", "ftp://proxy.corp.example"}}}}).error().kind(),
              AppError::Kind::Validation);
    EXPECT_EQ(kept_text(), before);

    const Result<commands::SettingsAnswer> changed = update({{"proxy", {{"mode", "none"}, {"url", office.url}}}});
    ASSERT_TRUE(changed);
    const ProxyChoice none{ProxyMode::none, office.url, ""};
    EXPECT_EQ(Json(*changed), (Json{{"proxy", none}}));
    EXPECT_EQ(state.with([](AppState& s) { return s.http_client->proxies().choice(); }).value(), none)
        << "followed at once, by the sign-in that comes next";

    sign_in_as("u1");
    EXPECT_EQ(settings_json(), settings_with({{"startAtLogin", true}, {"proxy", none}}));
}

// The view may open long after the read that found the file unreadable (the
// tray asked first, say): the whole run's answers tell of it, the next
// run's do not.
TEST_F(SettingsCommands, EveryAnswerOfTheRunThatSetTheFileAsideSaysSo) {
    fs::create_directories(config);
    std::ofstream(config / "settings.json") << "{\"version\": 1, \"accounts\": {\"u1\": {\"startAtLogin\": tru";

    const Json defaults_set_aside = settings_with({{"setAside", true}});
    EXPECT_EQ(settings_json(), defaults_set_aside);
    EXPECT_EQ(settings_json(), defaults_set_aside);
    const Result<commands::SettingsAnswer> changed = update({{"startAtLogin", true}});
    ASSERT_TRUE(changed);
    EXPECT_TRUE(Json(*changed)["setAside"]);

    SharedState next_run{testing::state_for_backend(backend.base_url(), {}, session_of("u1"))};
    ASSERT_TRUE(next_run.with([this](AppState& s) { s.config_directory = config; }));
    AppContext next_context{next_run, app, runtime, credentials};
    EXPECT_EQ(Json(commands::get_settings(next_context).value()),
              settings_with({{"startAtLogin", true}}));
}

// The page reaches both through the dispatcher; `changes` itself must be an
// object before any key is looked at.
TEST_F(SettingsCommands, AreCommandsOfTheDispatcher) {
    Dispatcher dispatcher(context);
    const auto call = [&dispatcher](std::string_view name, Json args) {
        std::promise<Reply> replied;
        EXPECT_TRUE(dispatcher.call(name, std::move(args), [&replied](Reply reply) { replied.set_value(std::move(reply)); }));
        return replied.get_future().get();
    };
    EXPECT_EQ(call("update_settings", {{"changes", {{"keepRunningInTray", true}}}}),
              Reply(settings_with({{"keepRunningInTray", true}})));
    EXPECT_EQ(call("get_settings", Json::object()), Reply(settings_with({{"keepRunningInTray", true}})));
    EXPECT_EQ(call("update_settings", Json::object()), Reply(Rejection{"Command update_settings is missing the argument changes."}));
    EXPECT_EQ(call("update_settings", {{"changes", Json::array()}}),
              Reply(Rejection{"Command update_settings needs the argument changes to be an object."}));
}

}  // namespace
}  // namespace corvane
