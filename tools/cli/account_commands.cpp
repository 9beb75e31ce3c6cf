/*
 * Carries out the account subcommands: each one calls the core by command name, prints its result
 * to stdout or a complaint to stderr, and returns the exit status. Core errors go through
 * report_failure(), which picks that status. A successful check_session with a null value means
 * that nobody is signed in, which is kept apart from a failed call.
 */
#include "account_commands.h"

#include <unistd.h>

#include <cstdio>

#include "exit_status.h"
#include "graph_choice.h"
#include "password_prompt.h"

namespace corvane::cli {
namespace {

void say(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
}

void complain(const std::string& line) { std::fprintf(stderr, "corvane: %s\n", line.c_str()); }

// The address to sign in with: the one given, else asked at the terminal,
// where the one kept from the last sign-in is offered.
std::optional<std::string> email_to_sign_in_with(CoreCalls& core, std::optional<std::string> given,
                                                 bool interactive) {
    if (given) return given;
    // Without a terminal nobody can answer a prompt, so the caller reports a usage error instead.
    if (!interactive) return std::nullopt;
    const Result<Json> saved = core.call("saved_email");
    // A failed lookup or a value that isn't a string just means that no address is offered.
    const std::string offered = saved && saved->is_string() ? saved->get<std::string>() : "";
    const std::optional<std::string> typed = ask_line(offered.empty() ? "Email: " : "Email [" + offered + "]: ");
    if (!typed) return std::nullopt;
    // An empty answer accepts the offered address; with none on offer it counts as no address.
    if (typed->empty()) return offered.empty() ? std::nullopt : std::optional(offered);
    return typed;
}

}  // namespace

// Prints the error and turns it into an exit status, so that scripts can tell a sign-in problem
// from other failures.
int report_failure(const AppError& error) {
    complain(error.user_message());
    return error.kind() == AppError::Kind::Auth ? kNotSignedIn : kFailed;
}

// Gives the signed-in user, or an exit status whose complaint is already printed, so callers just
// return it.
std::expected<Json, int> restored_account(CoreCalls& core) {
    const Result<Json> user = core.call("check_session");
    if (!user) return std::unexpected(report_failure(user.error()));
    if (user->is_null()) {
        complain("not signed in. Sign in with 'corvane sign-in' (or in the app) first.");
        return std::unexpected(kNotSignedIn);
    }
    return *user;
}

// Doesn't use restored_account(), because being signed out is an answer here and belongs on
// stdout; the exit status still tells.
int run_status(CoreCalls& core) {
    const Result<Json> user = core.call("check_session");
    if (!user) return report_failure(user.error());
    if (user->is_null()) {
        say("Not signed in.");
        return kNotSignedIn;
    }
    say("Signed in as " + user->value("email", std::string()) + ".");
    return kSucceeded;
}

int run_graphs(CoreCalls& core) {
    // The account itself isn't needed; this only stops before list_graphs when nobody is signed
    // in.
    if (auto user = restored_account(core); !user) return user.error();
    const Result<Json> graphs = core.call("list_graphs");
    if (!graphs) return report_failure(graphs.error());
    std::fputs(graph_listing(*graphs).c_str(), stdout);
    return kSucceeded;
}

int run_sign_in(CoreCalls& core, std::optional<std::string> email) {
    const bool interactive = ::isatty(STDIN_FILENO);
    // The address is settled before the password is read, so a missing one fails without asking
    // for a password.
    const std::optional<std::string> address = email_to_sign_in_with(core, std::move(email), interactive);
    if (!address) {
        complain("sign-in needs an address: give it with --email ADDRESS");
        return kUsageError;
    }
    const std::optional<std::string> password = read_password();
    if (!password || password->empty()) {
        complain("no password was given");
        return kUsageError;
    }
    const Result<Json> user = core.call("login", Json{{"email", *address}, {"password", *password}});
    if (!user) return report_failure(user.error());
    // Falls back to the address that was sent when the reply has no email.
    say("Signed in as " + user->value("email", *address) + ".");
    return kSucceeded;
}

int run_sign_out(CoreCalls& core) {
    if (const Result<Json> signed_out = core.call("logout"); !signed_out) return report_failure(signed_out.error());
    say("Signed out.");
    return kSucceeded;
}

}  // namespace corvane::cli
