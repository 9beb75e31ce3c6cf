/*
 * Supplies the answers of front ends without a desktop or tray, and the one sequence that raises
 * the window.
 */
#include "app/app_handle.h"

namespace corvane {

ShellResult AppHandle::notify_unless_seen(std::string_view) { return {}; }

ShellResult AppHandle::show_in_folder(const std::string&) {
    return std::unexpected("There is no file manager to show the file in.");
}

void AppHandle::watching_changed(const WatchingSummary&) {}

void AppHandle::upload_batch_changed(UploadBatchState) {}

// Results are dropped on purpose: a step that fails does not stop the next.
void bring_main_window_forward(AppHandle& app) {
    MainWindow* window = app.main_window();
    if (window == nullptr) return;
    (void)window->show();
    (void)window->unminimize();
    (void)window->focus();
}

}  // namespace corvane
