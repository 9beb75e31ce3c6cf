#pragma once

#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <QWidget>

#include "app/app_handle.h"

namespace corvane::shell {

// Whether the user is looking at the window: shown, not minimised, and the
// active one. Hidden in the tray, minimised or behind other windows, it is not.
bool window_in_view(const QWidget& window);

// Tells how a batch ended through the tray icon's messages (the desktop's
// notification service) while the window is out of view. Clicking the
// message brings the window forward.
class BatchNotice final : public QObject {
    Q_OBJECT
public:
    BatchNotice(QSystemTrayIcon& icon, const QWidget& window, AppHandle& app, QObject* parent = nullptr);

    // On the UI thread. True when a message went out.
    bool show_unless_in_view(const QString& message);

private:
    QSystemTrayIcon& icon_;
    const QWidget& window_;
};

}  // namespace corvane::shell
