#pragma once

#include <QUrl>
#include <QWebEngineUrlSchemeHandler>
#include <optional>

namespace corvane::shell {

// The page's own origin: corvane://app, serving the files compiled into the
// program as "/index.html" and "/assets/…".
inline constexpr char kPageScheme[] = "corvane";
inline constexpr char kPageHost[] = "app";

QUrl page_url(const QString& path);
bool is_page_url(const QUrl& url);

// The page's file a request for `url` is answered with ("/index.html" or
// "/assets/…", as the files are named under ":/page"), or none. The program
// holds more than the page (the bridge's script, the icon): a path is taken
// only when it writes no slash or backslash encoded, and only once cleaned
// of "." and ".." does it name index.html or a file under assets/.
std::optional<QString> page_file_path(const QUrl& url);

// Whether a document at `url` is the app's own page, the one document the
// bridge answers: not about:blank, an error page or an asset opened alone.
bool is_app_document(const QUrl& url);

// Must run before the QApplication exists.
void register_page_scheme();

class PageSchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override;
};

}  // namespace corvane::shell
