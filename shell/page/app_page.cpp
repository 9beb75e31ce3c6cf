#include "page/app_page.h"

#include <QDesktopServices>
#include <QWebEngineNewWindowRequest>

#include "config/build_config.h"
#include "log/log.h"
#include "page/page_scheme.h"
#include "page/web_app_link.h"

namespace corvane::shell {

AppPage::AppPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
    // Leaving the request unhandled means no window is created for it.
    connect(this, &QWebEnginePage::newWindowRequested,
            [this](QWebEngineNewWindowRequest& request) { open_in_browser(request.requestedUrl()); });
}

// Only the link the page itself offers goes to the user's browser: a link
// dropped on the window, a mail address, a local file or another program's
// scheme must not start anything on the machine.
void AppPage::open_in_browser(const QUrl& requested) {
    const QUrl web_app(QString::fromUtf8(config::kWebAppUrl));
    if (!is_app_document(url()) || !is_web_app_link(requested, web_app)) {
        log::warn("external_link_refused", {{"scheme", requested.scheme().toStdString()}});
        return;
    }
    QDesktopServices::openUrl(requested);
}

bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
    if (is_page_url(url)) return true;
    log::warn("navigation_refused", {{"scheme", url.scheme().toStdString()}, {"host", url.host().toStdString()}});
    return false;
}

}  // namespace corvane::shell
