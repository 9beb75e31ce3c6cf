/*
 * Carries out the drawn faults in two passes over a request. The first pass draws a fault and
 * stores it under the client's address and port; the second finds it there once the body is in,
 * and request_done removes it. acts_before_body picks the one pass in which a fault may act. The
 * mutex guards the counters and stored faults but is released before a fault acts, so a request
 * held by a delay does not block the draws of others.
 */
#include "chaos.h"

#include <string_view>

#include "connection_reset.h"
#include "log/log.h"
#include "routes/replies.h"

namespace corvane::devserver {
namespace {

// Auth matches by prefix, the other families by exact path, so "/api/v1/graphs/7" belongs to no
// family, draws nothing and leaves the counters alone.
std::optional<RouteFamily> family_of(std::string_view path) {
    if (path.starts_with("/api/v1/auth/") || path.starts_with("/auth/v1/")) return RouteFamily::Auth;
    if (path == "/api/v1/graphs" || path == "/api/graphs") return RouteFamily::Graphs;
    if (path == "/api/v1/files/upload" || path == "/api/files/upload") return RouteFamily::Uploads;
    return std::nullopt;
}

// No answer at all reaches the client; the status is only what the request
// log shows for it.
constexpr int kNoAnswer = 0;

}  // namespace

Chaos::Chaos(std::optional<ChaosSettings> settings, StopSignal& stopping)
    : settings_(settings), stopping_(stopping) {}

bool Chaos::answered_before_body(const httplib::Request& request, httplib::Response& response) {
    const std::optional<Fault> fault = draw(request);
    return fault && acts_before_body(fault->kind) && act(*fault, request, response);
}

// Looks the fault up instead of drawing again: a second draw would advance the family's counter
// and shift the faults of later requests.
bool Chaos::answered_after_body(const httplib::Request& request, httplib::Response& response) {
    const std::optional<Fault> fault = pending_fault_of(request);
    return fault && !acts_before_body(fault->kind) && act(*fault, request, response);
}

void Chaos::request_done(const httplib::Request& request) {
    if (!settings_) return;
    std::lock_guard lock(mutex_);
    pending_.erase(ConnectionKey{request.remote_addr, request.remote_port});
}

std::optional<Fault> Chaos::draw(const httplib::Request& request) {
    if (!settings_) return std::nullopt;
    const std::optional<RouteFamily> family = family_of(request.path);
    if (!family) return std::nullopt;
    std::uint64_t index = 0;
    Fault fault;
    {
        std::lock_guard lock(mutex_);
        // The post-increment gives a family's first request index 0. The family's numeric value is
        // the array position, so a new family needs a larger array.
        index = requests_drawn_[static_cast<std::size_t>(*family)]++;
        fault = draw_fault(*settings_, *family, index);
        // Stored even when the kind is None; replacing an existing entry keeps an earlier
        // request's fault from acting on this one.
        pending_.insert_or_assign(ConnectionKey{request.remote_addr, request.remote_port}, fault);
    }
    log::info("chaos", {{"family", family_name(*family)},
                        {"request", index},
                        {"path", request.path},
                        {"fault", fault_name(fault.kind)},
                        {"delay_ms", fault.delay.count()},
                        {"status", fault.status}});
    return fault;
}

std::optional<Fault> Chaos::pending_fault_of(const httplib::Request& request) {
    if (!settings_) return std::nullopt;
    std::lock_guard lock(mutex_);
    const auto found = pending_.find(ConnectionKey{request.remote_addr, request.remote_port});
    if (found == pending_.end()) return std::nullopt;
    return found->second;
}

// False lets the request go on to its handler, which is how a delay that ran its full time ends.
bool Chaos::act(const Fault& fault, const httplib::Request& request, httplib::Response& response) {
    switch (fault.kind) {
    case FaultKind::None:
        return false;
    case FaultKind::SlowAnswer:
    case FaultKind::Stall:
        // A stopping server answers at once.
        if (stopping_.wait_for(fault.delay)) return false;
        reply_detail(response, 503, "Server stopping");
        return true;
    case FaultKind::ServerError:
        reply_detail(response, fault.status, "Simulated failure (--chaos)");
        return true;
    case FaultKind::TokenRejected:
        reply_detail(response, 401, "Token rejected");
        return true;
    case FaultKind::ResetBeforeBody:
    case FaultKind::ResetAfterBody:
        // When the reset fails the connection is still usable, so the client gets a 503 rather
        // than the real answer.
        if (!reset_connection(request)) {
            log::warn("chaos_reset_failed", {{"path", request.path}});
            reply_detail(response, 503, "Simulated failure (--chaos)");
            return true;
        }
        response.status = kNoAnswer;
        return true;
    }
    return false;
}

}  // namespace corvane::devserver
