#pragma once

#include <httplib.h>

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "fault_draw.h"
#include "options.h"
#include "stop_signal.h"

namespace corvane::devserver {

// The --chaos faults of a running server. Each request of the sign-in, graph
// and upload routes draws one as its head arrives; a fault acts either then,
// before the body is read, or once the body is in, before the route's own
// handler runs. Without --chaos nothing is drawn and nothing acts.
class Chaos {
public:
    Chaos(std::optional<ChaosSettings> settings, StopSignal& stopping);

    // As the request's head arrives: draws its fault, logs it, and acts if it
    // acts before the body. True when that answered the request (or reset
    // its connection), so that it must not be routed.
    bool answered_before_body(const httplib::Request& request, httplib::Response& response);

    // Once the body is in, in front of the route's handler: true when the
    // fault answered the request, so that the handler must not run.
    bool answered_after_body(const httplib::Request& request, httplib::Response& response);

    // After the answer was made: the fault drawn for the request is spent.
    void request_done(const httplib::Request& request);

private:
    // A fault drawn and not yet spent, by the connection of its request: a
    // connection carries one request at a time.
    using ConnectionKey = std::pair<std::string, int>;

    std::optional<Fault> draw(const httplib::Request& request);
    std::optional<Fault> pending_fault_of(const httplib::Request& request);
    // True when the fault answered.
    bool act(const Fault& fault, const httplib::Request& request, httplib::Response& response);

    const std::optional<ChaosSettings> settings_;
    StopSignal& stopping_;
    std::mutex mutex_;
    std::array<std::uint64_t, 3> requests_drawn_{};  // by family
    std::map<ConnectionKey, Fault> pending_;
};

}  // namespace corvane::devserver
