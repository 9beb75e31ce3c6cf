#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "options.h"

namespace corvane::devserver {

enum class FaultKind {
    None,
    SlowAnswer,       // the answer comes after `delay`
    ServerError,      // `status`, one of 500, 502, 503, 504, without handling the request
    ResetBeforeBody,  // the connection is reset before the body is read
    ResetAfterBody,   // the connection is reset once the body is in, and nothing is kept
    Stall,            // nothing is read for `delay` before the body is
    TokenRejected,    // 401 although the token is good; only on routes that take one
};

struct Fault {
    FaultKind kind = FaultKind::None;
    std::chrono::milliseconds delay{0};
    int status = 0;

    bool operator==(const Fault&) const = default;
};

// Stalls stay far below the client's stall guard (two minutes without a
// byte), so that a stall slows a request down without failing it.
inline constexpr std::chrono::milliseconds kLongestStall{4000};
inline constexpr std::chrono::milliseconds kLongestSlowAnswer{2500};

// The fault of the `index`th request (from 0) of `family`: a function of the
// three alone, so a run that makes the same requests of each family in the
// same order meets the same faults, however the families interleave.
Fault draw_fault(const ChaosSettings& chaos, RouteFamily family, std::uint64_t index);

// Whether it acts before the request's body is read.
bool acts_before_body(FaultKind kind);

// How the log names it: "none", "slow_answer", "server_error", …
std::string_view fault_name(FaultKind kind);
std::string_view family_name(RouteFamily family);

}  // namespace corvane::devserver
