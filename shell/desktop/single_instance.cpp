/*
 * Decides whether this launch becomes the running instance or passes its URLs to one already
 * there. `claim` takes a lock file, tries `hand_over` as a client and otherwise calls `listen`. In
 * the primary, each later connection reaches `read_handover`, which expects one line holding a
 * JSON array and emits `launched` with its strings.
 */
#include "desktop/single_instance.h"

#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include "config/build_config.h"
#include "json/json.h"
#include "log/log.h"

namespace corvane::shell {
namespace {

constexpr int kConnectTimeoutMs = 1000;
constexpr int kWriteTimeoutMs = 3000;
constexpr int kLockTimeoutMs = 5000;
// A hand-over is a short list of URLs; anything longer is not one of ours.
constexpr qint64 kMaxHandoverBytes = 1 << 20;

}  // namespace

QString SingleInstance::default_server_name() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QLatin1Char('/') +
           QString::fromLatin1(config::kAppIdentifier) + QStringLiteral(".sock");
}

SingleInstance::SingleInstance(QString server_name, QObject* parent)
    : QObject(parent), server_name_(std::move(server_name)) {
    // Limits the socket to the current user; the option takes effect at `listen`, so it has to be
    // set before that.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::read_handover);
}

SingleInstance::Role SingleInstance::claim(const std::vector<std::string>& urls) {
    // Two launches at the same moment must not both find no server and then
    // take the socket from each other.
    QLockFile lock(server_name_ + QStringLiteral(".lock"));
    // The lock is held until `claim` returns, so it covers both the connection attempt and the
    // start of listening. On a timeout this launch runs without listening.
    if (!lock.tryLock(kLockTimeoutMs)) {
        log::warn("single_instance_lock_failed");
        return Role::Primary;
    }
    if (hand_over(urls)) return Role::HandedOver;
    listen();
    return Role::Primary;
}

bool SingleInstance::hand_over(const std::vector<std::string>& urls) {
    QLocalSocket socket;
    socket.connectToServer(server_name_);
    if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
    // The newline marks the end of the message for the reader's `canReadLine`. No URLs still sends
    // "[]", which asks for the window.
    socket.write(QByteArray::fromStdString(dump_json(Json(urls)) + "\n"));
    socket.flush();
    // `waitForBytesWritten` also returns false when nothing is left to write, as after a `flush`
    // that sent it all, so an empty buffer counts as written.
    const bool written = socket.waitForBytesWritten(kWriteTimeoutMs) || socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    log::info("opened_files_handed_over", {{"count", urls.size()}});
    return written;
}

void SingleInstance::listen() {
    // What is left of an instance that did not end cleanly answers nobody.
    QLocalServer::removeServer(server_name_);
    if (!server_.listen(server_name_)) {
        log::warn("single_instance_listen_failed", {{"error", server_.errorString().toStdString()}});
    }
}

void SingleInstance::read_handover() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Data may arrive in pieces: without a full line, wait for the next `readyRead`,
            // unless more than 1 MiB has piled up.
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxHandoverBytes) socket->abort();
                return;
            }
            // With exceptions off, malformed text gives a discarded value, which fails the
            // `is_array` check below and emits nothing.
            const Json message = Json::parse(socket->readLine().toStdString(), nullptr, /*allow_exceptions=*/false);
            socket->disconnectFromServer();
            std::vector<std::string> urls;
            if (!message.is_array()) return;
            for (const Json& url : message) {
                if (url.is_string()) urls.push_back(url.get<std::string>());
            }
            Q_EMIT launched(urls);
        });
    }
}

}  // namespace corvane::shell
