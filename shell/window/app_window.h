#pragma once

#include <QMainWindow>

namespace corvane::shell {

// The one window, "main": 820×900 inside, at least 760×820, centred,
// resizable and minimizable but not maximizable. On a screen too small for
// that it opens smaller, fully on screen. Closing it asks the core, which
// quits or, when the account keeps the app in the tray, hides the window.
class AppWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit AppWindow(QWidget* content);

Q_SIGNALS:
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void fit_to_screen(const QMargins& frame);

    bool framed_ = false;
};

}  // namespace corvane::shell
