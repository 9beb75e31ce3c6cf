/*
 * Computes a request's fault from the seed, the route family and the request's index, with no
 * state kept between calls. draw_fault seeds a DrawSequence from the three, then takes from it
 * whether there is a fault, which kind, and the delay or status that kind needs. The order of
 * these draws is part of the result: moving or adding one changes what a given seed produces.
 */
#include "fault_draw.h"

#include <array>
#include <span>

namespace corvane::devserver {
namespace {

// SplitMix64: a few multiplications give well-spread bits from any input,
// and the same input always gives the same bits.
std::uint64_t mix(std::uint64_t value) {
    value += 0x9e3779b97f4a7c15ULL;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

// The draws of one request, one after another.
class DrawSequence {
public:
    // Mixing between the XORs keeps neighbouring inputs apart. With a plain XOR, seed 7 with index
    // 1 and seed 6 with index 0 would both give 6 and share their faults.
    DrawSequence(std::uint64_t seed, RouteFamily family, std::uint64_t index)
        : state_(mix(seed ^ mix(static_cast<std::uint64_t>(family) ^ mix(index)))) {}

    std::uint64_t next() { return state_ = mix(state_); }
    // Uniform in [0, 1).
    double share() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // The bound must not be zero. The result runs from 0 to bound - 1.
    std::uint64_t below(std::uint64_t bound) { return next() % bound; }

private:
    std::uint64_t state_;
};

// A draw picks a position in these lists, so reordering or extending them changes the faults an
// existing seed gives.
constexpr std::array kAnyRouteFaults{FaultKind::SlowAnswer, FaultKind::ServerError, FaultKind::ResetBeforeBody,
                                     FaultKind::ResetAfterBody, FaultKind::Stall};
constexpr std::array kTokenRouteFaults{FaultKind::SlowAnswer,     FaultKind::ServerError, FaultKind::ResetBeforeBody,
                                       FaultKind::ResetAfterBody, FaultKind::Stall,       FaultKind::TokenRejected};
constexpr std::array kServerErrors{500, 502, 503, 504};

std::span<const FaultKind> faults_of(RouteFamily family) {
    if (family == RouteFamily::Auth) return kAnyRouteFaults;
    return kTokenRouteFaults;
}

// The delay runs from a tenth of the longest up to the longest, both included: for 4000 ms,
// shortest is 400 and spread 3600, so below(3601) adds 0 to 3600.
std::chrono::milliseconds delay_up_to(DrawSequence& draws, std::chrono::milliseconds longest) {
    const auto shortest = longest / 10;
    const auto spread = static_cast<std::uint64_t>((longest - shortest).count());
    return shortest + std::chrono::milliseconds(draws.below(spread + 1));
}

}  // namespace

Fault draw_fault(const ChaosSettings& chaos, RouteFamily family, std::uint64_t index) {
    DrawSequence draws(chaos.seed, family, index);
    // As share() stays below 1, a rate of 1 gives every request a fault, and a rate of 0 gives
    // none.
    if (draws.share() >= chaos.rate) return {};
    const std::span<const FaultKind> kinds = faults_of(family);
    Fault fault{.kind = kinds[draws.below(kinds.size())]};
    if (fault.kind == FaultKind::SlowAnswer) fault.delay = delay_up_to(draws, kLongestSlowAnswer);
    if (fault.kind == FaultKind::Stall) fault.delay = delay_up_to(draws, kLongestStall);
    if (fault.kind == FaultKind::ServerError) fault.status = kServerErrors[draws.below(kServerErrors.size())];
    return fault;
}

bool acts_before_body(FaultKind kind) { return kind == FaultKind::ResetBeforeBody || kind == FaultKind::Stall; }

std::string_view fault_name(FaultKind kind) {
    switch (kind) {
    case FaultKind::None: return "none";
    case FaultKind::SlowAnswer: return "slow_answer";
    case FaultKind::ServerError: return "server_error";
    case FaultKind::ResetBeforeBody: return "reset_before_body";
    case FaultKind::ResetAfterBody: return "reset_after_body";
    case FaultKind::Stall: return "stall";
    case FaultKind::TokenRejected: return "token_rejected";
    }
    return "none";
}

std::string_view family_name(RouteFamily family) {
    switch (family) {
    case RouteFamily::Auth: return "auth";
    case RouteFamily::Graphs: return "graphs";
    case RouteFamily::Uploads: return "uploads";
    }
    return "auth";
}

}  // namespace corvane::devserver
