/*
 * Sends a notice through the tray icon or the notification service, unless the user already sees
 * the window, and brings the main window forward when either is clicked.
 */
#include "desktop/batch_notice.h"

#include <utility>

namespace corvane::shell {

BatchNotice::BatchNotice(QSystemTrayIcon& icon, const WindowAttentionWatch& attention, QDBusConnection bus,
                         AppHandle& app, QObject* parent)
    : QObject(parent), icon_(icon), attention_(attention), notifications_(std::move(bus)) {
    // Captures app by reference, so app must outlive this object, whose destruction ends both
    // connections.
    const auto bring_forward = [&app] { bring_main_window_forward(app); };
    connect(&icon_, &QSystemTrayIcon::messageClicked, this, bring_forward);
    connect(&notifications_, &NotificationService::activated, this, bring_forward);
}

bool BatchNotice::show_unless_seen(const QString& message) {
    if (attention_.user_sees_window()) return false;
    // Asked each time: a tray host may come or go while the app runs.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        icon_.showMessage(QStringLiteral("Corvane"), message, QSystemTrayIcon::Information);
    } else {
        notifications_.show(message);
    }
    return true;
}

}  // namespace corvane::shell
