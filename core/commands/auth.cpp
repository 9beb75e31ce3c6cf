#include "commands/auth.h"

#include <filesystem>
#include <memory>

#include "log/log.h"
#include "services/auth_service.h"
#include "state/pending_uploads_store.h"
#include "state/backend_connection.h"
#include "text/email.h"
#include "time/unix_time.h"

namespace corvane::commands {
namespace {

Result<BackendConnection> connection_of(AppContext& context) { return context.state.with(backend_connection_of); }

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

void forget_saved_login(const CredentialStore& store) {
    store.delete_secret(accounts::kRefreshToken);
    store.delete_secret(accounts::kUserEmail);
    store.delete_secret(accounts::kUserPassword);
}

// A sign-out clears the state first and the store after its request to the
// backend; a save that lands between the two would bring the sign-in back at
// the next start.
void forget_if_signed_out_meanwhile(AppContext& context) {
    const auto signed_out = context.state.with([](AppState& state) { return !state.session; });
    if (signed_out && *signed_out) forget_saved_login(context.credentials);
}

}  // namespace

Result<UserInfo> login(AppContext& context, std::string email, std::string password) {
    const std::string normalised = normalise_email(email);
    if (normalised.empty() || password.empty()) {
        return std::unexpected(AppError::auth("Enter your email and password.", true));
    }
    log::info("login_started", {{"email_domain", email_domain(normalised)}});

    const auto connection = connection_of(context);
    if (!connection) return std::unexpected(connection.error());

    auto session = auth_service::login(*connection->http, connection->api_base_url, normalised, password,
                                       connection->auth_service());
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
    const auto stored = context.state.with([&session](AppState& state) {
        state.session = *std::move(session);
        state.active_graph.reset();
        state.graphs.clear();
    });
    if (!stored) return std::unexpected(stored.error());
    log::info("login_completed");
    return user;
}

Result<void> logout(AppContext& context) {
    struct SignedOut {
        std::optional<std::string> access_token;
        BackendConnection connection;
        std::filesystem::path state_directory;
    };
    const auto signed_out = context.state.with([](AppState& state) {
        SignedOut taken{state.session ? std::optional(state.session->access_token) : std::nullopt,
                        backend_connection_of(state), state.state_directory};
        state.session.reset();
        state.active_graph.reset();
        state.graphs.clear();
        state.latest_cancels.clear();
        return taken;
    });
    if (!signed_out) return std::unexpected(signed_out.error());

    const BackendConnection& connection = signed_out->connection;
    auth_service::logout(*connection.http, connection.api_base_url, signed_out->access_token,
                         connection.auth_service());
    forget_saved_login(context.credentials);
    // The files left to send were the signed-out account's business.
    if (!signed_out->state_directory.empty()) (void)forget_pending_uploads(signed_out->state_directory);
    return {};
}

Result<std::optional<UserInfo>> check_session(AppContext& context) {
    const auto connection = connection_of(context);
    if (!connection) return std::unexpected(connection.error());
    const CredentialStore& store = context.credentials;

    const auto refresh_token = store.get_secret(accounts::kRefreshToken);
    if (!refresh_token) return std::unexpected(refresh_token.error());
    if (*refresh_token) {
        auto session = auth_service::refresh(*connection->http, connection->api_base_url, **refresh_token,
                                             connection->auth_service());
        if (session) {
            save_refreshed_session(store, *session);
            return persist_restored_session(context, *std::move(session), "session_restored");
        }
        log::warn("session_refresh_failed_trying_saved_login", {{"message", session.error().user_message()}});
        store.delete_secret(accounts::kRefreshToken);
    }

    const auto saved_login = store.get_saved_login();
    if (!saved_login) return std::unexpected(saved_login.error());
    if (!*saved_login) return std::nullopt;
    const SavedLogin& stored = **saved_login;

    auto session = auth_service::login(*connection->http, connection->api_base_url, stored.email, stored.password,
                                       connection->auth_service());
    if (!session) {
        log::warn("saved_login_failed", {{"message", session.error().user_message()}});
        forget_saved_login(store);
        return std::nullopt;
    }
    if (auto saved = save_login(store, *session, stored.password); !saved) return std::unexpected(saved.error());
    return persist_restored_session(context, *std::move(session), "session_restored_with_saved_login");
}

Result<std::optional<std::string>> saved_email(AppContext& context) {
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

    Result<Session> current = keep_refreshed_session(context, used_token, *refreshed);
    if (current && current->refresh_token == refreshed->refresh_token) {
        save_refreshed_session(context.credentials, *refreshed);
        forget_if_signed_out_meanwhile(context);
    }
    return current;
}

Result<Session> keep_refreshed_session(AppContext& context, std::string_view used_refresh_token,
                                       const Session& refreshed) {
    const auto current = context.state.with([&](AppState& state) {
        if (state.session && state.session->refresh_token == used_refresh_token) state.session = refreshed;
        return state.session;
    });
    if (!current) return std::unexpected(current.error());
    if (!*current) return std::unexpected(sign_in_again());
    return **current;
}

Result<UserInfo> persist_restored_session(AppContext& context, Session session, std::string_view event_label) {
    const UserInfo user = user_info_of(session);
    const auto stored = context.state.with([&session, event_label](AppState& state) {
        state.session = std::move(session);
        log::info("", {{"event", event_label}});
    });
    if (!stored) return std::unexpected(stored.error());
    return user;
}

}  // namespace corvane::commands
