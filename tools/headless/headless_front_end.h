#pragma once

#include <string_view>

#include "app/application.h"
#include "output_channel.h"

namespace corvane::headless {

// The window the core would bring forward; its requests become output lines.
class VirtualWindow final : public MainWindow {
public:
    explicit VirtualWindow(OutputChannel& output) : output_(output) {}
    ShellResult show() override { return report("show"); }
    ShellResult unminimize() override { return report("unminimize"); }
    ShellResult focus() override { return report("focus"); }
    ShellResult hide() override { return report("hide"); }

private:
    ShellResult report(std::string_view request);
    OutputChannel& output_;
};

class HeadlessAppHandle final : public AppHandle {
public:
    explicit HeadlessAppHandle(OutputChannel& output) : output_(output), window_(output) {}

    ShellResult emit(std::string_view event, const Json& payload) override;
    MainWindow* main_window() override { return &window_; }
    [[noreturn]] void exit(int code) override;

private:
    OutputChannel& output_;
    VirtualWindow window_;
};

// Reads one input line and acts on it: a command call, an opened-files run
// event, a tray menu choice or a tray click. Anything else is answered with
// an error line and skipped.
void handle_input_line(std::string_view line, Application& application, OutputChannel& output);

}  // namespace corvane::headless
