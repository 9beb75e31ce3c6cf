#pragma once

#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

#include "app/app_handle.h"
#include "desktop/window_attention_watch.h"

namespace corvane::shell {

// Tells how a batch ended through the tray icon's messages (the desktop's
// notification service) while the user is away from the window. Clicking
// the message brings the window forward.
class BatchNotice final : public QObject {
    Q_OBJECT
public:
    BatchNotice(QSystemTrayIcon& icon, const WindowAttentionWatch& attention, AppHandle& app,
                QObject* parent = nullptr);

    // On the UI thread. True when a message went out.
    bool show_unless_seen(const QString& message);

private:
    QSystemTrayIcon& icon_;
    const WindowAttentionWatch& attention_;
};

}  // namespace corvane::shell
