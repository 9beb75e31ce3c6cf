#include "page/app_page.h"

#include <QDesktopServices>
#include <QWebEngineNewWindowRequest>

#include "log/log.h"
#include "page/page_scheme.h"

namespace corvane::shell {
namespace {

// Only web and mail addresses go to the user's browser: a link to a local
// file or another program's scheme must not start anything on the machine.
void open_in_browser(const QUrl& url) {
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http") && scheme != QLatin1String("mailto")) {
        log::warn("external_link_refused", {{"scheme", scheme.toStdString()}});
        return;
    }
    QDesktopServices::openUrl(url);
}

}  // namespace

AppPage::AppPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
    // Leaving the request unhandled means no window is created for it.
    connect(this, &QWebEnginePage::newWindowRequested,
            [](QWebEngineNewWindowRequest& request) { open_in_browser(request.requestedUrl()); });
}

bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
    if (is_page_url(url)) return true;
    log::warn("navigation_refused", {{"scheme", url.scheme().toStdString()}, {"host", url.host().toStdString()}});
    return false;
}

}  // namespace corvane::shell
