#include "page/web_app_link.h"

namespace corvane::shell {

QByteArray with_web_app_link(const QByteArray& html, const QUrl& web_app) {
    if (!web_app.isValid() || web_app.host().isEmpty()) return html;
    const QUrl markup_url(QString::fromLatin1(kMarkupWebAppUrl));

    const auto attribute = [](const QString& url) { return QStringLiteral("href=\"%1\"").arg(url.toHtmlEscaped()); };
    const auto shown_text = [](const QString& host) { return QStringLiteral(">%1<").arg(host.toHtmlEscaped()); };

    QString text = QString::fromUtf8(html);
    text.replace(attribute(markup_url.toString()), attribute(web_app.toString(QUrl::FullyEncoded)));
    text.replace(shown_text(markup_url.host()), shown_text(web_app.host()));
    return text.toUtf8();
}

}  // namespace corvane::shell
