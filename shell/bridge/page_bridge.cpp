/*
 * Turns calls from the page into core commands or a file dialog, and sends results back as signals
 * carrying JSON text. Each call first passes the document check in admitted, and its id travels
 * with it until settle emits the answer. Command replies come from a worker and are queued to this
 * object's thread before they are settled, while refusals are settled at once.
 */
#include "bridge/page_bridge.h"

#include "desktop/file_dialog.h"
#include "log/log.h"
#include "page/page_scheme.h"

namespace corvane::shell {
namespace {

QString to_json_text(const Json& value) { return QString::fromStdString(dump_json(value)); }

}  // namespace

PageBridge::PageBridge(Dispatcher& dispatcher, QWidget* dialog_parent, DocumentUrl document_url, QObject* parent)
    : QObject(parent), dispatcher_(dispatcher), dialog_parent_(dialog_parent), document_url_(std::move(document_url)) {}

bool PageBridge::admitted(int call_id, std::string_view what) {
    const QUrl shown = document_url_();
    if (is_app_document(shown)) return true;
    log::warn("bridge_call_refused", {{"call", what}, {"scheme", shown.scheme().toStdString()}});
    settle(call_id, Rejection{"Only the app's own page may use the app."});
    return false;
}

void PageBridge::invoke(int call_id, const QString& command, const QString& args_json) {
    const std::string name = command.toStdString();
    if (!admitted(call_id, name)) return;
    // Malformed text gives a discarded value instead of an exception; it is neither null nor an
    // object, so it is rejected below, while a plain null counts as no arguments.
    Json args = Json::parse(args_json.toStdString(), nullptr, /*allow_exceptions=*/false);
    if (args.is_null()) args = Json::object();
    if (!args.is_object()) {
        return settle(call_id, Rejection{"Arguments of " + name + " must be an object."});
    }

    // The bridge lives as long as the process: the worker may safely post to it.
    const bool handled = dispatcher_.call(name, std::move(args), [this, call_id](Reply reply) {
        QMetaObject::invokeMethod(
            this, [this, call_id, reply = std::move(reply)] { settle(call_id, reply); }, Qt::QueuedConnection);
    });
    // No command of that name took the call, so its id is settled here, or the page would be left
    // waiting.
    if (!handled) settle(call_id, Dispatcher::unknown_command_rejection(name));
}

void PageBridge::openDialog(int call_id, const QString& options_json) {
    if (!admitted(call_id, "openDialog")) return;
    // Unreadable options are not refused as in invoke: a value that isn't an object yields the
    // default dialog.
    const Json options = Json::parse(options_json.toStdString(), nullptr, /*allow_exceptions=*/false);
    open_file_dialog(dialog_parent_, file_dialog_options_from(options),
                     [this, call_id](const Json& chosen) { settle(call_id, chosen); });
}

void PageBridge::deliver(const QString& event, const Json& payload) {
    if (!is_app_document(document_url_())) return;
    Q_EMIT eventEmitted(event, to_json_text(payload));
}

// Only a Json outcome counts as success; an AppError goes out in its JSON form and a Rejection as
// a JSON string.
void PageBridge::settle(int call_id, Reply reply) {
    std::visit(
        [this, call_id](const auto& outcome) {
            using Outcome = std::decay_t<decltype(outcome)>;
            if constexpr (std::is_same_v<Outcome, Json>) {
                Q_EMIT settled(call_id, true, to_json_text(outcome));
            } else if constexpr (std::is_same_v<Outcome, AppError>) {
                Q_EMIT settled(call_id, false, to_json_text(outcome.to_json()));
            } else {
                Q_EMIT settled(call_id, false, to_json_text(Json(outcome.text)));
            }
        },
        reply);
}

}  // namespace corvane::shell
