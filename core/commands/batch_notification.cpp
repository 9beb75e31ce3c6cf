/*
 * Hands the message to the app shell and reports success to the page even when showing it fails.
 */
#include "commands/batch_notification.h"

#include "log/log.h"

namespace corvane::commands {

Result<void> notify_batch_finished(AppContext& context, std::string message) {
    if (const ShellResult shown = context.app.notify_unless_seen(message); !shown) {
        log::warn("batch_notification_failed", {{"message", shown.error()}});
    }
    return {};
}

}  // namespace corvane::commands
