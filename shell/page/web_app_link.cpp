#include "page/web_app_link.h"

namespace corvane::shell {

namespace {

bool names_a_host(const QUrl& web_app) { return web_app.isValid() && !web_app.host().isEmpty(); }

// The engine asks for "https://host/" where the markup says "https://host".
QUrl with_root_path(QUrl url) {
    if (url.path().isEmpty()) url.setPath(QStringLiteral("/"));
    return url;
}

}  // namespace

QByteArray with_web_app_link(const QByteArray& html, const QUrl& web_app) {
    if (!names_a_host(web_app)) return html;
    const QUrl markup_url(QString::fromLatin1(kMarkupWebAppUrl));

    const auto attribute = [](const QString& url) { return QStringLiteral("href=\"%1\"").arg(url.toHtmlEscaped()); };
    const auto shown_text = [](const QString& host) { return QStringLiteral(">%1<").arg(host.toHtmlEscaped()); };

    QString text = QString::fromUtf8(html);
    text.replace(attribute(markup_url.toString()), attribute(web_app.toString(QUrl::FullyEncoded)));
    text.replace(shown_text(markup_url.host()), shown_text(web_app.host()));
    return text.toUtf8();
}

bool is_web_app_link(const QUrl& requested, const QUrl& web_app) {
    const QUrl linked = names_a_host(web_app) ? web_app : QUrl(QString::fromLatin1(kMarkupWebAppUrl));
    return requested.scheme() == QLatin1String("https") &&
           with_root_path(requested).matches(with_root_path(linked), QUrl::StripTrailingSlash);
}

}  // namespace corvane::shell
