#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

#include "app/app_handle.h"
#include "desktop/notification_service.h"
#include "desktop/window_attention_watch.h"

namespace corvane::shell {

// Tells how a batch ended while the user is away from the window: through
// the tray icon's messages where a tray host shows them, else through the
// desktop's notification service on `bus`. Clicking either brings the
// window forward.
class BatchNotice final : public QObject {
    Q_OBJECT
public:
    BatchNotice(QSystemTrayIcon& icon, const WindowAttentionWatch& attention, QDBusConnection bus, AppHandle& app,
                QObject* parent = nullptr);

    // On the UI thread. True when a notification went out.
    bool show_unless_seen(const QString& message);

private:
    QSystemTrayIcon& icon_;
    const WindowAttentionWatch& attention_;
    NotificationService notifications_;
};

}  // namespace corvane::shell
