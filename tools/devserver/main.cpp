// corvane-devserver: a local Corvane backend, so that the app and the
// end-to-end tests have a real server without an account anywhere.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "dev_server.h"
#include "options.h"
#include "stdout_log_sink.h"
#include "upload_store.h"

namespace {

using namespace corvane::devserver;

// Stops the server on Ctrl-C or a kill. The signals are taken by a thread of
// their own with sigwait, so stopping never runs inside a signal handler. The
// thread is joined before the server goes away; when the server ended on its
// own, the thread is woken with a signal of its own and its stop does nothing.
class StopOnTerminationSignals {
public:
    explicit StopOnTerminationSignals(DevServer& server) {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGINT);
        sigaddset(&signals_, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
        watcher_ = std::thread([&server, signals = signals_] {
            int received = 0;
            sigwait(&signals, &received);
            server.stop();
        });
    }
    ~StopOnTerminationSignals() {
        pthread_kill(watcher_.native_handle(), SIGTERM);
        watcher_.join();
    }

    StopOnTerminationSignals(const StopOnTerminationSignals&) = delete;
    StopOnTerminationSignals& operator=(const StopOnTerminationSignals&) = delete;

private:
    sigset_t signals_{};
    std::thread watcher_;
};

void print_banner(const DevServer& server, const Options& options) {
    // The first line is the contract with scripts and tests that start us with --port 0.
    std::printf("listening on %s\n", server.base_url().c_str());
    std::printf("demo account: %s  password: %s\n", options.email.c_str(), options.password.c_str());
    for (const ExtraAccount& account : options.extra_accounts) {
        std::printf("account: %s  password: %s\n", account.email.c_str(), account.password.c_str());
    }
    if (options.chaos) {
        std::printf("chaos: seed %llu, rate %g\n", static_cast<unsigned long long>(options.chaos->seed),
                    options.chaos->rate);
    }
    std::printf("uploads are stored in %s\n", server.uploads().root().c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const auto parsed = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed) {
        std::fprintf(stderr, "corvane-devserver: %s\n", parsed.error().c_str());
        return 2;
    }
    if (parsed->show_help) {
        std::fputs(usage_text().c_str(), stdout);
        return 0;
    }
    const Options& options = parsed->options;

    const auto data_folder = prepare_data_folder(options.data_dir);
    if (!data_folder) {
        std::fprintf(stderr, "corvane-devserver: %s\n", data_folder.error().c_str());
        return 1;
    }

    DevServer server(options, *data_folder);
    if (const auto bound = server.bind(); !bound) {
        std::fprintf(stderr, "corvane-devserver: %s\n", bound.error().c_str());
        return 1;
    }
    const StopOnTerminationSignals stop_on_signals(server);
    print_banner(server, options);

    StdoutLogSink log_sink;
    corvane::log::install(&log_sink);
    const bool served = server.run();
    corvane::log::install(nullptr);
    return served ? 0 : 1;
}
