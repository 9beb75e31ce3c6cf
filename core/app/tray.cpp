#include "app/tray.h"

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

}  // namespace corvane
