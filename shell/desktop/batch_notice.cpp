#include "desktop/batch_notice.h"

namespace corvane::shell {

BatchNotice::BatchNotice(QSystemTrayIcon& icon, const WindowAttentionWatch& attention, AppHandle& app,
                         QObject* parent)
    : QObject(parent), icon_(icon), attention_(attention) {
    connect(&icon_, &QSystemTrayIcon::messageClicked, this, [&app] { bring_main_window_forward(app); });
}

bool BatchNotice::show_unless_seen(const QString& message) {
    if (attention_.user_sees_window()) return false;
    icon_.showMessage(QStringLiteral("Corvane"), message, QSystemTrayIcon::Information);
    return true;
}

}  // namespace corvane::shell
