#include "interrupt_watch.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "exit_status.h"
#include "platform/descriptors.h"

namespace corvane::cli {
namespace {

// The handler may only touch these: plain atomics, a descriptor, and the
// async-signal-safe write, tcsetattr and _exit.
std::atomic<int> interrupts{0};
std::atomic<bool> posting{false};
std::atomic<int> wake_fd{-1};
std::atomic<bool> terminal_changed{false};
int terminal_fd = -1;
termios terminal_settings{};

void on_interrupt(int) {
    const int count = interrupts.fetch_add(1) + 1;
    if (count == 1 && posting.load()) {
        const char byte = 1;
        // A write that fails finds the pipe full, and so a wake-up already in it.
        [[maybe_unused]] const ssize_t written = ::write(wake_fd.load(), &byte, 1);
        return;
    }
    if (terminal_changed.load()) (void)::tcsetattr(terminal_fd, TCSANOW, &terminal_settings);
    ::_exit(kInterrupted);
}

}  // namespace

InterruptWatch::InterruptWatch(Mailbox& mailbox) : mailbox_(mailbox) {
    if (auto pipe = platform::pipe_closed_on_exec()) {
        wake_read_ = std::move(pipe->first);
        wake_write_ = std::move(pipe->second);
    }
    wake_fd.store(wake_write_.get());
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    if (wake_read_.get() >= 0) forwarder_ = std::thread([this] { forward(); });
}

InterruptWatch::~InterruptWatch() {
    posting.store(false);
    ::signal(SIGINT, SIG_DFL);
    wake_fd.store(-1);
    wake_write_.reset();  // the forwarder reads the end of the pipe and stops
    if (forwarder_.joinable()) forwarder_.join();
}

void InterruptWatch::post_first_interrupt(bool posted) { posting.store(posted && wake_write_.get() >= 0); }

void InterruptWatch::forward() {
    char byte = 0;
    while (::read(wake_read_.get(), &byte, 1) == 1) mailbox_.post(Interrupted{});
}

void InterruptWatch::restore_terminal_on_interrupt(int fd, const termios& settings) {
    terminal_fd = fd;
    terminal_settings = settings;
    terminal_changed.store(true);
}

void InterruptWatch::forget_terminal() { terminal_changed.store(false); }

}  // namespace corvane::cli
