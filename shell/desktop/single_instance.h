#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <string>
#include <vector>

namespace corvane::shell {

// One running app per user: a later launch hands its opened files to the
// running one over a local socket in the user's runtime folder and leaves,
// so files always arrive in the one window.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    enum class Role { Primary, HandedOver };

    // The socket's path for this user.
    static QString default_server_name();

    explicit SingleInstance(QString server_name, QObject* parent = nullptr);

    // Hands `urls` to a running instance when there is one (HandedOver);
    // otherwise starts listening for later launches (Primary). A socket that
    // cannot be set up leaves this launch as an independent primary.
    Role claim(const std::vector<std::string>& urls);

Q_SIGNALS:
    // A later launch's files (possibly none: it still wants the window).
    void launched(const std::vector<std::string>& urls);

private:
    bool hand_over(const std::vector<std::string>& urls);
    void listen();
    void read_handover();

    QString server_name_;
    QLocalServer server_;
};

}  // namespace corvane::shell
