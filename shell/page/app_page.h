#pragma once

#include <QWebEnginePage>

namespace corvane::shell {

// The page in the window. It never leaves the app's origin; what a link
// opens in a new browsing context goes to the user's browser instead.
class AppPage final : public QWebEnginePage {
    Q_OBJECT
public:
    AppPage(QWebEngineProfile* profile, QObject* parent);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
};

}  // namespace corvane::shell
