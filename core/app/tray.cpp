#include "app/tray.h"

#include "app/folder_watching.h"
#include "commands/auth.h"

namespace corvane {

void handle_tray_icon_event(AppHandle& app, const TrayIconEvent& event) {
    if (event.kind == TrayIconEvent::Kind::Click && event.button == MouseButton::Left &&
        event.state == ButtonState::Up) {
        bring_main_window_forward(app);
    }
}

namespace {

// "Show Window" leaves a minimised window minimised, unlike the other paths.
void show_and_focus(AppHandle& app) {
    MainWindow* window = app.main_window();
    if (window == nullptr) return;
    (void)window->show();
    (void)window->focus();
}

}  // namespace

void handle_tray_menu_choice(AppContext& context, std::string_view item_id) {
    if (item_id == "show") {
        show_and_focus(context.app);
    } else if (item_id == "quit") {
        context.app.exit(0);
    } else if (item_id == "pause_watching" || item_id == "resume_watching") {
        if (context.watching != nullptr) context.watching->set_paused(item_id == "pause_watching");
    } else if (item_id == "pause_uploads" || item_id == "resume_uploads") {
        // The batch and its queue are the page's: it pauses as its own button does.
        (void)context.app.emit(item_id == "pause_uploads" ? "pause-uploads" : "resume-uploads", nullptr);
    } else if (item_id == "sign_out") {
        context.runtime.spawn([&context] {
            // A failed sign-out is neither reported nor retried: the page
            // shows the sign-in view either way.
            (void)commands::logout(context);
            // Beside "auth-required", which reads as an expired session and
            // lets a batch go on: this one tells the page that the files
            // under way were the signed-out account's, so they must stop.
            (void)context.app.emit("signed-out", nullptr);
            (void)context.app.emit("auth-required", nullptr);
            show_and_focus(context.app);
        });
    }
}

std::optional<WatchingMenu> watching_menu(const WatchingSummary& summary) {
    if (summary.folders == 0) return std::nullopt;
    const std::string folders = std::to_string(summary.folders) + (summary.folders == 1 ? " folder" : " folders");
    if (summary.paused) return WatchingMenu{"Watching paused: " + folders, "Resume watching", "resume_watching"};
    return WatchingMenu{"Watching " + folders, "Pause watching", "pause_watching"};
}

std::optional<UploadBatchMenu> upload_batch_menu(UploadBatchState state) {
    switch (state) {
        case UploadBatchState::Running:
            return UploadBatchMenu{"Pause uploads", "pause_uploads"};
        case UploadBatchState::Paused:
            return UploadBatchMenu{"Resume uploads", "resume_uploads"};
        case UploadBatchState::Idle:
            break;
    }
    return std::nullopt;
}

}  // namespace corvane
