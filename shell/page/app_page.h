#pragma once

#include <QWebEnginePage>

namespace corvane::shell {

// The page in the window. It never leaves the app's origin; its link to the
// web application, which opens in a new browsing context, goes to the user's
// browser instead.
class AppPage final : public QWebEnginePage {
    Q_OBJECT
public:
    AppPage(QWebEngineProfile* profile, QObject* parent);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;

private:
    void open_in_browser(const QUrl& requested);
};

}  // namespace corvane::shell
