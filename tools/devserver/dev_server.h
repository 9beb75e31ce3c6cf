#pragma once

#include <httplib.h>

#include <expected>
#include <filesystem>
#include <string>

#include "account_store.h"
#include "chaos.h"
#include "fault_switches.h"
#include "options.h"
#include "routes/server_context.h"
#include "stop_signal.h"
#include "upload_store.h"

namespace corvane::devserver {

// The whole development backend: routes, accounts, uploads and switches.
class DevServer {
public:
    DevServer(Options options, std::filesystem::path data_folder, Clock clock = system_clock_seconds);

    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // Binds the configured address; with port 0 the system picks a free one.
    // Returns the port, or why it could not bind.
    std::expected<int, std::string> bind();
    // Serves until stop(); false when serving could not start.
    bool run();
    // Callable from any thread; stalled responses are let go at once.
    void stop();

    // "http://HOST:PORT" once bound.
    std::string base_url() const;
    const UploadStore& uploads() const { return uploads_; }

private:
    const Options options_;
    StopSignal stopping_;
    AccountStore accounts_;
    FaultSwitches faults_;
    Chaos chaos_;
    UploadStore uploads_;
    ServerContext context_;
    httplib::Server server_;
    int port_ = 0;
};

}  // namespace corvane::devserver
