#include "window/window_requests.h"

namespace corvane::shell {
namespace {

// Runs at once on the UI thread, or is posted there from any other.
template <typename Request>
ShellResult on_ui_thread(QWidget& window, Request request) {
    QMetaObject::invokeMethod(&window, std::move(request), Qt::AutoConnection);
    return {};
}

}  // namespace

ShellResult WindowRequests::show() {
    return on_ui_thread(window_, [&window = window_] { window.show(); });
}

ShellResult WindowRequests::unminimize() {
    return on_ui_thread(window_, [&window = window_] {
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    });
}

ShellResult WindowRequests::focus() {
    return on_ui_thread(window_, [&window = window_] {
        window.raise();
        window.activateWindow();
    });
}

ShellResult WindowRequests::hide() {
    return on_ui_thread(window_, [&window = window_] { window.hide(); });
}

}  // namespace corvane::shell
