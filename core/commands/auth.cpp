#include "commands/auth.h"

#include <filesystem>
#include <memory>

#include "app/watched_account.h"
#include "log/log.h"
#include "services/auth_service.h"
#include "state/backend_connection.h"
#include "state/kept_data.h"
#include "state/settings_store.h"
#include "state/sign_out_marker.h"
#include "text/email.h"
#include "time/unix_time.h"

namespace corvane::commands {
namespace {

// Where a sign-in or a restore starts from: the connection to use, and how
// many sign-outs had happened, so that it can tell whether one came meanwhile.
struct SignInStart {
    BackendConnection connection;
    std::uint64_t sign_outs;
    std::filesystem::path state_directory;  // empty: nothing kept on disk
};

Result<SignInStart> sign_in_start(AppContext& context) {
    return context.state.with([](AppState& state) {
        return SignInStart{backend_connection_of(state), state.sign_outs, state.state_directory};
    });
}

// An earlier sign-out that could not remove the saved login (see logout).
bool sign_out_left_unfinished(const SignInStart& start) {
    return !start.state_directory.empty() && sign_out_unfinished(start.state_directory);
}

UserInfo user_info_of(const Session& session) { return UserInfo{session.email, session.user_id}; }

// Stops at the first failure; the entries saved before it stay.
Result<void> save_login(const CredentialStore& store, const Session& session, std::string_view password) {
    if (auto saved = store.set_secret(accounts::kRefreshToken, session.refresh_token); !saved) return saved;
    if (auto saved = store.set_secret(accounts::kUserEmail, session.email); !saved) return saved;
    return store.set_secret(accounts::kUserPassword, password);
}

// After a refresh the new session is good whether or not the store keeps it;
// a failure here only costs the next start-up its quick restore.
void save_refreshed_session(const CredentialStore& store, const Session& session) {
    auto saved = store.set_secret(accounts::kRefreshToken, session.refresh_token);
    if (saved) saved = store.set_secret(accounts::kUserEmail, session.email);
    if (!saved) log::warn("failed to persist refreshed token", {{"error", saved.error().user_message()}});
}

// The backend was never asked: a proxy in the way wants credentials first. The
// stored session is no worse for it and is tried again once the user has
// signed in to the proxy.
bool is_proxy_demand(const AppError& error) { return error.kind() == AppError::Kind::ProxyAuth; }

// Whether all three entries are known to be gone.
bool forget_saved_login(const CredentialStore& store) {
    const bool token_gone = store.delete_secret(accounts::kRefreshToken);
    const bool email_gone = store.delete_secret(accounts::kUserEmail);
    const bool password_gone = store.delete_secret(accounts::kUserPassword);
    return token_gone && email_gone && password_gone;
}

// A sign-out clears the state first and the store after its request to the
// backend; a save that lands between the two would bring the sign-in back at
// the next start.
void forget_if_signed_out_meanwhile(AppContext& context) {
    const auto signed_out = context.state.with([](AppState& state) { return !state.session; });
    if (signed_out && *signed_out) forget_saved_login(context.credentials);
}

// Makes a new sign-in the held session unless a sign-out came since it
// started: the sign-out stays final, and what the sign-in saved is forgotten.
Result<void> hold_new_session(AppContext& context, const SignInStart& start, Session session) {
    const auto held = context.state.with([&](AppState& state) {
        if (state.sign_outs != start.sign_outs) return false;
        // The graphs kept files were dropped for are another account's.
        if (!state.session || state.session->user_id != session.user_id) state.kept_graphs.forget();
        state.session = std::move(session);
        return true;
    });
    if (!held) return std::unexpected(held.error());
    if (!*held) {
        forget_saved_login(context.credentials);
        log::info("sign_in_overtaken_by_sign_out");
        return std::unexpected(sign_in_again());
    }
    return {};
}

// Makes a restored session the current one, leaving the graph choice alone.
Result<UserInfo> persist_restored_session(AppContext& context, const SignInStart& start, Session session,
                                          std::string_view event_label) {
    const UserInfo user = user_info_of(session);
    if (auto held = hold_new_session(context, start, std::move(session)); !held) return std::unexpected(held.error());
    log::info("", {{"event", event_label}});
    follow_signed_in_account(context);
    return user;
}

}  // namespace

Result<UserInfo> login(AppContext& context, std::string email, std::string password) {
    const std::string normalised = normalise_email(email);
    if (normalised.empty() || password.empty()) {
        return std::unexpected(AppError::auth("Enter your email and password.", true));
    }
    log::info("login_started", {{"email_domain", email_domain(normalised)}});

    const auto start = sign_in_start(context);
    if (!start) return std::unexpected(start.error());
    const BackendConnection& connection = start->connection;

    auto session = auth_service::login(*connection.http, connection.api_base_url, normalised, password,
                                       connection.auth_service());
    if (!session) {
        log::warn("login_failed", {{"message", session.error().user_message()}});
        return std::unexpected(session.error());
    }

    if (auto saved = save_login(context.credentials, *session, password); !saved) {
        log::warn("failed_to_persist_login", {{"error", saved.error().user_message()}});
        return std::unexpected(
            AppError::internal("Signed in, but couldn't save your login in Apple Keychain: " + saved.error().message()));
    }

    const UserInfo user = user_info_of(*session);
    if (auto held = hold_new_session(context, *start, *std::move(session)); !held) return std::unexpected(held.error());
    const auto cleared = context.state.with([](AppState& state) {
        state.active_graph.reset();
        state.graphs.clear();
    });
    if (!cleared) return std::unexpected(cleared.error());
    // The entries a declined sign-out left are the ones just replaced.
    if (!start->state_directory.empty()) clear_unfinished_sign_out(start->state_directory);
    follow_signed_in_account(context);
    log::info("login_completed");
    return user;
}

Result<void> logout(AppContext& context) {
    struct SignedOut {
        std::optional<std::string> access_token;
        std::string account;
        BackendConnection connection;
        std::filesystem::path state_directory;
        std::filesystem::path config_directory;
    };
    const auto signed_out = context.state.with([](AppState& state) {
        SignedOut taken{state.session ? std::optional(state.session->access_token) : std::nullopt,
                        state.session ? state.session->user_id : std::string(), backend_connection_of(state),
                        state.state_directory, state.config_directory};
        state.session.reset();
        state.active_graph.reset();
        state.graphs.clear();
        state.latest_cancels.clear();
        state.kept_graphs.forget();
        ++state.sign_outs;
        return taken;
    });
    if (!signed_out) return std::unexpected(signed_out.error());
    // The account's folders send nothing more, before anything slower.
    follow_signed_in_account(context);

    const BackendConnection& connection = signed_out->connection;
    auth_service::logout(*connection.http, connection.api_base_url, signed_out->access_token,
                         connection.auth_service());
    if (!forget_saved_login(context.credentials)) {
        // Signing out never fails; the next start must still not sign the
        // user back in from what the keyring kept, and removes it once it can.
        log::warn("sign_out_saved_login_kept");
        if (!signed_out->state_directory.empty()) (void)mark_sign_out_unfinished(signed_out->state_directory);
    }
    // The files left to send and the record of those sent were the
    // signed-out account's business.
    if (!signed_out->state_directory.empty()) (void)forget_kept_data(signed_out->state_directory);
    // Its watched folders go with the record: without it, watching them
    // again would send everything they hold a second time.
    if (!signed_out->account.empty() && !signed_out->config_directory.empty()) {
        (void)change_account_settings(signed_out->config_directory, signed_out->account,
                                      SettingsChange{.watched_folders = std::vector<WatchedFolder>{}});
    }
    return {};
}

Result<std::optional<UserInfo>> check_session(AppContext& context) {
    const auto start = sign_in_start(context);
    if (!start) return std::unexpected(start.error());
    const BackendConnection& connection = start->connection;
    const CredentialStore& store = context.credentials;
    if (sign_out_left_unfinished(*start)) {
        if (forget_saved_login(store)) clear_unfinished_sign_out(start->state_directory);
        log::info("session_not_restored_after_sign_out");
        return std::nullopt;
    }

    const auto refresh_token = store.get_secret(accounts::kRefreshToken);
    if (!refresh_token) return std::unexpected(refresh_token.error());
    if (*refresh_token) {
        auto session = auth_service::refresh(*connection.http, connection.api_base_url, **refresh_token,
                                             connection.auth_service());
        if (session) {
            save_refreshed_session(store, *session);
            return persist_restored_session(context, *start, *std::move(session), "session_restored");
        }
        if (is_proxy_demand(session.error())) return std::unexpected(session.error());
        log::warn("session_refresh_failed_trying_saved_login", {{"message", session.error().user_message()}});
        store.delete_secret(accounts::kRefreshToken);
    }

    const auto saved_login = store.get_saved_login();
    if (!saved_login) return std::unexpected(saved_login.error());
    if (!*saved_login) return std::nullopt;
    const SavedLogin& stored = **saved_login;

    auto session = auth_service::login(*connection.http, connection.api_base_url, stored.email, stored.password,
                                       connection.auth_service());
    if (!session) {
        if (is_proxy_demand(session.error())) return std::unexpected(session.error());
        log::warn("saved_login_failed", {{"message", session.error().user_message()}});
        forget_saved_login(store);
        return std::nullopt;
    }
    if (auto saved = save_login(store, *session, stored.password); !saved) return std::unexpected(saved.error());
    return persist_restored_session(context, *start, *std::move(session), "session_restored_with_saved_login");
}

Result<std::optional<std::string>> saved_email(AppContext& context) {
    const auto start = sign_in_start(context);
    if (!start) return std::unexpected(start.error());
    if (sign_out_left_unfinished(*start)) return std::nullopt;
    return context.credentials.get_secret(accounts::kUserEmail);
}

Result<Session> get_valid_session(AppContext& context) { return get_valid_session_at(context, unix_seconds_now()); }

Result<Session> get_valid_session_at(AppContext& context, std::int64_t now) {
    struct Held {
        std::optional<Session> session;
        BackendConnection connection;
    };
    const auto held =
        context.state.with([](AppState& state) { return Held{state.session, backend_connection_of(state)}; });
    if (!held) return std::unexpected(held.error());
    if (!held->session) return std::unexpected(sign_in_again());

    // Written as an addition so that an expiry near the bottom of the range
    // cannot overflow.
    if (now + kExpiryMarginSeconds < held->session->expires_at) return *held->session;

    const BackendConnection& connection = held->connection;
    const std::string& used_token = held->session->refresh_token;
    auto refreshed =
        auth_service::refresh(*connection.http, connection.api_base_url, used_token, connection.auth_service());
    if (!refreshed) return std::unexpected(refreshed.error());

    Result<Session> current = keep_refreshed_session(context, *held->session, *refreshed);
    if (current && current->refresh_token == refreshed->refresh_token) {
        save_refreshed_session(context.credentials, *refreshed);
        forget_if_signed_out_meanwhile(context);
    }
    return current;
}

Result<Session> keep_refreshed_session(AppContext& context, const Session& used, const Session& refreshed) {
    const auto current = context.state.with([&](AppState& state) -> std::optional<Session> {
        if (!state.session) return std::nullopt;
        if (state.session->refresh_token == used.refresh_token) {
            state.session = refreshed;
        } else if (state.session->user_id != used.user_id) {
            // Another refresh of the same account may win, and its session
            // goes; another account's never goes with this one's request.
            return std::nullopt;
        }
        return state.session;
    });
    if (!current) return std::unexpected(current.error());
    if (!*current) return std::unexpected(sign_in_again());
    return **current;
}

}  // namespace corvane::commands
