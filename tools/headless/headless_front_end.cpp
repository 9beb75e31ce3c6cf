/*
 * Turns JSON input lines into calls on the application, and its replies, events and window
 * requests into JSON output lines. handle_input_line checks the shape of a line before anything
 * acts on it, so the typed reads that follow meet the types they expect. A command's answer comes
 * back through a callback that carries the request's id, while rejected lines are answered at once
 * with a null id.
 */
#include "headless_front_end.h"

#include <cstdio>
#include <cstdlib>

#include "log/file_logging.h"

namespace corvane::headless {
namespace {

Json reply_line(const Json& id, Reply reply) {
    Json line;
    line["id"] = id;
    std::visit(
        [&line](auto&& outcome) {
            using Outcome = std::decay_t<decltype(outcome)>;
            // The branch is chosen at compile time for each alternative, since a plain if would
            // have to compile to_json() and text against types that need not have them.
            if constexpr (std::is_same_v<Outcome, Json>) {
                line["ok"] = std::move(outcome);
            } else if constexpr (std::is_same_v<Outcome, AppError>) {
                line["err"] = outcome.to_json();
            } else {
                line["err"] = outcome.text;
            }
        },
        std::move(reply));
    return line;
}

void reject_line(OutputChannel& output, std::string_view reason) {
    output.write(Json{{"id", nullptr}, {"err", reason}});
}

// Relies on the caller having checked that "id" exists and "cmd" is a string: operator[] on a
// const Json needs the key to be present.
void call_command(const Json& request, Application& application, OutputChannel& output) {
    const Json& id = request["id"];
    const std::string name = request["cmd"].get<std::string>();
    Json args = request.contains("args") ? request["args"] : Json::object();
    // The callback copies id because the request may be gone when the reply arrives; output is
    // held by reference and must outlive pending commands.
    const bool handled = application.dispatcher().call(
        name, std::move(args), [id, &output](Reply reply) { output.write(reply_line(id, std::move(reply))); });
    if (!handled) output.write(reply_line(id, Dispatcher::unknown_command_rejection(name)));
}

// An empty array passes, so an "open" line may hand over no files.
bool is_string_array(const Json& value) {
    if (!value.is_array()) return false;
    for (const Json& item : value) {
        if (!item.is_string()) return false;
    }
    return true;
}

}  // namespace

ShellResult VirtualWindow::report(std::string_view request) {
    output_.write(Json{{"window", request}});
    return {};
}

ShellResult HeadlessAppHandle::emit(std::string_view event, const Json& payload) {
    output_.write(Json{{"event", event}, {"payload", payload}});
    return {};
}

// _Exit runs no destructors or exit handlers, so the log and standard output are flushed by hand
// first.
void HeadlessAppHandle::exit(int code) {
    log::flush_file_logging();
    std::fflush(stdout);
    std::_Exit(code);
}

void handle_input_line(std::string_view line, Application& application, OutputChannel& output) {
    // With exceptions off, malformed text yields a discarded value, which is not an object, so the
    // next check rejects it too.
    const Json request = Json::parse(line, nullptr, /*allow_exceptions=*/false);
    if (!request.is_object()) return reject_line(output, "Expected one JSON object per line.");

    // The first key that matches decides: a line with both "cmd" and "open" is treated only as a
    // command.
    if (request.contains("cmd")) {
        if (!request.contains("id")) return reject_line(output, "A command line needs an \"id\".");
        if (!request["cmd"].is_string()) return reject_line(output, "\"cmd\" must be a string.");
        if (request.contains("args") && !request["args"].is_object()) {
            return reject_line(output, "\"args\" must be an object.");
        }
        return call_command(request, application, output);
    }
    if (request.contains("open")) {
        if (!is_string_array(request["open"])) return reject_line(output, "\"open\" must be an array of strings.");
        return application.on_opened_urls(request["open"].get<std::vector<std::string>>());
    }
    if (request.contains("menu")) {
        const Json& choice = request["menu"];
        // A value that is not a string equals none of these names, so it is rejected here and
        // get<std::string>() below cannot throw.
        if (choice != "show" && choice != "sign_out" && choice != "quit" && choice != "pause_watching" &&
            choice != "resume_watching" && choice != "pause_uploads" && choice != "resume_uploads") {
            return reject_line(output,
                               "\"menu\" must be \"show\", \"sign_out\", \"quit\", \"pause_watching\", "
                               "\"resume_watching\", \"pause_uploads\" or \"resume_uploads\".");
        }
        return application.on_tray_menu_choice(choice.get<std::string>());
    }
    if (request.contains("tray")) {
        if (request["tray"] != "left_click") return reject_line(output, "\"tray\" must be \"left_click\".");
        return application.on_tray_icon_event(
            {TrayIconEvent::Kind::Click, MouseButton::Left, ButtonState::Up});
    }
    reject_line(output, "Unknown line: expected \"cmd\", \"open\", \"menu\" or \"tray\".");
}

}  // namespace corvane::headless
