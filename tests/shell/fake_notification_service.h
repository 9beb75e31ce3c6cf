#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <ostream>
#include <vector>

namespace corvane::testing {

struct ShownNotification {
    QString app_name;
    QString summary;
    QString body;
    QStringList actions;
    bool operator==(const ShownNotification&) const = default;
};

inline void PrintTo(const ShownNotification& shown, std::ostream* out) {
    *out << '{' << shown.app_name.toStdString() << ", " << shown.summary.toStdString() << ", "
         << shown.body.toStdString() << ", [" << shown.actions.join(QStringLiteral(", ")).toStdString() << "]}";
}

// The desktop's notification service as a test plays it on its own bus: it
// keeps what it was asked to show, and clicks on request.
class FakeNotificationService final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit FakeNotificationService(QDBusConnection bus);

    // In the order they came; the id of each is its place plus one.
    const std::vector<ShownNotification>& shown() const { return shown_; }

    // What the service says when the user clicks notification `id`'s action `action`.
    void click(uint id, const QString& action);
    // What it says when the user dismisses notification `id`.
    void dismiss(uint id);

public Q_SLOTS:
    uint Notify(const QString& app_name, uint replaces_id, const QString& app_icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expire_timeout);

private:
    QDBusConnection bus_;
    std::vector<ShownNotification> shown_;
};

}  // namespace corvane::testing
