#include "app/application.h"

#include "log/log.h"

namespace corvane {

Application::Application(AppHandle& app, const CredentialStore& credentials, AppState initial)
    : state_(std::move(initial)), context_{state_, app, runtime_, credentials}, dispatcher_(context_) {}

// Tasks still running hold references to the state: stop them before it goes.
Application::~Application() { runtime_.finish(); }

void Application::on_close_requested() {
    log::info("main_window_closed_exiting");
    context_.app.exit(0);
}

}  // namespace corvane
