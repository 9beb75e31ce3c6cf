#include "desktop/batch_notice.h"

namespace corvane::shell {

bool window_in_view(const QWidget& window) {
    return window.isVisible() && !window.isMinimized() && window.isActiveWindow();
}

BatchNotice::BatchNotice(QSystemTrayIcon& icon, const QWidget& window, AppHandle& app, QObject* parent)
    : QObject(parent), icon_(icon), window_(window) {
    connect(&icon_, &QSystemTrayIcon::messageClicked, this, [&app] { bring_main_window_forward(app); });
}

bool BatchNotice::show_unless_in_view(const QString& message) {
    if (window_in_view(window_)) return false;
    icon_.showMessage(QStringLiteral("Corvane"), message, QSystemTrayIcon::Information);
    return true;
}

}  // namespace corvane::shell
