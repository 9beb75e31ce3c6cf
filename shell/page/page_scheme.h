#pragma once

#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

namespace corvane::shell {

// The page's own origin: corvane://app, serving the files compiled into the
// program as "/index.html" and "/assets/…".
inline constexpr char kPageScheme[] = "corvane";
inline constexpr char kPageHost[] = "app";

QUrl page_url(const QString& path);
bool is_page_url(const QUrl& url);

// Must run before the QApplication exists.
void register_page_scheme();

class PageSchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override;
};

}  // namespace corvane::shell
