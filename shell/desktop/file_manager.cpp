/*
 * Asks the file manager over D-Bus to show a file, and opens the containing folder instead if that
 * call fails. The call is asynchronous, so the fallback runs later, from the reply handler.
 */
#include "desktop/file_manager.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>
#include <utility>

#include "log/log.h"

namespace corvane::shell {
namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString kInterface = QStringLiteral("org.freedesktop.FileManager1");

void open_folder_of(const QString& path) {
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()))) {
        log::warn("show_in_folder_failed");
    }
}

}  // namespace

FileManager::FileManager(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {}

void FileManager::show_selected(const QString& path) {
    QDBusMessage show = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("ShowItems"));
    show << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(show), this);
    // path is captured by value because the reply is handled after show_selected has returned. Any
    // error reply leads to the fallback, not just a missing service.
    connect(call, &QDBusPendingCallWatcher::finished, this, [path](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<> reply = *finished;
        if (!reply.isError()) return;
        log::info("file_manager_service_unavailable", {{"message", reply.error().name().toStdString()}});
        open_folder_of(path);
    });
}

}  // namespace corvane::shell
