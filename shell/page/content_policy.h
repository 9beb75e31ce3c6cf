#pragma once

#include <QByteArray>

namespace corvane::shell {

// What the page may load: only its own files, plus images from data
// addresses and connections to the loopback development server.
inline constexpr char kContentSecurityPolicy[] =
    "default-src 'self'; img-src 'self' asset: data:; style-src 'self'; script-src 'self'; "
    "connect-src 'self' http://127.0.0.1:1420";

// The document with the policy as its first head element. Qt 6.4 cannot add
// response headers to a custom scheme's replies, so the policy travels in the
// document, ahead of anything it governs.
QByteArray with_content_policy(const QByteArray& html);

}  // namespace corvane::shell
