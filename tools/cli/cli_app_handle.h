#pragma once

#include "app/app_handle.h"
#include "mailbox.h"

namespace corvane::cli {

// The core hosted by the command line: its events go to the main thread's
// mailbox; there is no window to bring forward.
class CliAppHandle final : public AppHandle {
public:
    explicit CliAppHandle(Mailbox& mailbox) : mailbox_(mailbox) {}

    ShellResult emit(std::string_view event, const Json& payload) override;
    MainWindow* main_window() override { return nullptr; }
    [[noreturn]] void exit(int code) override;

private:
    Mailbox& mailbox_;
};

}  // namespace corvane::cli
