#pragma once

#include <QString>
#include <QWebEngineScript>
#include <expected>

namespace corvane::shell {

// The name under which the page's script finds the PageBridge on the channel.
inline constexpr char kBridgeObjectName[] = "corvane";

// Qt's channel client and our adapter, run in the page's main world at
// document creation, so `window.corvaneBridge` exists before any page script.
std::expected<QWebEngineScript, QString> bridge_script();

}  // namespace corvane::shell
