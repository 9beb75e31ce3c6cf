#include "app/app_handle.h"

namespace corvane {

ShellResult AppHandle::notify_unless_seen(std::string_view) { return {}; }

void bring_main_window_forward(AppHandle& app) {
    MainWindow* window = app.main_window();
    if (window == nullptr) return;
    (void)window->show();
    (void)window->unminimize();
    (void)window->focus();
}

}  // namespace corvane
