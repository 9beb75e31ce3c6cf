/*
 * Sends desktop notifications over D-Bus and turns clicks on them into `activated`. `show` makes
 * the Notify call without waiting. The id in its reply goes into `open_ids_`, which the two signal
 * handlers consult: a click must match a held id, and a close drops it.
 */
#include "desktop/notification_service.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>
#include <utility>

#include "config/build_config.h"
#include "log/log.h"

namespace corvane::shell {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The action a click on the notification's body invokes.
const QString kDefaultAction = QStringLiteral("default");
// Let the service choose how long it stays.
constexpr int kServiceTimeout = -1;

}  // namespace

NotificationService::NotificationService(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
    // QtDBus finds these slots by their text signature at run time, so renaming a slot or changing
    // its parameter types breaks delivery without a compile error.
    bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(on_action_invoked(uint, QString)));
    bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this, SLOT(on_closed(uint)));
}

void NotificationService::show(const QString& message) {
    const QString product = QString::fromLatin1(config::kProductName);
    QDBusMessage notify = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // Order and types follow the Notify signature: the 0 must stay unsigned and means "replace no
    // earlier notification", and actions are a flat list of key, label pairs.
    notify << product << 0u << QString() << product << message
           << QStringList{kDefaultAction, QStringLiteral("Show Window")}
           << QVariantMap{{QStringLiteral("desktop-entry"), QString::fromLatin1(config::kAppIdentifier)}}
           << kServiceTimeout;
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(notify), this);
    // The watcher deletes itself once answered; being a child of this object, it also goes if the
    // service is destroyed first.
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<uint> id = *finished;
        if (id.isError()) {
            log::warn("batch_notification_failed", {{"message", id.error().message().toStdString()}});
            return;
        }
        open_ids_.insert(id.value());
    });
}

void NotificationService::on_action_invoked(uint id, const QString& action) {
    if (action == kDefaultAction && open_ids_.contains(id)) Q_EMIT activated();
}

void NotificationService::on_closed(uint id) { open_ids_.remove(id); }

}  // namespace corvane::shell
