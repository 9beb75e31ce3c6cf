// Coverage feedback for libFuzzer from code built by g++.
//
// g++ can only emit the plain -fsanitize-coverage=trace-pc hook, which
// libFuzzer 14 no longer accepts. This file takes that hook over: each call
// site's address is hashed into a table of 8-bit counters that is handed to
// libFuzzer as if the compiler had made it (inline-8bit-counters), together
// with the table of "program counters" libFuzzer expects beside it.
// Collisions only make the feedback a little coarser.

#include <cstddef>
#include <cstdint>

namespace {

constexpr std::size_t kCounters = 1 << 16;

std::uint8_t counters[kCounters];
struct PcEntry {
    std::uintptr_t pc;
    std::uintptr_t flags;
};
PcEntry pcs[kCounters];

}  // namespace

extern "C" {

void __sanitizer_cov_8bit_counters_init(std::uint8_t* start, std::uint8_t* stop);
void __sanitizer_cov_pcs_init(const std::uintptr_t* start, const std::uintptr_t* stop);

__attribute__((no_sanitize_address, no_sanitize_undefined)) void __sanitizer_cov_trace_pc() {
    const auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    ++counters[(pc ^ (pc >> 16)) & (kCounters - 1)];
}

// libFuzzer wants the float comparison hooks g++ emits with trace-cmp, which
// it does not define; floats play no part in reading archives.
void __sanitizer_cov_trace_cmpf(float, float) {}
void __sanitizer_cov_trace_cmpd(double, double) {}

}  // extern "C"

namespace {

[[gnu::constructor]] void register_counters() {
    for (std::size_t i = 0; i < kCounters; ++i) pcs[i] = {i + 1, 0};
    __sanitizer_cov_8bit_counters_init(counters, counters + kCounters);
    __sanitizer_cov_pcs_init(reinterpret_cast<const std::uintptr_t*>(pcs),
                             reinterpret_cast<const std::uintptr_t*>(pcs + kCounters));
}

}  // namespace
