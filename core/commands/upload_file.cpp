#include <chrono>
#include <optional>
#include <string>

#include "commands/auth.h"
#include "commands/cancel_upload.h"
#include "commands/graphs.h"
#include "commands/pending_uploads.h"
#include "commands/upload.h"
#include "commands/upload_history.h"
#include "commands/upload_progress_events.h"
#include "commands/upload_speed_limit.h"
#include "errors/conversions.h"
#include "files/local_path.h"
#include "files/path_name.h"
#include "log/log.h"
#include "services/auth_service.h"
#include "services/upload_service.h"
#include "state/backend_connection.h"
#include "text/utf8.h"

namespace corvane::commands {

// Outside the unnamed namespace, as upload_file's coroutine frame holds one.
struct UploadPlan {
    BackendConnection connection;
    std::optional<std::string> graph_id;  // none: the backend's own default
    std::optional<UploadRecordTarget> record;  // none: nothing is kept on disk
};

namespace {

constexpr std::string_view kUploadStatusEvent = "upload-status";

// How the page's events and the command's log lines name the file.
std::string command_file_name(std::string_view path) {
    const std::optional<std::string_view> name = last_path_component(path);
    return name ? to_valid_utf8(*name) : "file";
}

Result<void> emit_status(AppContext& context, const UploadStatusEvent& event) {
    const ShellResult emitted = context.app.emit(kUploadStatusEvent, Json(event));
    if (!emitted) return std::unexpected(from_shell_error(emitted.error()));
    return {};
}

// The page shows the message on the file's row; the log keeps it too.
Result<UploadResult> report_failure(AppContext& context, const std::string& name, AppError error) {
    log::warn("upload_failed", {{"filename", name}, {"message", error.user_message()}});
    const auto failed = emit_status(context, UploadStatusEvent::failed(name, error.user_message()));
    if (!failed) return std::unexpected(failed.error());
    return std::unexpected(std::move(error));
}

// The page stopped it and knows as much: no "failed" for a choice.
Result<UploadResult> report_cancelled(const std::string& name, const std::string& file_path) {
    log::info("upload_cancelled", {{"filename", name}});
    return std::unexpected(AppError::cancelled(upload_service::local_file_name(file_path)));
}

// The graph the front end bound the file to, else the one kept for it or
// the active one; a Graph error when there is none to use.
Result<Graph> destination_of(AppState& state, const std::string& file_path,
                             const std::optional<std::string>& graph_id) {
    if (!graph_id) {
        std::optional<Graph> graph = upload_destination(state, file_path);
        if (!graph) return std::unexpected(AppError::graph("No graph selected."));
        return *std::move(graph);
    }
    std::optional<Graph> graph = listed_graph(state, *graph_id);
    // Never the active graph instead: the file was meant for another.
    if (!graph) return std::unexpected(AppError::graph("The selected graph no longer exists."));
    state.kept_graphs.keep_if_listed(file_path, KeptGraph{graph->id, graph->label});
    return *std::move(graph);
}

// Loads the graphs first when the page has not (it may upload before its
// list arrived), so that the catalogue's choice of active graph applies and
// a graph the front end named is looked up among the account's.
Result<UploadPlan> plan_upload(AppContext& context, const std::string& file_path,
                               const std::optional<std::string>& graph_id) {
    const auto needs_graphs =
        context.state.with([](AppState& state) { return state.graphs.empty() || !state.active_graph; });
    if (!needs_graphs) return std::unexpected(needs_graphs.error());
    if (*needs_graphs) {
        if (auto loaded = list_graphs(context); !loaded) return std::unexpected(loaded.error());
    }

    const auto plan = context.state.with([&](AppState& state) -> Result<UploadPlan> {
        const Result<Graph> graph = destination_of(state, file_path, graph_id);
        if (!graph) return std::unexpected(graph.error());
        std::optional<std::string> header_graph;
        if (graph->id != "default") header_graph = graph->id;
        return UploadPlan{backend_connection_of(state), std::move(header_graph),
                          upload_record_target_in(state, file_path, *graph)};
    });
    if (!plan) return std::unexpected(plan.error());
    return *plan;
}

// A session that ran out is not the file's failure: it waits for the user to
// sign in again.
bool ends_the_file(const AppError& error) { return error.kind() != AppError::Kind::Auth; }

void note_kept_upload_ended(AppContext& context, const std::string& file_path, bool failed) {
    (void)context.state.with([&](AppState& state) { state.kept_graphs.upload_ended(file_path, failed); });
}

}  // namespace

asio::awaitable<Result<UploadResult>> upload_file(AppContext& context, CallOrder order, std::string file_path,
                                                  bool window_visible, std::optional<bool> skip_already_sent,
                                                  std::optional<std::string> graph_id) {
    const std::string name = command_file_name(file_path);
    if (auto started = emit_status(context, UploadStatusEvent::started(name)); !started) {
        co_return std::unexpected(started.error());
    }
    const Result<LocalPath> path = LocalPath::from_outside(file_path);
    if (!path) co_return report_failure(context, name, path.error());

    // Known to cancel_upload from here on, so a cancel that comes while the
    // session or the graphs are fetched still stops the upload before it sends.
    Result<UploadInFlight> in_flight = UploadInFlight::start(context.state, order, file_path);
    if (!in_flight) co_return std::unexpected(in_flight.error());
    // The page's cancel came first to run: nothing is fetched, read or sent.
    if (in_flight->cancellation()->cancelled()) co_return report_cancelled(name, file_path);
    upload_service::UploadHooks hooks = progress_event_hooks(context.app, name, file_path, in_flight->cancellation());
    const upload_service::RetryWait pause = [cancellation = in_flight->cancellation()](std::chrono::milliseconds delay) {
        return cancellation->pause(delay);
    };

    const Result<Session> session = get_valid_session(context);
    if (!session) co_return std::unexpected(session.error());
    const Result<UploadPlan> plan = plan_upload(context, file_path, graph_id);
    if (!plan) co_return std::unexpected(plan.error());
    UploadRecording recording(context.state, plan->record, skip_already_sent.value_or(false));
    hooks.on_content_read = [&recording](const ContentDigest& content) { return recording.content_read(content); };
    hooks.max_send_bytes_per_second = upload_send_cap(context);
    const HttpClient& http = *plan->connection.http;
    const std::string& base_url = plan->connection.api_base_url;
    const std::string graph_label = plan->graph_id.value_or("default");
    log::info("upload_started", {{"filename", name}, {"graph_id", graph_label}});

    Result<UploadResult> outcome = co_await upload_service::upload_file(http, base_url, session->access_token,
                                                                        *path, plan->graph_id, pause, hooks);
    if (!outcome && outcome.error().kind() == AppError::Kind::Auth && !hooks.cancelled()) {
        // The token was refused although it looked valid (revoked, or a clock
        // out of step): one refresh, kept in memory only, and one more try.
        log::warn("upload_auth_retry", {{"filename", name}});
        const Result<Session> refreshed = auth_service::refresh(http, base_url, session->refresh_token, plan->connection.auth_service());
        if (!refreshed) co_return std::unexpected(refreshed.error());
        const Result<Session> current = keep_refreshed_session(context, *session, *refreshed);
        if (!current) co_return std::unexpected(current.error());
        outcome =
            co_await upload_service::upload_file(http, base_url, current->access_token, *path, plan->graph_id,
                                                       pause, hooks);
    }

    // The service tells a cancel from the answer to a request that had gone
    // out whole before it: the backend may have kept that file, so such an
    // answer is reported like any other.
    if (!outcome && outcome.error().kind() == AppError::Kind::Cancelled) {
        recording.cancelled();
        note_kept_upload_ended(context, file_path, false);
        co_return report_cancelled(name, file_path);
    }
    if (!outcome) {
        if (ends_the_file(outcome.error())) {
            recording.failed(outcome.error());
            note_kept_upload_ended(context, file_path, true);
        }
        co_return report_failure(context, name, std::move(outcome).error());
    }
    recording.sent(*outcome);
    note_kept_upload_ended(context, file_path, false);
    if (outcome->already_in) {
        // Nothing went out: the row says where the file is, not that it was sent.
        log::info("upload_skipped_already_sent", {{"filename", name}, {"graph_id", outcome->graph_id}});
        note_upload_sent(context, file_path);
        co_return outcome;
    }
    log::info("upload_completed", {{"filename", outcome->filename},
                                   {"file_id", outcome->file_id},
                                   {"graph_id", outcome->graph_id},
                                   {"status", outcome->status}});
    note_upload_sent(context, file_path);
    if (window_visible) {
        if (auto complete = emit_status(context, UploadStatusEvent::complete(name)); !complete) {
            co_return std::unexpected(complete.error());
        }
    }
    co_return outcome;
}

}  // namespace corvane::commands
