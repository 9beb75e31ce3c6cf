/*
 * Plays the notification service on a bus: Notify arrives over D-Bus through the exported slot and
 * is recorded, while click and dismiss send signals back to the clients. The object is registered
 * before the name, so a client that sees the name finds the path in place.
 */
#include "fake_notification_service.h"

#include <QDBusMessage>
#include <gtest/gtest.h>
#include <utility>

namespace corvane::testing {
namespace {

const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

}  // namespace

FakeNotificationService::FakeNotificationService(QDBusConnection bus) : bus_(std::move(bus)) {
    EXPECT_TRUE(bus_.registerObject(kPath, this, QDBusConnection::ExportAllSlots));
    EXPECT_TRUE(bus_.registerService(QStringLiteral("org.freedesktop.Notifications")));
}

// The id is not checked against shown_, so a test can click a notification it has already
// dismissed.
void FakeNotificationService::click(uint id, const QString& action) {
    QDBusMessage invoked = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("ActionInvoked"));
    invoked << id << action;
    bus_.send(invoked);
}

void FakeNotificationService::dismiss(uint id) {
    const uint dismissed_by_user = 2;
    QDBusMessage closed = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("NotificationClosed"));
    closed << id << dismissed_by_user;
    bus_.send(closed);
}

uint FakeNotificationService::Notify(const QString& app_name, uint, const QString&, const QString& summary,
                                     const QString& body, const QStringList& actions, const QVariantMap&, int) {
    shown_.push_back({app_name, summary, body, actions});
    // The size after the push is the id: the first notification gets 1. A replaces_id is ignored,
    // so a replacement becomes another entry.
    return static_cast<uint>(shown_.size());
}

}  // namespace corvane::testing
