#pragma once

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <optional>

#include "app/application.h"

namespace corvane::shell {

// What the core's icon handler is told for each way the icon is activated;
// nothing for an activation Qt cannot place.
std::optional<TrayIconEvent> tray_icon_event_for(QSystemTrayIcon::ActivationReason reason);

// The icon with its menu: Show Window, a separator, Sign Out, Quit. Choices
// and clicks go to the core's tray handlers.
class Tray final : public QObject {
    Q_OBJECT
public:
    Tray(Application& application, const QIcon& icon, QObject* parent = nullptr);

    // For messages shown from the icon.
    QSystemTrayIcon& icon() { return icon_; }

private:
    QMenu menu_;
    QSystemTrayIcon icon_;
};

}  // namespace corvane::shell
