/*
 * Runs the upload command from its options to its exit status. The steps depend on each other: the
 * account is restored, the graph is chosen, the paths are expanded into files, and their sizes are
 * asked for. Only then is a report picked for standard output and the batch started. A failure in
 * the account, graph or expansion step ends the command at once with its own status, while missing
 * sizes do not.
 */
#include "upload_command.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "account_commands.h"
#include "batch_report.h"
#include "exit_status.h"
#include "graph_choice.h"
#include "upload_batch.h"

namespace corvane::cli {
namespace {

std::size_t terminal_columns() {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    // Used when standard output has no window size to give, or reports a width of 0.
    return 80;
}

std::unique_ptr<BatchReport> report_for(const UploadOptions& options) {
    // Tested before the terminal, so JSON stays JSON even when a person is watching.
    if (options.json) return json_report(stdout);
    if (::isatty(STDOUT_FILENO)) return terminal_report(stdout, terminal_columns);
    return line_report(stdout);
}

// The core takes paths as the page sends them: absolute.
std::vector<std::string> absolute_paths(const std::vector<std::string>& paths) {
    std::vector<std::string> absolute;
    for (const std::string& path : paths) {
        std::error_code error;
        // The overload with an error code does not throw for a path it cannot resolve; such a path
        // goes on as typed.
        const std::filesystem::path made = std::filesystem::absolute(path, error);
        absolute.push_back(error ? path : made.string());
    }
    return absolute;
}

// The graph named on the command line, else the one in use; or the exit status.
std::expected<Json, int> target_graph(CoreCalls& core, const UploadOptions& options) {
    const Result<Json> graphs = core.call("list_graphs");
    if (!graphs) return std::unexpected(report_failure(graphs.error()));
    if (options.graph) {
        std::expected<Json, std::string> chosen = choose_graph(*graphs, *options.graph);
        if (!chosen) {
            std::fprintf(stderr, "corvane: %s", chosen.error().c_str());
            return std::unexpected(kUsageError);
        }
        return *chosen;
    }
    const Result<Json> active = core.call("get_active_graph");
    if (!active) return std::unexpected(report_failure(active.error()));
    // The call succeeded, but null means no graph is in use, so it is reported as a failure like
    // the others.
    if (active->is_null()) return std::unexpected(report_failure(AppError::graph("No graph selected.")));
    return *active;
}

std::vector<std::optional<std::uint64_t>> sizes_of(CoreCalls& core, const std::vector<std::string>& files) {
    const Result<Json> sizes = core.call("file_sizes", Json{{"paths", files}});
    std::vector<std::optional<std::uint64_t>> known(files.size());
    // Sizes are matched to files by position, so an answer of another length is of no use and
    // every size stays unknown. The upload goes ahead all the same.
    if (!sizes || !sizes->is_array() || sizes->size() != files.size()) return known;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // An entry that is not an unsigned number leaves just that one file's size unknown.
        if ((*sizes)[i].is_number_unsigned()) known[i] = (*sizes)[i].get<std::uint64_t>();
    }
    return known;
}

// What the expansion reported while the core walked and unpacked.
void tell_left_out(Mailbox& mailbox, BatchReport& report) {
    // With a deadline of now, this takes what is already queued and ends at the first empty answer
    // instead of waiting.
    while (std::optional<Message> message = mailbox.take(Mailbox::Clock::now())) {
        const auto* event = std::get_if<CoreEvent>(&*message);
        if (event && event->name == "unsupported-files-left-out") report.left_out(event->payload);
    }
}

}  // namespace

int run_upload(CoreCalls& core, InterruptWatch& interrupts, const UploadOptions& options) {
    if (auto user = restored_account(core); !user) return user.error();
    const std::expected<Json, int> graph = target_graph(core, options);
    if (!graph) return graph.error();

    const Result<Json> expanded = core.call("expand_upload_paths", Json{{"paths", absolute_paths(options.paths)}});
    if (!expanded) return report_failure(expanded.error());
    BatchPlan plan{.files = expanded->get<std::vector<std::string>>(),
                   .sizes = {},
                   .graph_id = graph->value("id", std::string()),
                   .graph_name = graph_name(*graph),
                   .send_anyway = options.send_anyway};
    plan.sizes = sizes_of(core, plan.files);

    const std::unique_ptr<BatchReport> report = report_for(options);
    // Has to come before the batch, whose own loop skips these events and would lose them.
    tell_left_out(core.mailbox(), *report);
    const int status = run_upload_batch(core, interrupts, *report, plan);
    // Goes to standard error, which keeps the report on standard output unmixed.
    if (status == kNotSignedIn) std::fputs("corvane: sign in again with 'corvane sign-in'.\n", stderr);
    return status;
}

}  // namespace corvane::cli
