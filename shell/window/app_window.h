#pragma once

#include <QMainWindow>

namespace corvane::shell {

// The one window, "main": 820×900 inside, at least 760×820, centred,
// resizable and minimizable but not maximizable. Closing it asks the app to
// quit; there is no hidden-window mode.
class AppWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit AppWindow(QWidget* content);

Q_SIGNALS:
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace corvane::shell
