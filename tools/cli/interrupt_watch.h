#pragma once

#include <termios.h>

#include <thread>

#include "files/unique_fd.h"
#include "mailbox.h"

namespace corvane::cli {

// Ctrl-C as the command line answers it. While a batch sends, the first
// Ctrl-C is posted to the mailbox (the file being sent is aborted and the
// summary printed) and a second ends the program at once; at any other time
// there is nothing to stop cleanly, and the first ends it at once.
// Either way the status is 130, and a terminal left without echo by a
// password prompt gets its echo back.
class InterruptWatch {
public:
    explicit InterruptWatch(Mailbox& mailbox);
    ~InterruptWatch();

    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // While on, the first Ctrl-C is posted rather than ending the program.
    void post_first_interrupt(bool posted);

    // The terminal settings to put back should Ctrl-C end the program while
    // they are changed; forgotten again with `forget_terminal`.
    static void restore_terminal_on_interrupt(int fd, const termios& settings);
    static void forget_terminal();

private:
    void forward();

    Mailbox& mailbox_;
    UniqueFd wake_read_;
    UniqueFd wake_write_;
    std::thread forwarder_;
};

}  // namespace corvane::cli
