#pragma once

#include <QByteArray>
#include <QUrl>

namespace corvane::shell {

// The address the page's markup links to from the sign-in view. The page is
// written for the public service, so it also shows right in a plain browser;
// the shell points the link at the web application the build was made for.
inline constexpr char kMarkupWebAppUrl[] = "https://app.corvane.io";

// The document with the sign-in view's link (its address and the host name
// it shows) leading to `web_app` instead. An address without a host leaves
// the document as it is.
QByteArray with_web_app_link(const QByteArray& html, const QUrl& web_app);

// Whether `requested`, asked to open in a new window, is the page's one
// link out to the web application the page links to (see
// with_web_app_link), and leads there over https. Nothing else leaves the
// window: not a link dropped on it, a mail address, or another program's scheme.
bool is_web_app_link(const QUrl& requested, const QUrl& web_app);

}  // namespace corvane::shell
