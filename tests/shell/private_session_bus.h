#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace corvane::testing {

// A D-Bus session bus of the test's own, run by a bus daemon that lives as
// long as this object: no desktop's services answer on it, and nothing the
// test does reaches the user's.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // A connection of its own to the bus, one per `role` ("app", "service").
    QDBusConnection connect(const QString& role);

private:
    QProcess daemon_;
    QString address_;
    QStringList connection_names_;
};

}  // namespace corvane::testing
