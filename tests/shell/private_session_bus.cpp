#include "private_session_bus.h"

#include <gtest/gtest.h>

namespace corvane::testing {

PrivateSessionBus::PrivateSessionBus() {
    daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                  QStringLiteral("--print-address=1")});
    if (!daemon_.waitForReadyRead(5000)) {
        ADD_FAILURE() << "dbus-daemon did not start: " << daemon_.errorString().toStdString();
        return;
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateSessionBus::~PrivateSessionBus() {
    for (const QString& name : connection_names_) QDBusConnection::disconnectFromBus(name);
    daemon_.kill();
    daemon_.waitForFinished();
}

QDBusConnection PrivateSessionBus::connect(const QString& role) {
    // Connections are shared by name across the process: a name per bus
    // keeps one test's bus from answering for the next one's.
    const QString name = address_ + QLatin1Char('#') + role;
    connection_names_.push_back(name);
    return QDBusConnection::connectToBus(address_, name);
}

}  // namespace corvane::testing
