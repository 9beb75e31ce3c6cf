#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QSet>
#include <QString>

namespace corvane::shell {

// The desktop's notification service (org.freedesktop.Notifications), spoken
// to directly. Without a tray host the tray icon's messages may show nothing,
// yet most such desktops still run this service.
class NotificationService final : public QObject {
    Q_OBJECT
public:
    explicit NotificationService(QDBusConnection bus, QObject* parent = nullptr);

    // Shows `message` under the product's name. A service that cannot be
    // reached is only logged: the page has already said it all.
    void show(const QString& message);

Q_SIGNALS:
    // The user clicked one of the notifications shown from here.
    void activated();

private Q_SLOTS:
    void on_action_invoked(uint id, const QString& action);
    void on_closed(uint id);

private:
    QDBusConnection bus_;
    // The service tells every client of every click: only ours count.
    QSet<uint> open_ids_;
};

}  // namespace corvane::shell
