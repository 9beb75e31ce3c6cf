#pragma once

#include <compare>
#include <cstdint>

namespace corvane {

// Where a call stands in the order a front end made its calls. The calls then
// run as tasks on the worker pool and may start in any order, so this is how
// one of them learns whether another was asked for before it or after.
struct CallOrder {
    std::uint64_t position = 0;

    auto operator<=>(const CallOrder&) const = default;
};

}  // namespace corvane
