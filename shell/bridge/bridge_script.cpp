/*
 * Builds the script to inject by joining two bundled resources, and returns a message naming the
 * path when either can't be read.
 */
#include "bridge/bridge_script.h"

#include <QFile>

namespace corvane::shell {
namespace {

std::expected<QByteArray, QString> read_resource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::unexpected(QStringLiteral("Cannot read %1").arg(path));
    return file.readAll();
}

}  // namespace

std::expected<QWebEngineScript, QString> bridge_script() {
    const auto channel_client = read_resource(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!channel_client) return std::unexpected(channel_client.error());
    const auto adapter = read_resource(QStringLiteral(":/bridge/corvane_bridge.js"));
    if (!adapter) return std::unexpected(adapter.error());

    // One function scope keeps QWebChannel itself out of the page's globals.
    QWebEngineScript script;
    script.setName(QStringLiteral("corvane-bridge"));
    // The line breaks keep a // comment at the end of either source from swallowing what follows,
    // such as the closing brackets.
    script.setSourceCode(QString::fromUtf8("(function () {\n" + *channel_client + "\n" + *adapter + "\n})();"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    // Only the top frame gets the bridge; documents in embedded frames run without it.
    script.setRunsOnSubFrames(false);
    return script;
}

}  // namespace corvane::shell
