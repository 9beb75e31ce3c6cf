#pragma once

#include <QWebEngineView>

namespace corvane::shell {

// The webview in the window. It offers no page commands (reload, back, view
// source…): a reload in the middle of a batch would lose it. Text fields
// keep cut, copy and paste.
class AppView final : public QWebEngineView {
    Q_OBJECT
public:
    using QWebEngineView::QWebEngineView;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};

}  // namespace corvane::shell
