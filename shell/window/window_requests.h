#pragma once

#include <QWidget>

#include "app/app_handle.h"

namespace corvane::shell {

// The core's view of the window. Requests may come from command workers
// (the tray's sign-out task); they are carried out on the UI thread.
class WindowRequests final : public MainWindow {
public:
    // `window` must live as long as the process.
    explicit WindowRequests(QWidget& window) : window_(window) {}

    ShellResult show() override;
    ShellResult unminimize() override;
    ShellResult focus() override;
    ShellResult hide() override;

private:
    QWidget& window_;
};

}  // namespace corvane::shell
