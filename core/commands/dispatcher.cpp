#include "commands/dispatcher.h"

#include <asio/co_spawn.hpp>

#include <exception>

#include "commands/auth.h"
#include "commands/batch_notification.h"
#include "commands/cancel_upload.h"
#include "commands/file_sizes.h"
#include "commands/graphs.h"
#include "commands/opened_files.h"
#include "commands/pending_uploads.h"
#include "commands/proxy_sign_in.h"
#include "commands/settings.h"
#include "commands/show_in_folder.h"
#include "commands/upload.h"
#include "commands/upload_batch_state.h"
#include "commands/upload_history.h"
#include "commands/watching.h"

namespace corvane {

CommandTable standard_commands() {
    using binding::bind;
    return {
        {"login", bind("login", {"email", "password"}, &commands::login)},
        {"logout", bind("logout", {}, &commands::logout)},
        {"check_session", bind("check_session", {}, &commands::check_session)},
        {"saved_email", bind("saved_email", {}, &commands::saved_email)},
        {"list_graphs", bind("list_graphs", {}, &commands::list_graphs)},
        {"get_active_graph", bind("get_active_graph", {}, &commands::get_active_graph)},
        {"set_active_graph", bind("set_active_graph", {"graphId"}, &commands::set_active_graph)},
        {"expand_upload_paths", bind("expand_upload_paths", {"paths"}, &commands::expand_upload_paths)},
        {"upload_file",
         bind("upload_file", {"filePath", "windowVisible", "skipAlreadySent", "graphId"}, &commands::upload_file)},
        {"drain_opened_files", bind("drain_opened_files", {}, &commands::drain_opened_files)},
        // Beside the ten: what the page needs to stop an upload, to keep its
        // list of files to send across a restart, to tell of a batch that
        // ended out of sight, and to show a batch's bytes from its start.
        {"cancel_upload", bind("cancel_upload", {"filePath"}, &commands::cancel_upload)},
        {"save_pending_uploads",
         bind("save_pending_uploads", {"paths", "graphIds", "paused"}, &commands::save_pending_uploads)},
        {"pending_uploads_paused", bind("pending_uploads_paused", {}, &commands::pending_uploads_paused)},
        {"load_pending_uploads", bind("load_pending_uploads", {}, &commands::load_pending_uploads)},
        {"restore_pending_uploads", bind("restore_pending_uploads", {"paths"}, &commands::restore_pending_uploads)},
        {"notify_batch_finished", bind("notify_batch_finished", {"message"}, &commands::notify_batch_finished)},
        {"file_sizes", bind("file_sizes", {"paths"}, &commands::file_sizes)},
        // For the tray menu's Pause uploads and Resume uploads.
        {"report_batch_state", bind("report_batch_state", {"state"}, &commands::report_batch_state)},
        // The record of files the app finished with.
        {"upload_history", bind("upload_history", {"limit", "onlyFailed", "search"}, &commands::upload_history)},
        {"clear_upload_history", bind("clear_upload_history", {}, &commands::clear_upload_history)},
        {"show_in_folder", bind("show_in_folder", {"path"}, &commands::show_in_folder)},
        // The signed-in account's settings, which only the core writes.
        {"get_settings", bind("get_settings", {}, &commands::get_settings)},
        {"update_settings", bind("update_settings", {"changes"}, &commands::update_settings)},
        {"set_proxy_credentials",
         bind("set_proxy_credentials", {"proxy", "username", "password"}, &commands::set_proxy_credentials)},
        // The files of the account's watched folders, and how the folders stand.
        {"drain_watched_files", bind("drain_watched_files", {}, &commands::drain_watched_files)},
        {"watched_folder_states", bind("watched_folder_states", {}, &commands::watched_folder_states)},
    };
}

Dispatcher::Dispatcher(AppContext& context, CommandTable commands)
    : context_(context), commands_(std::move(commands)) {}

Rejection Dispatcher::unknown_command_rejection(std::string_view name) {
    return Rejection{"Unknown command " + std::string(name) + "."};
}

bool Dispatcher::call(std::string_view name, Json args, Responder respond) {
    const auto found = commands_.find(name);
    if (found == commands_.end()) return false;

    const binding::Command& command = found->second;
    // Numbered here, while the calls are still in the order they came: their
    // tasks may start in any order.
    const CallOrder order{++calls_made_};
    asio::co_spawn(
        context_.runtime.executor(),
        [&command, &context = context_, order, args = std::move(args)]() -> asio::awaitable<Reply> {
            co_return co_await command(context, order, args);
        },
        [respond = std::move(respond), command_name = std::string(name)](std::exception_ptr failure, Reply reply) {
            if (failure) {
                // Only a defect gets here; the page still gets an answer.
                try {
                    std::rethrow_exception(failure);
                } catch (const std::exception& error) {
                    reply = Rejection{"Command " + command_name + " failed: " + error.what()};
                } catch (...) {
                    reply = Rejection{"Command " + command_name + " failed."};
                }
            }
            respond(std::move(reply));
        });
    return true;
}

}  // namespace corvane
